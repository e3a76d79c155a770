#include "DAVev/Routing/Launcher.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Core/Log.h"
#include "Platform/Files/Places.h"

#include <QDir>
#include <QFileInfo>

#include <pwd.h>

namespace tavrix {

namespace {

const QString kCategory = QStringLiteral("launch");

QString standardized(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString homeOf(const QString &user)
{
    if (user.isEmpty())
        return platform::Places::home();
    const passwd *entry = ::getpwnam(QFile::encodeName(user).constData());
    return entry ? QFile::decodeName(entry->pw_dir) : QString();
}

} // namespace

Launcher::Launcher(platform::Workspace &workspace) : m_workspace(workspace) {}

QString Launcher::expandTilde(const QString &path)
{
    if (!path.startsWith(QLatin1Char('~')))
        return path;
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    const QString user = path.mid(1, slash < 0 ? -1 : slash - 1);
    const QString home = homeOf(user);
    if (home.isEmpty())
        return path; // an unknown user: the path stays as written
    return slash < 0 ? home : home + path.mid(slash);
}

QString Launcher::lastPathComponent(const QString &path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    if (trimmed == QLatin1String("/"))
        return trimmed;
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

QString Launcher::folderTarget(const QString &path)
{
    QString resolved = QFileInfo(path).canonicalFilePath();
    if (resolved.isEmpty())
        resolved = path;
    if (resolved.size() > 1 && resolved.endsWith(QLatin1Char('/')))
        resolved.chop(1);
    return resolved;
}

std::optional<QUrl> Launcher::normalizedURL(const QString &text)
{
    QString candidate = text.trimmed();
    if (!candidate.contains(QLatin1String("://")))
        candidate.prepend(QLatin1String("https://"));
    const QUrl url(candidate, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

bool Launcher::matches(const platform::RunningApplication &application,
                       const std::optional<platform::ApplicationInfo> &entry, const QString &entryPath)
{
    if (!application.desktopFile.isEmpty() && standardized(application.desktopFile) == standardized(entryPath))
        return true;
    if (!entry)
        return false;
    if (!entry->desktopId.isEmpty() && application.desktopId == entry->desktopId)
        return true;
    // An application that does not say which entry started it is known by its window class:
    // the one the entry declares, else the entry's own name (window classes differ in case).
    if (!entry->startupWmClass.isEmpty())
        return application.wmClass == entry->startupWmClass;
    return !application.wmClass.isEmpty() && application.wmClass.compare(entry->desktopId, Qt::CaseInsensitive) == 0;
}

std::optional<platform::RunningApplication> Launcher::runningMatch(const std::optional<platform::ApplicationInfo> &entry,
                                                                   const QString &entryPath)
{
    for (const auto &application : m_workspace.runningApplications()) {
        if (matches(application, entry, entryPath))
            return application;
    }
    return std::nullopt;
}

void Launcher::toggleApp(const QString &path)
{
    const QString expanded = expandTilde(path);
    const QString name = lastPathComponent(expanded);
    if (!QFileInfo::exists(expanded)) {
        Log::error(kCategory, QStringLiteral("app does not exist: ") + name);
        reportMissing(name);
        return;
    }
    const auto running = runningMatch(m_workspace.applicationInfo(expanded), expanded);
    if (running && running->isActive) {
        m_workspace.hide(*running);
        Log::event(kCategory, QStringLiteral("hide ") + name);
        return;
    }
    if (running) {
        m_workspace.activate(*running);
        Log::event(kCategory, QStringLiteral("reopen ") + name);
        return;
    }
    Log::event(kCategory, QStringLiteral("launch ") + name);
    const platform::LaunchOutcome outcome = m_workspace.launchApplication(expanded);
    if (!outcome.ok()) {
        Log::error(kCategory, QStringLiteral("launch %1: %2").arg(name, outcome.error));
        reportUnopened(name);
    }
}

void Launcher::toggleFile(const QString &path)
{
    const QString expanded = expandTilde(path);
    const QString name = lastPathComponent(expanded);
    if (!QFileInfo::exists(expanded)) {
        Log::error(kCategory, QStringLiteral("file does not exist: ") + name);
        reportMissing(name);
        return;
    }
    const auto handler = m_workspace.defaultApplication(expanded);
    const auto running = handler ? runningMatch(handler, handler->path) : std::nullopt;
    if (running && running->isActive) {
        m_workspace.hide(*running);
        Log::event(kCategory, QStringLiteral("hide file ") + name);
        return;
    }
    openOrLog(expanded, QStringLiteral("open file ") + name);
}

void Launcher::toggleFinder(const QString &path)
{
    const QString expanded = expandTilde(path);
    const QString name = lastPathComponent(expanded);
    const QFileInfo info(expanded);
    if (!info.exists()) {
        Log::error(kCategory, QStringLiteral("folder does not exist: ") + name);
        reportMissing(name);
        return;
    }
    if (!info.isDir()) {
        openOrLog(expanded, QStringLiteral("open file ") + name);
        return;
    }
    // A file manager can open a window on the folder; closing the windows that show it has
    // no common interface on Linux, so the toggle always opens.
    const QString target = folderTarget(expanded);
    m_workspace.showFolder(target, [this, expanded, name, target](std::optional<QString> error) {
        if (!error) {
            Log::event(kCategory, QStringLiteral("finder opened ") + lastPathComponent(target));
            return;
        }
        Log::error(kCategory, QStringLiteral("finder toggle failed: ") + *error);
        openOrLog(expanded, QStringLiteral("open folder (fallback) ") + name);
    });
}

bool Launcher::openURL(const QString &text)
{
    const auto url = normalizedURL(text);
    if (!url) {
        Log::error(kCategory, QStringLiteral("invalid URL"));
        return false;
    }
    const platform::LaunchOutcome outcome = m_workspace.openURL(*url);
    if (!outcome.ok())
        Log::error(kCategory, QStringLiteral("open URL failed: ") + outcome.error);
    return outcome.ok();
}

Launcher::WebOpen Launcher::openWebURL(const QString &text)
{
    const std::optional<QUrl> url = normalizedURL(text);
    // "javascript:…" gets "https://" in front and no longer parses: its own scheme names it.
    const QString scheme = (url ? url->scheme() : QUrl(text.trimmed()).scheme()).toLower();
    if (!scheme.isEmpty() && scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        Log::error(kCategory, QStringLiteral("not a web address: ") + scheme);
        return WebOpen::notWeb;
    }
    return openURL(text) ? WebOpen::opened : WebOpen::failed;
}

bool Launcher::open(const QString &path)
{
    const QString expanded = expandTilde(path);
    if (!QFileInfo::exists(expanded)) {
        Log::error(kCategory, QStringLiteral("path does not exist: ") + lastPathComponent(expanded));
        return false;
    }
    const platform::LaunchOutcome outcome = m_workspace.openFile(expanded);
    if (!outcome.ok())
        Log::error(kCategory, QStringLiteral("open %1: %2").arg(lastPathComponent(expanded), outcome.error));
    return outcome.ok();
}

void Launcher::openApplication(const QString &desktopFile)
{
    if (const auto running = runningMatch(m_workspace.applicationInfo(desktopFile), desktopFile))
        m_workspace.activate(*running);
    else
        m_workspace.launchApplication(desktopFile);
}

void Launcher::showFolder(const QString &path, std::function<void()> failed)
{
    m_workspace.showFolder(path, [this, path, failed = std::move(failed)](std::optional<QString> error) {
        if (!error)
            return;
        const platform::LaunchOutcome opened = m_workspace.openFile(path);
        if (opened.ok())
            return;
        Log::error(kCategory, QStringLiteral("could not show %1: %2; %3").arg(path, *error, opened.error));
        if (failed)
            failed();
    });
}

void Launcher::openOrLog(const QString &path, const QString &successLine)
{
    if (open(path))
        Log::event(kCategory, successLine);
    else
        reportUnopened(lastPathComponent(path));
}

void Launcher::reportMissing(const QString &name)
{
    if (onFailure)
        onFailure(L(QStringLiteral("launch.missing"), name));
}

void Launcher::reportUnopened(const QString &name)
{
    if (onFailure)
        onFailure(L(QStringLiteral("launch.openFailed"), name));
}

} // namespace tavrix
