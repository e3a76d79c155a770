#include "tests/Support/FakeKeychain.h"

namespace tavrix::test {

QCoro::Task<platform::Keychain::ReadResult> FakeKeychain::read(Place place, QString service, QString account)
{
    log("read", place, service, account);
    co_await Gate{*this};
    if (const auto status = statusFor(place, Operation::read))
        co_return ReadResult{*status, std::nullopt};
    const auto value = item(place, account);
    co_return value ? ReadResult{success, value} : ReadResult{itemNotFound, std::nullopt};
}

QCoro::Task<qint32> FakeKeychain::write(Place place, QString service, QString account, QByteArray value)
{
    log("write", place, service, account);
    co_await Gate{*this};
    if (const auto status = statusFor(place, Operation::write))
        co_return *status;
    put(place, account, std::move(value));
    co_return success;
}

QCoro::Task<qint32> FakeKeychain::remove(Place place, QString service, QString account)
{
    log("remove", place, service, account);
    co_await Gate{*this};
    if (const auto status = statusFor(place, Operation::remove))
        co_return *status;
    co_return m_items.erase({place, account}) > 0 ? success : itemNotFound;
}

void FakeKeychain::release()
{
    m_holding = false;
    auto held = std::move(m_held);
    m_held.clear();
    for (const auto handle : held)
        handle.resume();
}

std::optional<QByteArray> FakeKeychain::item(Place place, const QString &account) const
{
    const auto found = m_items.find({place, account});
    return found == m_items.end() ? std::nullopt : std::optional(found->second);
}

std::optional<qint32> FakeKeychain::statusFor(Place place, Operation operation) const
{
    const auto found = m_statuses.find({place, operation});
    return found == m_statuses.end() ? std::nullopt : std::optional(found->second);
}

void FakeKeychain::log(const char *operation, Place place, const QString &service, const QString &account)
{
    lastService = service;
    calls << QStringLiteral("%1 %2 %3")
                 .arg(QLatin1String(operation),
                      place == Place::dataProtection ? QStringLiteral("dataProtection") : QStringLiteral("login"), account);
}

} // namespace tavrix::test
