#include "Platform/Desktop/LinuxDesktopSession.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QProcess>

#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <array>

namespace tavrix::platform {

namespace {

constexpr int kLockTimeoutMs = 5000;

struct Locker {
    bool systemBus;
    const char *service;
    const char *path;
    const char *interface;
};

// Tried in this order: a screen saver locks at once; logind only asks the session's locker.
constexpr std::array kLockers{
    Locker{false, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver"},
    Locker{false, "org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver"},
    Locker{true, "org.freedesktop.login1", "/org/freedesktop/login1/session/auto", "org.freedesktop.login1.Session"},
};

struct HiddenFilesKey {
    const char *schema;
    const char *key;
};

// The first one that exists is read; every one that exists is written, so they agree.
constexpr std::array kHiddenFilesKeys{
    HiddenFilesKey{"org.gtk.gtk4.Settings.FileChooser", "show-hidden"},
    HiddenFilesKey{"org.gtk.Settings.FileChooser", "show-hidden"},
    HiddenFilesKey{"org.nemo.preferences", "show-hidden-files"},
    HiddenFilesKey{"org.mate.caja.preferences", "show-hidden-files"},
};

GSettings *settingsFor(const HiddenFilesKey &entry)
{
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    if (!source)
        return nullptr;
    g_autoptr(GSettingsSchema) schema = g_settings_schema_source_lookup(source, entry.schema, TRUE);
    if (!schema || !g_settings_schema_has_key(schema, entry.key))
        return nullptr;
    g_autoptr(GSettingsSchemaKey) key = g_settings_schema_get_key(schema, entry.key);
    if (!g_variant_type_equal(g_settings_schema_key_get_value_type(key), G_VARIANT_TYPE_BOOLEAN))
        return nullptr;
    return g_settings_new(entry.schema);
}

} // namespace

LinuxDesktopSession::LinuxDesktopSession(QDBusConnection sessionBus, QDBusConnection systemBus, QString lockProgram)
    : m_sessionBus(std::move(sessionBus)), m_systemBus(std::move(systemBus)), m_lockProgram(std::move(lockProgram))
{
}

void LinuxDesktopSession::lockScreen(LockCompletion completion)
{
    if (!m_sessionBus.isConnected() && !m_systemBus.isConnected()) {
        completion(std::pair(LockFailure::noSessionBus,
                             QStringLiteral("no D-Bus connection: %1").arg(m_sessionBus.lastError().message())));
        return;
    }
    tryLocker(0, {}, std::move(completion));
}

void LinuxDesktopSession::tryLocker(size_t index, QStringList failures, LockCompletion completion)
{
    if (index == kLockers.size()) {
        runLockProgram(std::move(failures), std::move(completion));
        return;
    }
    const Locker &locker = kLockers[index];
    QDBusConnection &bus = locker.systemBus ? m_systemBus : m_sessionBus;
    if (!bus.isConnected()) {
        failures << QStringLiteral("%1: not connected").arg(QLatin1String(locker.service));
        tryLocker(index + 1, std::move(failures), std::move(completion));
        return;
    }
    const QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(locker.service), QLatin1String(locker.path),
                                                             QLatin1String(locker.interface), QStringLiteral("Lock"));
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kLockTimeoutMs), &m_pendingCalls);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [this, index, failures, completion](QDBusPendingCallWatcher *finished) mutable {
                         const QDBusPendingReply<> reply = *finished;
                         finished->deleteLater();
                         if (!reply.isError()) {
                             completion(std::nullopt);
                             return;
                         }
                         failures << QStringLiteral("%1: %2").arg(QLatin1String(kLockers[index].service),
                                                                 reply.error().message());
                         tryLocker(index + 1, std::move(failures), std::move(completion));
                     });
}

// The desktop's own way, as xdg-utils knows it for each desktop, where nobody on the buses locks.
void LinuxDesktopSession::runLockProgram(QStringList failures, LockCompletion completion)
{
    auto *process = new QProcess(&m_pendingCalls);
    process->setProcessChannelMode(QProcess::MergedChannels);
    const QString tried = m_lockProgram + QStringLiteral(" lock");
    const auto fail = [failures, completion, tried](const QString &why) {
        const QStringList all = failures + QStringList{tried + QStringLiteral(": ") + why};
        completion(std::pair(LockFailure::noLocker, QStringLiteral("no screen locker answered: %1").arg(all.join(QStringLiteral("; ")))));
    };
    QObject::connect(process, &QProcess::errorOccurred, process, [process, fail](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        fail(process->errorString());
    });
    QObject::connect(process, &QProcess::finished, process, [process, fail, completion](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        if (status == QProcess::NormalExit && code == 0) {
            completion(std::nullopt);
            return;
        }
        const QString output = QString::fromLocal8Bit(process->readAll()).trimmed();
        fail(QStringLiteral("exit status %1%2").arg(code).arg(output.isEmpty() ? QString() : QStringLiteral(", ") + output));
    });
    process->start(m_lockProgram, {QStringLiteral("lock")});
}

std::optional<QVariant> LinuxDesktopSession::hiddenFilesSetting()
{
    for (const auto &entry : kHiddenFilesKeys) {
        g_autoptr(GSettings) settings = settingsFor(entry);
        if (settings)
            return QVariant(bool(g_settings_get_boolean(settings, entry.key)));
    }
    return std::nullopt;
}

bool LinuxDesktopSession::setHiddenFilesShown(bool shown)
{
    bool wrote = false;
    for (const auto &entry : kHiddenFilesKeys) {
        g_autoptr(GSettings) settings = settingsFor(entry);
        if (settings && g_settings_set_boolean(settings, entry.key, shown))
            wrote = true;
    }
    if (wrote)
        g_settings_sync();
    return wrote;
}

TrayHostWatcher &LinuxDesktopSession::trayHost()
{
    if (!m_trayHost)
        m_trayHost = std::make_unique<LinuxTrayHostWatcher>(m_sessionBus);
    return *m_trayHost;
}

} // namespace tavrix::platform
