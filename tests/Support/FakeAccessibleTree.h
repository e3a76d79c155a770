#pragma once

#include "Platform/Accessibility/AccessibleTree.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace tavrix::test {

class ManualScheduler;

// The desktop's accessibility tree in memory: applications with their process ids and
// toolkits, and below them nodes with a role, a name, a key binding, states, document
// attributes and children. A silent node answers nothing and, with a clock, lets each call to
// it take its whole time-out.
class FakeAccessibleTree final : public platform::AccessibleTree {
public:
    struct Node {
        std::uint32_t role = 0;
        QString name;
        std::optional<QString> binding;
        QList<int> children;
        bool silent = false;
        QList<platform::AccessibleState> states;
        // Nodes with the Document interface only.
        std::optional<QMap<QString, QString>> document;
        // Applications only.
        qint64 pid = 0;
        QString toolkit;
    };

    // Nothing: the session has no accessibility bus.
    std::optional<platform::AccessibilityStatus> busStatus = platform::AccessibilityStatus{true, false};
    ManualScheduler *clock = nullptr;
    // Every call, in order: "children /node/3", "status", …
    QStringList calls;
    // Run before each call is answered.
    std::function<void()> onCall;
    QList<bool> enableRequests;

    int addApplication(qint64 pid, const QString &toolkit);
    // A node under `parent`; its index.
    int add(int parent, platform::AccessibleRole role, const QString &name = {}, std::optional<QString> binding = {});
    int addWithRole(int parent, std::uint32_t role, const QString &name = {}, std::optional<QString> binding = {});
    Node &node(int index) { return m_nodes.at(size_t(index)); }
    int nodeCount() const { return int(m_nodes.size()); }
    static platform::AccessibleNode reference(int index);

    std::optional<platform::AccessibilityStatus> status(int timeoutMs) override;
    bool setEnabled(bool enabled, int timeoutMs) override;
    std::optional<QList<platform::AccessibleNode>> applications(int timeoutMs) override;
    std::optional<qint64> processId(const platform::AccessibleNode &application, int timeoutMs) override;
    std::optional<QString> toolkit(const platform::AccessibleNode &application, int timeoutMs) override;
    std::optional<QList<platform::AccessibleNode>> children(const platform::AccessibleNode &node, int timeoutMs) override;
    std::optional<std::uint32_t> role(const platform::AccessibleNode &node, int timeoutMs) override;
    std::optional<QString> name(const platform::AccessibleNode &node, int timeoutMs) override;
    std::optional<QString> keyBinding(const platform::AccessibleNode &node, int timeoutMs) override;
    std::optional<QList<platform::AccessibleNode>> matches(const platform::AccessibleNode &node, platform::AccessibleRole role,
                                                           platform::AccessibleState state, int timeoutMs) override;
    std::optional<QMap<QString, QString>> documentAttributes(const platform::AccessibleNode &node, int timeoutMs) override;
    QString lastFailure() const override { return m_lastFailure; }

    // The indexes of the descendants of `index` with `role` and `state`, depth first.
    QList<int> matching(int index, std::uint32_t role, std::uint32_t state) const;

private:
    // The node a call is for once it has been noted; nothing for a silent or unknown node.
    Node *answering(const QString &call, const platform::AccessibleNode &node, int timeoutMs);
    void note(const QString &call);

    std::vector<Node> m_nodes;
    QList<int> m_applications;
    QString m_lastFailure;
};

} // namespace tavrix::test
