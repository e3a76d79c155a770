#include "DAVev/Core/DiagnosticsCenter.h"

#include "DAVev/Core/AppInfo.h"
#include "DAVev/Core/CNumber.h"
#include "DAVev/Core/Log.h"
#include "Platform/Runtime/ProcessInfo.h"

#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QSysInfo>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

// Internet date and time in UTC, whole seconds: 2025-03-07T13:05:09Z.
QString iso8601(const QDateTime &time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

std::vector<DiagnosticDisplaySnapshot> qtScreens()
{
    std::vector<DiagnosticDisplaySnapshot> displays;
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return displays;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const QRectF frame = screens[i]->geometry();
        displays.push_back({QStringLiteral("display-%1").arg(i + 1), int(std::lround(frame.width())),
                            int(std::lround(frame.height())), screens[i]->devicePixelRatio()});
    }
    return displays;
}

} // namespace

QString rawValue(HotkeyDiagnosticState state)
{
    switch (state) {
    case HotkeyDiagnosticState::starting: return QStringLiteral("starting");
    case HotkeyDiagnosticState::waitingForPermission: return QStringLiteral("waitingForPermission");
    case HotkeyDiagnosticState::active: return QStringLiteral("active");
    case HotkeyDiagnosticState::recovering: return QStringLiteral("recovering");
    case HotkeyDiagnosticState::stopped: return QStringLiteral("stopped");
    }
    return {};
}

DiagnosticsCenter::Sources DiagnosticsCenter::systemSources()
{
    Sources sources;
    sources.now = [] { return QDateTime::currentDateTime(); };
    sources.permissions = [] { return std::vector<DiagnosticPermissionSnapshot>(); };
    sources.displays = qtScreens;
    sources.appVersion = [] { return AppInfo::version(); };
    sources.appBuild = [] { return AppInfo::build(); };
    sources.operatingSystem = &platform::ProcessInfo::operatingSystemVersionString;
    sources.architecture = [] { return QSysInfo::buildCpuArchitecture(); };
    sources.locale = [] { return QLocale::system().name(); };
    sources.timeZone = [] { return QString::fromUtf8(QTimeZone::systemTimeZoneId()); };
    sources.systemUptime = &platform::ProcessInfo::systemUptime;
    sources.recentLogs = &Log::diagnosticLines;
    return sources;
}

DiagnosticsCenter::DiagnosticsCenter(Sources sources, QObject *parent) : QObject(parent), m_sources(std::move(sources)) {}

DiagnosticsCenter &DiagnosticsCenter::shared()
{
    static DiagnosticsCenter center;
    return center;
}

void DiagnosticsCenter::setPermissionSource(std::function<std::vector<DiagnosticPermissionSnapshot>()> source)
{
    m_sources.permissions = std::move(source);
}

void DiagnosticsCenter::bump()
{
    ++m_revision; // wraps to 0 past the largest value
    emit revisionChanged(m_revision);
}

void DiagnosticsCenter::setHotkeyState(HotkeyDiagnosticState state)
{
    if (state == m_hotkeyState)
        return;
    m_hotkeyState = state;
    bump();
}

void DiagnosticsCenter::beginInteraction(const QString &id, const QString &phase)
{
    m_activeInteractions[id] = ActiveInteraction{phase, m_sources.now(), 0, m_nextSequence++};
    bump();
}

void DiagnosticsCenter::updateInteraction(const QString &id, const std::optional<QString> &phase, int resources)
{
    const auto found = m_activeInteractions.find(id);
    if (found == m_activeInteractions.end())
        return;
    if (phase)
        found->second.phase = *phase;
    found->second.resources = resources;
    bump();
}

void DiagnosticsCenter::endInteraction(const QString &id, const QString &reason)
{
    if (m_activeInteractions.erase(id) == 0)
        return;
    Log::event(QStringLiteral("lifecycle"), id + QStringLiteral(" ended: ") + reason);
    bump();
}

DiagnosticSnapshot DiagnosticsCenter::snapshot(bool refreshPermissions)
{
    if (refreshPermissions || m_permissionCache.empty())
        m_permissionCache = m_sources.permissions();

    std::vector<std::pair<std::uint64_t, DiagnosticInteractionSnapshot>> live;
    for (const auto &[id, interaction] : m_activeInteractions)
        live.push_back({interaction.sequence, {id, interaction.phase, interaction.startedAt, interaction.resources}});
    std::sort(live.begin(), live.end(), [](const auto &a, const auto &b) {
        return a.second.startedAt != b.second.startedAt ? a.second.startedAt < b.second.startedAt : a.first < b.first;
    });

    DiagnosticSnapshot snapshot;
    snapshot.generatedAt = m_sources.now();
    snapshot.appVersion = m_sources.appVersion();
    snapshot.appBuild = m_sources.appBuild();
    snapshot.operatingSystem = m_sources.operatingSystem();
    snapshot.architecture = m_sources.architecture();
    snapshot.locale = m_sources.locale();
    snapshot.timeZone = m_sources.timeZone();
    snapshot.systemUptime = m_sources.systemUptime();
    snapshot.hotkeyState = m_hotkeyState;
    snapshot.permissions = m_permissionCache;
    for (auto &entry : live)
        snapshot.interactions.push_back(std::move(entry.second));
    snapshot.displays = m_sources.displays();
    snapshot.recentLogs = m_sources.recentLogs(100);
    return snapshot;
}

QString DiagnosticsCenter::displayScale(double scale)
{
    return CNumber::fixed(scale, 1);
}

QString DiagnosticsCenter::report(const DiagnosticSnapshot &s)
{
    QStringList lines{
        QStringLiteral("Tavrix Diagnostics"),
        QStringLiteral("Generated: ") + iso8601(s.generatedAt),
        QStringLiteral("App: %1 (%2)").arg(s.appVersion, s.appBuild),
        QStringLiteral("Linux: ") + s.operatingSystem,
        QStringLiteral("Architecture: ") + s.architecture,
        QStringLiteral("Locale: ") + s.locale,
        QStringLiteral("Time zone: ") + s.timeZone,
        QStringLiteral("System uptime: %1s").arg(static_cast<qint64>(std::trunc(s.systemUptime))),
        QStringLiteral("Hotkeys: ") + rawValue(s.hotkeyState),
        QString(),
        QStringLiteral("Permissions"),
    };
    for (const auto &permission : s.permissions)
        lines << QStringLiteral("- %1: %2").arg(permission.id, permission.isGranted ? QStringLiteral("granted") : QStringLiteral("not granted"));
    if (s.permissions.empty())
        lines << QStringLiteral("- unavailable");
    lines << QString() << QStringLiteral("Displays");
    for (const auto &display : s.displays)
        lines << QStringLiteral("- %1: %2x%3 @ %4x")
                     .arg(display.id)
                     .arg(display.width)
                     .arg(display.height)
                     .arg(displayScale(display.scale));
    if (s.displays.empty())
        lines << QStringLiteral("- none");
    lines << QString() << QStringLiteral("Active interactions");
    for (const auto &interaction : s.interactions)
        lines << QStringLiteral("- %1: %2, resources=%3, started=%4")
                     .arg(interaction.id, interaction.phase)
                     .arg(interaction.resourceCount)
                     .arg(iso8601(interaction.startedAt));
    if (s.interactions.empty())
        lines << QStringLiteral("- none");
    lines << QString() << QStringLiteral("Recent redacted logs");
    lines << (s.recentLogs.isEmpty() ? QStringList{QStringLiteral("- none")} : s.recentLogs);
    lines << QString()
          << QStringLiteral("Privacy: account identifiers, clipboard contents, 2FA secrets, document contents, and raw paths are excluded.");
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace tavrix
