#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tavrix {

enum class HotkeyDiagnosticState { starting, waitingForPermission, active, recovering, stopped };

QString rawValue(HotkeyDiagnosticState state);

struct DiagnosticPermissionSnapshot {
    QString id;
    bool isGranted = false;
    bool operator==(const DiagnosticPermissionSnapshot &) const = default;
};

struct DiagnosticInteractionSnapshot {
    QString id;
    QString phase;
    QDateTime startedAt;
    int resourceCount = 0;
    bool operator==(const DiagnosticInteractionSnapshot &) const = default;
};

struct DiagnosticDisplaySnapshot {
    QString id; // "display-" + 1-based position
    int width = 0;
    int height = 0;
    double scale = 1;
    bool operator==(const DiagnosticDisplaySnapshot &) const = default;
};

struct DiagnosticSnapshot {
    QDateTime generatedAt;
    QString appVersion;
    QString appBuild;
    QString operatingSystem;
    QString architecture;
    QString locale;
    QString timeZone;
    double systemUptime = 0;
    HotkeyDiagnosticState hotkeyState = HotkeyDiagnosticState::starting;
    std::vector<DiagnosticPermissionSnapshot> permissions;
    std::vector<DiagnosticInteractionSnapshot> interactions;
    std::vector<DiagnosticDisplaySnapshot> displays;
    QStringList recentLogs;
    bool operator==(const DiagnosticSnapshot &) const = default;
};

// The in-memory record of what the system is doing, for the diagnostics page and its report:
// the hotkey engine's state, the live interactions and the last known permission states.
// Main thread only.
class DiagnosticsCenter : public QObject {
    Q_OBJECT
public:
    // Where a snapshot takes what the centre does not keep itself.
    struct Sources {
        std::function<QDateTime()> now;
        // The six permission tests, in their fixed order.
        std::function<std::vector<DiagnosticPermissionSnapshot>()> permissions;
        std::function<std::vector<DiagnosticDisplaySnapshot>()> displays;
        std::function<QString()> appVersion;
        std::function<QString()> appBuild;
        std::function<QString()> operatingSystem;
        std::function<QString()> architecture;
        std::function<QString()> locale;
        std::function<QString()> timeZone;
        std::function<double()> systemUptime;
        std::function<QStringList(int limit)> recentLogs;
    };

    // This machine: the clock, Qt's screens, the bundle's version, the log file. Permissions
    // are unknown (an empty list) until the application supplies its checks.
    static Sources systemSources();

    explicit DiagnosticsCenter(Sources sources = systemSources(), QObject *parent = nullptr);

    static DiagnosticsCenter &shared();

    // The application's permission checks (six results in the fixed order).
    void setPermissionSource(std::function<std::vector<DiagnosticPermissionSnapshot>()> source);

    std::uint64_t revision() const { return m_revision; }
    HotkeyDiagnosticState hotkeyState() const { return m_hotkeyState; }

    void setHotkeyState(HotkeyDiagnosticState state);
    void beginInteraction(const QString &id, const QString &phase);
    void updateInteraction(const QString &id, const std::optional<QString> &phase, int resources);
    void endInteraction(const QString &id, const QString &reason);

    DiagnosticSnapshot snapshot(bool refreshPermissions);
    static QString report(const DiagnosticSnapshot &snapshot);
    // A display's scale as the page and the report both show it ("1.5").
    static QString displayScale(double scale);
    QString report(bool refreshPermissions) { return report(snapshot(refreshPermissions)); }

signals:
    void revisionChanged(quint64 revision);

private:
    struct ActiveInteraction {
        QString phase;
        QDateTime startedAt;
        int resources = 0;
        std::uint64_t sequence = 0; // keeps begin order among equal start moments
    };

    void bump();

    Sources m_sources;
    std::uint64_t m_revision = 0;
    HotkeyDiagnosticState m_hotkeyState = HotkeyDiagnosticState::starting;
    std::map<QString, ActiveInteraction> m_activeInteractions;
    std::uint64_t m_nextSequence = 0;
    std::vector<DiagnosticPermissionSnapshot> m_permissionCache;
};

} // namespace tavrix
