#include "tests/Support/FakeStatusNotifierWatcher.h"

#include <QDBusMessage>

#include <stdexcept>

namespace tavrix::test {

namespace {
const QString objectPath = QStringLiteral("/StatusNotifierWatcher");
} // namespace

FakeStatusNotifierWatcher::FakeStatusNotifierWatcher(QDBusConnection connection) : m_connection(std::move(connection))
{
    if (!m_connection.registerObject(objectPath, this,
                                     QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals
                                         | QDBusConnection::ExportAllProperties))
        throw std::runtime_error("FakeStatusNotifierWatcher: cannot export /StatusNotifierWatcher");
    if (!m_connection.registerService(QString::fromLatin1(serviceName)))
        throw std::runtime_error("FakeStatusNotifierWatcher: the bus name is taken: "
                                 + m_connection.lastError().message().toStdString());
}

FakeStatusNotifierWatcher::~FakeStatusNotifierWatcher()
{
    m_connection.unregisterService(QString::fromLatin1(serviceName));
    m_connection.unregisterObject(objectPath);
}

void FakeStatusNotifierWatcher::RegisterStatusNotifierItem(const QString &service)
{
    const QString item = service.startsWith(QLatin1Char('/')) ? message().service() + service : service;
    if (m_items.contains(item))
        return;
    m_items << item;
    emit StatusNotifierItemRegistered(item);
}

void FakeStatusNotifierWatcher::RegisterStatusNotifierHost(const QString &)
{
    emit StatusNotifierHostRegistered();
}

} // namespace tavrix::test
