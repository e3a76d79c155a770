#include "tests/Support/FakeAccessibleTree.h"

#include "tests/Support/ManualScheduler.h"

namespace tavrix::test {

int FakeAccessibleTree::addApplication(qint64 pid, const QString &toolkit)
{
    Node application;
    application.pid = pid;
    application.toolkit = toolkit;
    m_nodes.push_back(application);
    m_applications.append(int(m_nodes.size()) - 1);
    return m_applications.back();
}

int FakeAccessibleTree::add(int parent, platform::AccessibleRole role, const QString &name, std::optional<QString> binding)
{
    return addWithRole(parent, std::uint32_t(role), name, std::move(binding));
}

int FakeAccessibleTree::addWithRole(int parent, std::uint32_t role, const QString &name, std::optional<QString> binding)
{
    m_nodes.push_back({role, name, std::move(binding), {}});
    const int index = int(m_nodes.size()) - 1;
    node(parent).children.append(index);
    return index;
}

platform::AccessibleNode FakeAccessibleTree::reference(int index)
{
    return {QStringLiteral(":1.fake"), QStringLiteral("/node/%1").arg(index)};
}

void FakeAccessibleTree::note(const QString &call)
{
    calls.append(call);
    if (onCall)
        onCall();
}

FakeAccessibleTree::Node *FakeAccessibleTree::answering(const QString &call, const platform::AccessibleNode &reference, int timeoutMs)
{
    note(call + QLatin1Char(' ') + reference.path);
    bool ok = false;
    const int index = reference.path.section(QLatin1Char('/'), 2).toInt(&ok);
    if (!ok || index < 0 || size_t(index) >= m_nodes.size()) {
        m_lastFailure = QStringLiteral("org.freedesktop.DBus.Error.UnknownObject");
        return nullptr;
    }
    Node &found = node(index);
    if (found.silent) {
        if (clock)
            clock->advance(timeoutMs / 1000.0);
        m_lastFailure = QStringLiteral("org.freedesktop.DBus.Error.NoReply");
        return nullptr;
    }
    return &found;
}

std::optional<platform::AccessibilityStatus> FakeAccessibleTree::status(int)
{
    note(QStringLiteral("status"));
    if (!busStatus)
        m_lastFailure = QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown");
    return busStatus;
}

bool FakeAccessibleTree::setEnabled(bool enabled, int)
{
    note(QStringLiteral("setEnabled"));
    if (!busStatus)
        return false;
    enableRequests.append(enabled);
    busStatus->isEnabled = enabled;
    return true;
}

std::optional<QList<platform::AccessibleNode>> FakeAccessibleTree::applications(int)
{
    note(QStringLiteral("applications"));
    if (!busStatus) {
        m_lastFailure = QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown");
        return std::nullopt;
    }
    QList<platform::AccessibleNode> references;
    for (const int index : m_applications)
        references.append(reference(index));
    return references;
}

std::optional<qint64> FakeAccessibleTree::processId(const platform::AccessibleNode &application, int timeoutMs)
{
    const Node *found = answering(QStringLiteral("processId"), application, timeoutMs);
    return found ? std::optional(found->pid) : std::nullopt;
}

std::optional<QString> FakeAccessibleTree::toolkit(const platform::AccessibleNode &application, int timeoutMs)
{
    const Node *found = answering(QStringLiteral("toolkit"), application, timeoutMs);
    return found ? std::optional(found->toolkit) : std::nullopt;
}

std::optional<QList<platform::AccessibleNode>> FakeAccessibleTree::children(const platform::AccessibleNode &node, int timeoutMs)
{
    const Node *found = answering(QStringLiteral("children"), node, timeoutMs);
    if (!found)
        return std::nullopt;
    QList<platform::AccessibleNode> references;
    for (const int index : found->children)
        references.append(reference(index));
    return references;
}

std::optional<std::uint32_t> FakeAccessibleTree::role(const platform::AccessibleNode &node, int timeoutMs)
{
    const Node *found = answering(QStringLiteral("role"), node, timeoutMs);
    return found ? std::optional(found->role) : std::nullopt;
}

std::optional<QString> FakeAccessibleTree::name(const platform::AccessibleNode &node, int timeoutMs)
{
    const Node *found = answering(QStringLiteral("name"), node, timeoutMs);
    return found ? std::optional(found->name) : std::nullopt;
}

std::optional<QString> FakeAccessibleTree::keyBinding(const platform::AccessibleNode &node, int timeoutMs)
{
    const Node *found = answering(QStringLiteral("keyBinding"), node, timeoutMs);
    return found ? found->binding : std::nullopt;
}

QList<int> FakeAccessibleTree::matching(int index, std::uint32_t role, std::uint32_t state) const
{
    QList<int> found;
    QList<int> pending(m_nodes.at(size_t(index)).children.crbegin(), m_nodes.at(size_t(index)).children.crend());
    while (!pending.isEmpty()) {
        const int next = pending.takeLast();
        const Node &candidate = m_nodes.at(size_t(next));
        if (candidate.role == role && candidate.states.contains(platform::AccessibleState(state)))
            found.append(next);
        for (auto child = candidate.children.crbegin(); child != candidate.children.crend(); ++child)
            pending.append(*child);
    }
    return found;
}

std::optional<QList<platform::AccessibleNode>> FakeAccessibleTree::matches(const platform::AccessibleNode &node, platform::AccessibleRole role,
                                                                           platform::AccessibleState state, int timeoutMs)
{
    if (!answering(QStringLiteral("matches"), node, timeoutMs))
        return std::nullopt;
    QList<platform::AccessibleNode> references;
    for (const int index : matching(node.path.section(QLatin1Char('/'), 2).toInt(), std::uint32_t(role), std::uint32_t(state)))
        references.append(reference(index));
    return references;
}

std::optional<QMap<QString, QString>> FakeAccessibleTree::documentAttributes(const platform::AccessibleNode &node, int timeoutMs)
{
    const Node *found = answering(QStringLiteral("documentAttributes"), node, timeoutMs);
    if (found && !found->document)
        m_lastFailure = QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");
    return found ? found->document : std::nullopt;
}

} // namespace tavrix::test
