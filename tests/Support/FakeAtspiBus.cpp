#include "tests/Support/FakeAtspiBus.h"

#include "tests/Support/FakeAccessibleTree.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <optional>
#include <stdexcept>

namespace {

// One "(so)" object reference of the accessibility bus.
struct FakeAtspiReference {
    QString service;
    QDBusObjectPath path;
};

QDBusArgument &operator<<(QDBusArgument &argument, const FakeAtspiReference &reference)
{
    argument.beginStructure();
    argument << reference.service << reference.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, FakeAtspiReference &reference)
{
    argument.beginStructure();
    argument >> reference.service >> reference.path;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(FakeAtspiReference)

namespace tavrix::test {

namespace {

const QString atspiObjectRoot = QStringLiteral("/org/a11y/atspi/accessible");
const QString atspiProperties = QStringLiteral("org.freedesktop.DBus.Properties");

int atspiNodeIndex(const QString &path)
{
    bool ok = false;
    const int index = path.section(QLatin1Char('/'), -1).toInt(&ok);
    return ok ? index : -1;
}

// The one number set in a match rule's bit array; nothing for none or several.
std::optional<std::uint32_t> atspiOnlyBit(const QList<int> &words)
{
    std::optional<std::uint32_t> number;
    for (qsizetype word = 0; word < words.size(); ++word)
        for (std::uint32_t bit = 0; bit < 32; ++bit)
            if (std::uint32_t(words.at(word)) & (std::uint32_t(1) << bit)) {
                if (number)
                    return std::nullopt;
                number = std::uint32_t(word) * 32 + bit;
            }
    return number;
}

// The role and state a GetMatches rule asks for: one state under "all" and one role under
// "any". Nothing for any other rule, as at-spi2-atk answers a role under "all" with nothing.
std::optional<std::pair<std::uint32_t, std::uint32_t>> atspiRoleAndState(const QVariant &value)
{
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return std::nullopt;
    const QDBusArgument rule = value.value<QDBusArgument>();
    QList<int> states;
    QList<int> roles;
    QMap<QString, QString> attributes;
    QStringList interfaces;
    int stateMatch = 0;
    int attributeMatch = 0;
    int roleMatch = 0;
    int interfaceMatch = 0;
    bool invert = false;
    rule.beginStructure();
    rule >> states >> stateMatch >> attributes >> attributeMatch >> roles >> roleMatch >> interfaces >> interfaceMatch >> invert;
    rule.endStructure();
    const std::optional<std::uint32_t> state = atspiOnlyBit(states);
    const std::optional<std::uint32_t> role = atspiOnlyBit(roles);
    constexpr int matchAll = 1;
    constexpr int matchAny = 2;
    if (!state || !role || stateMatch != matchAll || roleMatch != matchAny || invert)
        return std::nullopt;
    return std::pair(*role, *state);
}

} // namespace

QString FakeAtspiBus::path(int index)
{
    return atspiObjectRoot + QLatin1Char('/') + QString::number(index);
}

// "org.a11y.Bus": the accessibility bus's address and the status.
class FakeAtspiBus::Launcher final : public QDBusVirtualObject {
public:
    Launcher(FakeAccessibleTree &tree, QDBusConnection session, QString address)
        : m_tree(tree), m_session(std::move(session)), m_address(std::move(address))
    {
        if (!m_session.registerVirtualObject(QStringLiteral("/org/a11y/bus"), this)
            || !m_session.registerService(QStringLiteral("org.a11y.Bus")))
            throw std::runtime_error("FakeAtspiBus: cannot serve org.a11y.Bus");
    }
    ~Launcher() override
    {
        m_session.unregisterService(QStringLiteral("org.a11y.Bus"));
        m_session.unregisterObject(QStringLiteral("/org/a11y/bus"));
    }

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QList<QVariant> arguments = message.arguments();
        const platform::AccessibilityStatus status = m_tree.busStatus.value_or(platform::AccessibilityStatus{});
        if (message.member() == QLatin1String("GetAddress"))
            return connection.send(message.createReply(m_address));
        if (message.interface() != atspiProperties)
            return false;
        if (message.member() == QLatin1String("GetAll"))
            return connection.send(message.createReply(QVariant::fromValue(QVariantMap{
                {QStringLiteral("IsEnabled"), status.isEnabled}, {QStringLiteral("ScreenReaderEnabled"), status.screenReaderEnabled}})));
        if (message.member() == QLatin1String("Set") && arguments.size() == 3 && arguments.at(1) == QStringLiteral("IsEnabled")) {
            m_tree.setEnabled(arguments.at(2).value<QDBusVariant>().variant().toBool(), 0);
            return connection.send(message.createReply());
        }
        return false;
    }

private:
    FakeAccessibleTree &m_tree;
    QDBusConnection m_session;
    QString m_address;
};

// The objects one connection serves: the registry's root, or an application's nodes.
class FakeAtspiBus::Objects final : public QDBusVirtualObject {
public:
    // `applications`: the registry's root lists these, each with its connection's name.
    Objects(FakeAccessibleTree &tree, QDBusConnection connection, std::optional<QList<FakeAtspiReference>> applications = {})
        : m_tree(tree), m_connection(std::move(connection)), m_applications(std::move(applications))
    {
        const bool served = m_applications ? m_connection.registerVirtualObject(atspiObjectRoot + QStringLiteral("/root"), this)
                                             && m_connection.registerService(QStringLiteral("org.a11y.atspi.Registry"))
                                     : m_connection.registerVirtualObject(atspiObjectRoot, this, QDBusConnection::SubPath);
        if (!served)
            throw std::runtime_error("FakeAtspiBus: cannot serve the accessible objects");
    }
    ~Objects() override
    {
        if (m_applications)
            m_connection.unregisterService(QStringLiteral("org.a11y.atspi.Registry"));
        m_connection.unregisterObject(m_applications ? atspiObjectRoot + QStringLiteral("/root") : atspiObjectRoot, QDBusConnection::UnregisterTree);
    }

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (m_applications) {
            if (message.member() != QLatin1String("GetChildren"))
                return false;
            return connection.send(message.createReply(QVariant::fromValue(*m_applications)));
        }
        const platform::AccessibleNode node = FakeAccessibleTree::reference(atspiNodeIndex(message.path()));
        const QString member = message.member();
        const QList<QVariant> arguments = message.arguments();
        // A silent node never answers: the caller runs into its time-out.
        if (atspiNodeIndex(message.path()) < 0 || m_tree.node(atspiNodeIndex(message.path())).silent)
            return true;
        if (member == QLatin1String("GetChildren")) {
            QList<FakeAtspiReference> children;
            for (const platform::AccessibleNode &child : m_tree.children(node, 0).value_or(QList<platform::AccessibleNode>()))
                children.append({connection.baseService(), QDBusObjectPath(path(atspiNodeIndex(child.path)))});
            return connection.send(message.createReply(QVariant::fromValue(children)));
        }
        if (member == QLatin1String("GetRole"))
            return connection.send(message.createReply(uint(m_tree.role(node, 0).value_or(0))));
        if (member == QLatin1String("GetKeyBinding"))
            return connection.send(message.createReply(m_tree.keyBinding(node, 0).value_or(QString())));
        if (member == QLatin1String("GetMatches") && !arguments.isEmpty()) {
            QList<FakeAtspiReference> found;
            if (const auto wanted = atspiRoleAndState(arguments.front()))
                for (const int index : m_tree.matching(atspiNodeIndex(message.path()), wanted->first, wanted->second))
                    found.append({connection.baseService(), QDBusObjectPath(path(index))});
            return connection.send(message.createReply(QVariant::fromValue(found)));
        }
        if (member == QLatin1String("GetAttributes") && message.interface() == QLatin1String("org.a11y.atspi.Document")) {
            const std::optional<QMap<QString, QString>> attributes = m_tree.documentAttributes(node, 0);
            if (!attributes)
                return connection.send(message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("no Document interface")));
            return connection.send(message.createReply(QVariant::fromValue(*attributes)));
        }
        if (member == QLatin1String("Get") && message.interface() == atspiProperties && arguments.size() == 2) {
            const QString name = arguments.at(1).toString();
            const QString value = name == QLatin1String("ToolkitName") ? m_tree.toolkit(node, 0).value_or(QString())
                                                                         : m_tree.name(node, 0).value_or(QString());
            return connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
        }
        return false;
    }

private:
    FakeAccessibleTree &m_tree;
    QDBusConnection m_connection;
    std::optional<QList<FakeAtspiReference>> m_applications;
};

FakeAtspiBus::FakeAtspiBus(FakeAccessibleTree &tree, QDBusConnection session, QDBusConnection accessibility,
                           std::vector<QDBusConnection> applications, QString accessibilityAddress)
{
    qDBusRegisterMetaType<FakeAtspiReference>();
    qDBusRegisterMetaType<QList<FakeAtspiReference>>();
    qDBusRegisterMetaType<QMap<QString, QString>>();
    if (tree.busStatus)
        m_launcher = std::make_unique<Launcher>(tree, std::move(session), std::move(accessibilityAddress));
    const QList<platform::AccessibleNode> known = tree.applications(0).value_or(QList<platform::AccessibleNode>());
    QList<FakeAtspiReference> listed;
    for (qsizetype index = 0; index < known.size() && size_t(index) < applications.size(); ++index) {
        const QDBusConnection &connection = applications.at(size_t(index));
        listed.append({connection.baseService(), QDBusObjectPath(path(atspiNodeIndex(known.at(index).path)))});
        m_objects.push_back(std::make_unique<Objects>(tree, connection));
    }
    m_objects.push_back(std::make_unique<Objects>(tree, std::move(accessibility), listed));
}

FakeAtspiBus::~FakeAtspiBus() = default;

} // namespace tavrix::test
