#include "Platform/Workspace/LinuxWorkspace.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QFileInfo>

#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace tavrix::platform {

namespace {

constexpr int kFileManagerTimeoutMs = 5000;

QString fromUtf8(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

QString desktopIdOf(const QString &desktopFile)
{
    QString name = QFileInfo(desktopFile).fileName();
    if (name.endsWith(QLatin1String(".desktop")))
        name.chop(8);
    return name;
}

ApplicationInfo describe(GDesktopAppInfo *application)
{
    const QString path = fromUtf8(g_desktop_app_info_get_filename(application));
    return {desktopIdOf(path), path, fromUtf8(g_app_info_get_name(G_APP_INFO(application))),
            fromUtf8(g_desktop_app_info_get_startup_wm_class(application))};
}

// GIO tells a program which desktop entry started it through its environment; a child of
// that program inherits the variables but not the matching pid, so only a pid match counts.
QString launchedDesktopFile(qint64 pid)
{
    QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!environ.open(QIODevice::ReadOnly))
        return {};
    QString file;
    QString filePid;
    for (const QByteArray &entry : environ.readAll().split('\0')) {
        if (entry.startsWith("GIO_LAUNCHED_DESKTOP_FILE="))
            file = QFile::decodeName(entry.mid(26));
        else if (entry.startsWith("GIO_LAUNCHED_DESKTOP_FILE_PID="))
            filePid = QString::fromLatin1(entry.mid(30));
    }
    return filePid == QString::number(pid) ? file : QString();
}

GDesktopAppInfo *defaultHandler(const QString &path)
{
    g_autoptr(GFile) file = g_file_new_for_path(QFile::encodeName(path).constData());
    g_autoptr(GFileInfo) info =
        g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
    if (!info || !g_file_info_get_content_type(info))
        return nullptr;
    GAppInfo *application = g_app_info_get_default_for_type(g_file_info_get_content_type(info), FALSE);
    if (application && !G_IS_DESKTOP_APP_INFO(application)) {
        g_object_unref(application);
        return nullptr;
    }
    return G_DESKTOP_APP_INFO(application);
}

} // namespace

LinuxWorkspace::LinuxWorkspace(QDBusConnection sessionBus) : m_bus(std::move(sessionBus)) {}

LinuxWorkspace::~LinuxWorkspace() = default;

EwmhConnection *LinuxWorkspace::connection()
{
    if (!m_triedToConnect) {
        m_triedToConnect = true;
        m_connection = EwmhConnection::open();
    }
    return m_connection.get();
}

std::vector<RunningApplication> LinuxWorkspace::runningApplications()
{
    auto *x = connection();
    if (!x)
        return {};
    const auto active = x->activeWindow();
    const qint64 activePid = active ? x->pid(*active).value_or(0) : 0;
    std::vector<RunningApplication> applications;
    for (const auto window : x->clientsInStackingOrder()) {
        const auto pid = x->pid(window);
        if (!pid || std::any_of(applications.begin(), applications.end(),
                                [&](const RunningApplication &known) { return known.pid == *pid; }))
            continue;
        RunningApplication application;
        application.pid = *pid;
        application.desktopFile = launchedDesktopFile(*pid);
        application.desktopId = x->textProperty(window, "_GTK_APPLICATION_ID");
        if (application.desktopId.isEmpty())
            application.desktopId = desktopIdOf(x->textProperty(window, "_KDE_NET_WM_DESKTOP_FILE"));
        if (application.desktopId.isEmpty())
            application.desktopId = desktopIdOf(application.desktopFile);
        std::tie(application.wmInstance, application.wmClass) = x->wmClass(window);
        application.isActive = *pid == activePid;
        applications.push_back(application);
    }
    return applications;
}

std::optional<RunningApplication> LinuxWorkspace::frontmostApplication()
{
    for (const auto &application : runningApplications()) {
        if (application.isActive)
            return application;
    }
    return std::nullopt;
}

std::vector<EwmhConnection::Window> LinuxWorkspace::windowsOf(qint64 pid)
{
    std::vector<EwmhConnection::Window> windows;
    if (auto *x = connection()) {
        for (const auto window : x->clientsInStackingOrder()) {
            if (x->pid(window) == pid)
                windows.push_back(window);
        }
    }
    return windows;
}

bool LinuxWorkspace::hide(const RunningApplication &application)
{
    const auto windows = windowsOf(application.pid);
    for (const auto window : windows)
        connection()->iconify(window);
    return !windows.empty();
}

bool LinuxWorkspace::activate(const RunningApplication &application)
{
    // Bottom first, so that the stack keeps its order and the topmost window ends up focused.
    const auto windows = windowsOf(application.pid);
    for (const auto window : windows)
        connection()->activate(window);
    return !windows.empty();
}

std::optional<ApplicationInfo> LinuxWorkspace::applicationInfo(const QString &desktopFile)
{
    g_autoptr(GDesktopAppInfo) application = g_desktop_app_info_new_from_filename(QFile::encodeName(desktopFile).constData());
    if (!application)
        return std::nullopt;
    return describe(application);
}

std::optional<ApplicationInfo> LinuxWorkspace::defaultApplication(const QString &path)
{
    g_autoptr(GDesktopAppInfo) application = defaultHandler(path);
    if (!application)
        return std::nullopt;
    return describe(application);
}

LaunchOutcome LinuxWorkspace::launch(GDesktopAppInfo *application, const QStringList &uris)
{
    std::vector<QByteArray> encoded;
    GList *list = nullptr;
    for (const QString &uri : uris)
        encoded.push_back(uri.toUtf8());
    for (const QByteArray &uri : encoded)
        list = g_list_append(list, const_cast<char *>(uri.constData()));

    std::vector<qint64> pids;
    const auto remember = [](GDesktopAppInfo *, GPid pid, gpointer found) {
        static_cast<std::vector<qint64> *>(found)->push_back(pid);
    };
    g_autoptr(GAppLaunchContext) context = g_app_launch_context_new();
    g_autoptr(GError) error = nullptr;
    // We stay the parent of what we start, and collect it when it ends.
    const bool launched = g_desktop_app_info_launch_uris_as_manager(
        application, list, context, GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr,
        remember, &pids, &error);
    g_list_free(list);
    for (const qint64 pid : pids)
        m_reaper.watch(pid);
    if (!launched)
        return {0, error ? fromUtf8(error->message) : QStringLiteral("the application could not be started")};
    return {pids.empty() ? 0 : pids.front(), {}};
}

LaunchOutcome LinuxWorkspace::launchApplication(const QString &desktopFile)
{
    g_autoptr(GDesktopAppInfo) application = g_desktop_app_info_new_from_filename(QFile::encodeName(desktopFile).constData());
    if (!application)
        return {0, QStringLiteral("“%1” is not a usable application entry (.desktop file)").arg(desktopFile)};
    return launch(application, {});
}

LaunchOutcome LinuxWorkspace::openFile(const QString &path)
{
    g_autoptr(GDesktopAppInfo) application = defaultHandler(path);
    if (!application)
        return {0, QStringLiteral("no application is set to open “%1”; choose one in the desktop's settings")
                       .arg(QFileInfo(path).fileName())};
    g_autoptr(GFile) file = g_file_new_for_path(QFile::encodeName(path).constData());
    g_autofree char *uri = g_file_get_uri(file);
    return launch(application, {QString::fromUtf8(uri)});
}

LaunchOutcome LinuxWorkspace::openURL(const QUrl &url)
{
    if (url.isLocalFile())
        return openFile(url.toLocalFile());
    GAppInfo *handler = g_app_info_get_default_for_uri_scheme(url.scheme().toUtf8().constData());
    if (handler && !G_IS_DESKTOP_APP_INFO(handler)) {
        g_object_unref(handler);
        handler = nullptr;
    }
    if (!handler)
        return {0, QStringLiteral("no application is set to open “%1:” addresses; choose one in the desktop's settings")
                       .arg(url.scheme())};
    g_autoptr(GDesktopAppInfo) application = G_DESKTOP_APP_INFO(handler);
    return launch(application, {QString::fromUtf8(url.toEncoded())});
}

void LinuxWorkspace::callFileManager(const QString &method, const QStringList &paths, Completion completion)
{
    if (!m_bus.isConnected()) {
        completion(QStringLiteral("no D-Bus session bus to reach the file manager: %1").arg(m_bus.lastError().message()));
        return;
    }
    QStringList uris;
    for (const QString &path : paths)
        uris << QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded());
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), method);
    call << uris << QString();
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kFileManagerTimeoutMs), &m_pendingCalls);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [completion = std::move(completion)](QDBusPendingCallWatcher *finished) {
                         const QDBusPendingReply<> reply = *finished;
                         finished->deleteLater();
                         if (reply.isError())
                             completion(reply.error().message());
                         else
                             completion(std::nullopt);
                     });
}

void LinuxWorkspace::showFolder(const QString &path, Completion completion)
{
    callFileManager(QStringLiteral("ShowFolders"), {path}, std::move(completion));
}

void LinuxWorkspace::revealItems(const QStringList &paths, Completion completion)
{
    if (paths.isEmpty()) {
        completion(QStringLiteral("nothing to show"));
        return;
    }
    callFileManager(QStringLiteral("ShowItems"), paths,
                    [this, folder = QFileInfo(paths.first()).absolutePath(),
                     completion = std::move(completion)](std::optional<QString> error) {
                        if (!error)
                            return completion(std::nullopt);
                        const LaunchOutcome opened = openFile(folder);
                        completion(opened.ok() ? std::nullopt : std::optional(*error + QStringLiteral("; ") + opened.error));
                    });
}

std::optional<QString> LinuxWorkspace::moveToTrash(const QString &path)
{
    g_autoptr(GFile) file = g_file_new_for_path(QFile::encodeName(path).constData());
    g_autoptr(GError) error = nullptr;
    if (g_file_trash(file, nullptr, &error))
        return std::nullopt;
    return fromUtf8(error->message);
}

} // namespace tavrix::platform
