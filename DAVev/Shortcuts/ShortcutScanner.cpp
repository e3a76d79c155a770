#include "DAVev/Shortcuts/ShortcutScanner.h"

#include "Platform/Accessibility/AccessibleTree.h"
#include "Platform/Input/KeysymKeys.h"

#include <QChar>
#include <QKeySequence>

#include <deque>
#include <utility>

namespace tavrix {

namespace {

using platform::AccessibleNode;
using platform::AccessibleRole;

const QString submenuMark = QStringLiteral(" \u25B8 ");
const QString qtToolkit = QStringLiteral("Qt");
// A call that came back empty after this long ran into its time-out (the bus's timer may end
// it a little early).
constexpr double unansweredAfter = 0.9 * ShortcutScanner::callTimeoutMs / 1000.0;

bool hasRole(const std::optional<std::uint32_t> &role, AccessibleRole wanted)
{
    return role && *role == std::uint32_t(wanted);
}

// GTK's modifier names; nothing for a name we do not know.
std::optional<Qt::KeyboardModifier> gtkModifier(const QString &name)
{
    static const std::pair<const char *, Qt::KeyboardModifier> table[] = {
        {"primary", Qt::ControlModifier}, {"control", Qt::ControlModifier}, {"ctrl", Qt::ControlModifier},
        {"shift", Qt::ShiftModifier},     {"alt", Qt::AltModifier},         {"mod1", Qt::AltModifier},
        {"super", Qt::MetaModifier},      {"mod4", Qt::MetaModifier},       {"meta", Qt::MetaModifier},
    };
    for (const auto &[text, modifier] : table)
        if (name.compare(QLatin1String(text), Qt::CaseInsensitive) == 0)
            return modifier;
    return std::nullopt;
}

// "<Primary><Shift>s" as Qt writes it.
std::optional<QString> gtkAcceleratorLabel(QString accelerator)
{
    Qt::KeyboardModifiers modifiers;
    while (accelerator.startsWith(QLatin1Char('<'))) {
        const qsizetype close = accelerator.indexOf(QLatin1Char('>'));
        if (close < 0)
            return std::nullopt;
        const std::optional<Qt::KeyboardModifier> modifier = gtkModifier(accelerator.mid(1, close - 1));
        if (!modifier)
            return std::nullopt;
        modifiers |= *modifier;
        accelerator = accelerator.mid(close + 1);
    }
    if (accelerator.isEmpty())
        return std::nullopt;
    const std::optional<std::uint32_t> keysym = platform::KeysymKeys::named(accelerator);
    if (!keysym)
        return std::nullopt;
    const int key = platform::KeysymKeys::qtKey(*keysym);
    if (key == Qt::Key_unknown)
        return std::nullopt;
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(key))).toString(QKeySequence::NativeText);
}

// Qt answers a menu item's mnemonic, Alt and one letter or digit, where it has no shortcut.
bool isQtMnemonic(const QKeySequence &sequence)
{
    if (sequence.count() != 1 || sequence[0].keyboardModifiers() != Qt::AltModifier)
        return false;
    const int key = sequence[0].key();
    return key <= 0xFFFF && QChar(char16_t(key)).isLetterOrNumber();
}

// One scan: every call goes through `ask`, which stops the walk once it is no longer wanted
// or has run out of time.
class ShortcutWalk {
public:
    ShortcutWalk(platform::AccessibleTree &tree, const ShortcutScanner::Bounds &bounds)
        : m_tree(tree), m_bounds(bounds), m_deadline(bounds.now() + ShortcutScanner::scanLimit)
    {
    }

    ShortcutScan run(qint64 pid, const QString &appName);

private:
    enum class Stop { none, noAnswer, cancelled };

    template <typename Call>
    auto ask(Call call) -> decltype(call())
    {
        if (m_stop != Stop::none)
            return std::nullopt;
        if (m_bounds.cancelled && m_bounds.cancelled()) {
            m_stop = Stop::cancelled;
            return std::nullopt;
        }
        const double start = m_bounds.now();
        if (start >= m_deadline) {
            m_stop = Stop::noAnswer;
            return std::nullopt;
        }
        auto answer = call();
        if (!answer && m_bounds.now() - start >= unansweredAfter)
            m_unanswered = true;
        return answer;
    }

    std::optional<QList<AccessibleNode>> children(const AccessibleNode &node)
    {
        return ask([&] { return m_tree.children(node, ShortcutScanner::callTimeoutMs); });
    }
    std::optional<std::uint32_t> role(const AccessibleNode &node)
    {
        return ask([&] { return m_tree.role(node, ShortcutScanner::callTimeoutMs); });
    }
    QString name(const AccessibleNode &node)
    {
        return ask([&] { return m_tree.name(node, ShortcutScanner::callTimeoutMs); }).value_or(QString());
    }

    // `anyPublished`: whether any application at all is on the bus.
    std::optional<AccessibleNode> findApplication(qint64 pid, bool &anyPublished);
    std::optional<AccessibleNode> findMenuBar(const AccessibleNode &application);
    QList<AccessibleNode> itemsOf(const AccessibleNode &item, const QList<AccessibleNode> &below);
    void collect(const QList<AccessibleNode> &items, const QString &prefix, QList<ShortcutEntry> &entries, int depth);
    ShortcutScan finish(const QString &appName, QList<ShortcutGroup> groups) const;

    platform::AccessibleTree &m_tree;
    const ShortcutScanner::Bounds &m_bounds;
    double m_deadline;
    Stop m_stop = Stop::none;
    bool m_unanswered = false;
    QString m_toolkit;
};

ShortcutScan ShortcutWalk::run(qint64 pid, const QString &appName)
{
    const std::optional<platform::AccessibilityStatus> status =
        ask([&] { return m_tree.status(ShortcutScanner::callTimeoutMs); });
    if (!status)
        return m_stop == Stop::none ? ShortcutScan::needsPermission(true) : finish(appName, {});
    bool anyPublished = false;
    const std::optional<AccessibleNode> application = findApplication(pid, anyPublished);
    if (!application) {
        // Switched off, no toolkit publishes anything; while others publish, this application
        // simply offers no menus there (an X toolkit's, say).
        if (m_stop == Stop::none && !anyPublished && !status->isEnabled && !status->screenReaderEnabled)
            return ShortcutScan::needsPermission(false);
        return finish(appName, {});
    }
    m_toolkit = ask([&] { return m_tree.toolkit(*application, ShortcutScanner::callTimeoutMs); }).value_or(QString());
    const std::optional<AccessibleNode> menuBar = findMenuBar(*application);
    if (!menuBar)
        return finish(appName, {});
    QList<ShortcutGroup> groups;
    for (const AccessibleNode &top : children(*menuBar).value_or(QList<AccessibleNode>())) {
        const QString title = name(top);
        const QList<AccessibleNode> topChildren = children(top).value_or(QList<AccessibleNode>());
        if (topChildren.isEmpty())
            continue;
        QList<ShortcutEntry> entries;
        collect(itemsOf(top, topChildren), QString(), entries, 0);
        if (!title.isEmpty() && !entries.isEmpty())
            groups.append({QUuid::createUuid(), title, entries});
    }
    return finish(appName, std::move(groups));
}

std::optional<AccessibleNode> ShortcutWalk::findApplication(qint64 pid, bool &anyPublished)
{
    const QList<AccessibleNode> applications =
        ask([&] { return m_tree.applications(ShortcutScanner::callTimeoutMs); }).value_or(QList<AccessibleNode>());
    anyPublished = !applications.isEmpty();
    for (const AccessibleNode &application : applications)
        if (ask([&] { return m_tree.processId(application, ShortcutScanner::callTimeoutMs); }) == pid)
            return application;
    return std::nullopt;
}

// The first window, in order, with a menu bar not too far below it, searched breadth first.
std::optional<AccessibleNode> ShortcutWalk::findMenuBar(const AccessibleNode &application)
{
    for (const AccessibleNode &window : children(application).value_or(QList<AccessibleNode>())) {
        std::deque<std::pair<AccessibleNode, int>> queue{{window, 0}};
        while (!queue.empty()) {
            const auto [node, depth] = queue.front();
            queue.pop_front();
            if (depth > 0 && hasRole(role(node), AccessibleRole::menuBar))
                return node;
            if (depth < ShortcutScanner::menuBarSearchDepth)
                for (const AccessibleNode &child : children(node).value_or(QList<AccessibleNode>()))
                    queue.emplace_back(child, depth + 1);
        }
    }
    return std::nullopt;
}

// Qt hangs a popup menu holding the items under an item; GTK puts the items under an item of
// role menu directly, where a lone child of role menu is a submenu item, not the menu.
QList<AccessibleNode> ShortcutWalk::itemsOf(const AccessibleNode &item, const QList<AccessibleNode> &below)
{
    if (below.size() != 1)
        return below;
    const std::optional<std::uint32_t> childRole = role(below.front());
    const bool menuBelow = hasRole(childRole, AccessibleRole::popupMenu)
                           || (hasRole(childRole, AccessibleRole::menu) && !hasRole(role(item), AccessibleRole::menu));
    return menuBelow ? children(below.front()).value_or(QList<AccessibleNode>()) : below;
}

void ShortcutWalk::collect(const QList<AccessibleNode> &items, const QString &prefix, QList<ShortcutEntry> &entries, int depth)
{
    for (const AccessibleNode &item : items) {
        const QString title = name(item);
        if (!title.isEmpty()) {
            const std::optional<QString> binding = ask([&] { return m_tree.keyBinding(item, ShortcutScanner::callTimeoutMs); });
            if (const std::optional<QString> label = binding ? ShortcutScanner::keyLabel(*binding, m_toolkit) : std::nullopt)
                entries.append({QUuid::createUuid(), prefix + title, *label});
        }
        if (depth >= ShortcutScanner::submenuLevels)
            continue;
        const QList<AccessibleNode> below = children(item).value_or(QList<AccessibleNode>());
        if (!below.isEmpty())
            collect(itemsOf(item, below), title.isEmpty() ? prefix : prefix + title + submenuMark, entries, depth + 1);
    }
}

ShortcutScan ShortcutWalk::finish(const QString &appName, QList<ShortcutGroup> groups) const
{
    if (m_stop == Stop::noAnswer)
        return ShortcutScan::empty(appName, true);
    if (groups.isEmpty())
        return ShortcutScan::empty(appName, m_unanswered && m_stop == Stop::none);
    return ShortcutScan::ready(appName, std::move(groups));
}

} // namespace

ShortcutScan ShortcutScanner::scan(platform::AccessibleTree &tree, qint64 pid, const QString &appName, const Bounds &bounds)
{
    return ShortcutWalk(tree, bounds).run(pid, appName);
}

std::optional<QString> ShortcutScanner::keyLabel(const QString &binding, const QString &toolkit)
{
    if (binding.isEmpty())
        return std::nullopt;
    const QStringList fields = binding.split(QLatin1Char(';'));
    const bool fromQt = toolkit == qtToolkit;
    if (!fromQt && fields.size() == 3)
        return gtkAcceleratorLabel(fields.at(2));
    const QKeySequence sequence = QKeySequence::fromString(fields.front(), QKeySequence::PortableText);
    if (sequence.isEmpty() || (fromQt && isQtMnemonic(sequence)))
        return std::nullopt;
    for (int index = 0; index < sequence.count(); ++index)
        if (sequence[index].key() == Qt::Key_unknown)
            return std::nullopt;
    return sequence.toString(QKeySequence::NativeText);
}

} // namespace tavrix
