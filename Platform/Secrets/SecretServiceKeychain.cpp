#include "Platform/Secrets/SecretServiceKeychain.h"

#include "Platform/Runtime/Scheduler.h"

#include <coroutine>
#include <memory>

#undef signals
#include <libsecret/secret.h>

namespace tavrix::platform {

namespace {

const SecretSchema *schema()
{
    static const SecretSchema keychainSchema = {
        "me.melnor.tavrix.Keychain",
        SECRET_SCHEMA_NONE,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {"place", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &keychainSchema;
}

// The attributes naming one item; the table owns copies of its strings.
GHashTable *attributes(Keychain::Place place, const QString &service, const QString &account)
{
    GHashTable *table = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    g_hash_table_insert(table, g_strdup("service"), g_strdup(service.toUtf8().constData()));
    g_hash_table_insert(table, g_strdup("account"), g_strdup(account.toUtf8().constData()));
    g_hash_table_insert(table, g_strdup("place"),
                        g_strdup(place == Keychain::Place::dataProtection ? "dataProtection" : "login"));
    return table;
}

// One libsecret call in flight: its cancellable, its time-out and, once it answered, its result.
class PendingCall : public std::enable_shared_from_this<PendingCall> {
public:
    explicit PendingCall(Scheduler &scheduler) : m_cancellable(g_cancellable_new())
    {
        m_timer = scheduler.after(SecretServiceKeychain::callTimeout, [this] {
            m_timedOut = true;
            g_cancellable_cancel(m_cancellable);
        });
    }
    ~PendingCall()
    {
        m_timer.cancel();
        if (m_result)
            g_object_unref(m_result);
        g_object_unref(m_cancellable);
    }
    PendingCall(const PendingCall &) = delete;
    PendingCall &operator=(const PendingCall &) = delete;

    GCancellable *cancellable() const { return m_cancellable; }
    GAsyncResult *result() const { return m_result; }
    bool timedOut() const { return m_timedOut; }

    // The callback's data keeps the call alive until libsecret answers.
    gpointer callbackData() { return new std::shared_ptr<PendingCall>(shared_from_this()); }
    static void finished(GObject *, GAsyncResult *result, gpointer data)
    {
        const std::unique_ptr<std::shared_ptr<PendingCall>> call(static_cast<std::shared_ptr<PendingCall> *>(data));
        (*call)->complete(result);
    }

    auto operator co_await()
    {
        struct Awaiter {
            PendingCall &call;
            bool await_ready() const noexcept { return call.m_result != nullptr; }
            void await_suspend(std::coroutine_handle<> handle) { call.m_waiter = handle; }
            void await_resume() const noexcept {}
        };
        return Awaiter{*this};
    }

private:
    void complete(GAsyncResult *result)
    {
        m_timer.cancel();
        m_result = G_ASYNC_RESULT(g_object_ref(result));
        if (const auto waiter = std::exchange(m_waiter, nullptr))
            waiter.resume();
    }

    GCancellable *m_cancellable;
    GAsyncResult *m_result = nullptr;
    TimerHandle m_timer;
    std::coroutine_handle<> m_waiter;
    bool m_timedOut = false;
};

// The failure a libsecret error stands for. Consumes the error.
qint32 statusOf(GError *error, bool timedOut)
{
    const QString message = QString::fromUtf8(error->message);
    qint32 status = Keychain::failed;
    if (timedOut || g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)
        || g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_TIMEOUT) || g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY))
        status = Keychain::timedOut;
    else if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) || message.contains(QLatin1String("ServiceUnknown")))
        status = Keychain::noSecretService;
    else if (message.contains(QLatin1String("Cannot autolaunch D-Bus")) || message.contains(QLatin1String("Could not connect"))
             || g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_FOUND))
        status = Keychain::noSessionBus;
    else if (g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED) || g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)
             || message.contains(QLatin1String("/collection/login")))
        status = Keychain::locked;
    g_error_free(error);
    return status;
}

bool anyLocked(GList *items)
{
    bool locked = false;
    for (GList *item = items; item; item = item->next)
        locked = locked || secret_item_get_locked(SECRET_ITEM(item->data));
    g_list_free_full(items, g_object_unref);
    return locked;
}

} // namespace

// A lookup answers nothing, without an error, also for an item it could not unlock (no prompt
// can be shown, or the user dismissed it): only a search without unlocking tells the two apart.
QCoro::Task<qint32> SecretServiceKeychain::statusOfMissingValue(Place place, const QString &service, const QString &account)
{
    const auto call = std::make_shared<PendingCall>(m_scheduler);
    GHashTable *names = attributes(place, service, account);
    secret_service_search(nullptr, schema(), names, SECRET_SEARCH_ALL, call->cancellable(), &PendingCall::finished,
                          call->callbackData());
    g_hash_table_unref(names);
    co_await *call;
    GError *error = nullptr;
    GList *items = secret_service_search_finish(nullptr, call->result(), &error);
    if (error)
        co_return statusOf(error, call->timedOut());
    co_return anyLocked(items) ? locked : itemNotFound;
}

SecretServiceKeychain::SecretServiceKeychain(Scheduler &scheduler) : m_scheduler(scheduler) {}

QCoro::Task<Keychain::ReadResult> SecretServiceKeychain::read(Place place, QString service, QString account)
{
    const auto call = std::make_shared<PendingCall>(m_scheduler);
    GHashTable *names = attributes(place, service, account);
    secret_password_lookupv(schema(), names, call->cancellable(), &PendingCall::finished, call->callbackData());
    g_hash_table_unref(names);
    co_await *call;
    GError *error = nullptr;
    SecretValue *value = secret_password_lookup_binary_finish(call->result(), &error);
    if (error)
        co_return ReadResult{statusOf(error, call->timedOut()), std::nullopt};
    if (!value)
        co_return ReadResult{co_await statusOfMissingValue(place, service, account), std::nullopt};
    gsize length = 0;
    const gchar *bytes = secret_value_get(value, &length);
    QByteArray copy(bytes, static_cast<qsizetype>(length));
    secret_value_unref(value);
    co_return ReadResult{success, std::move(copy)};
}

QCoro::Task<qint32> SecretServiceKeychain::write(Place place, QString service, QString account, QByteArray value)
{
    const auto call = std::make_shared<PendingCall>(m_scheduler);
    GHashTable *names = attributes(place, service, account);
    SecretValue *secret = secret_value_new(value.constData(), value.size(), "application/octet-stream");
    const QByteArray label = QStringLiteral("Tavrix %1 (%2)").arg(account, service).toUtf8();
    secret_password_storev_binary(schema(), names, SECRET_COLLECTION_DEFAULT, label.constData(), secret,
                                  call->cancellable(), &PendingCall::finished, call->callbackData());
    secret_value_unref(secret);
    g_hash_table_unref(names);
    co_await *call;
    GError *error = nullptr;
    secret_password_store_finish(call->result(), &error);
    co_return error ? statusOf(error, call->timedOut()) : success;
}

QCoro::Task<qint32> SecretServiceKeychain::remove(Place place, QString service, QString account)
{
    const auto call = std::make_shared<PendingCall>(m_scheduler);
    GHashTable *names = attributes(place, service, account);
    secret_password_clearv(schema(), names, call->cancellable(), &PendingCall::finished, call->callbackData());
    g_hash_table_unref(names);
    co_await *call;
    GError *error = nullptr;
    const gboolean removed = secret_password_clear_finish(call->result(), &error);
    if (error)
        co_return statusOf(error, call->timedOut());
    co_return removed ? success : itemNotFound;
}

} // namespace tavrix::platform
