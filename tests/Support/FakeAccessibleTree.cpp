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
    if (!ok || index < 0 || size_t(index) >= m_nodes.size())
        return nullptr;
    Node &found = node(index);
    if (found.silent) {
        if (clock)
            clock->advance(timeoutMs / 1000.0);
        return nullptr;
    }
    return &found;
}

std::optional<platform::AccessibilityStatus> FakeAccessibleTree::status(int)
{
    note(QStringLiteral("status"));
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
    if (!busStatus)
        return std::nullopt;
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

} // namespace tavrix::test
