#pragma once

#include "DAVev/Core/DiagnosticsCenter.h"
#include "DAVev/Help/DiagnosticsExport.h"
#include "Platform/Runtime/TimerHandle.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

// The diagnostics page: one snapshot of the diagnostics centre (system, hotkeys, permissions,
// live interactions, recent log lines), refreshed live while the page is on screen, and the
// export of the centre's report. Permissions are probed only when the page appears, on
// Refresh and for an export.
class DiagnosticsSettingsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int shownLogLines = 20;

    DiagnosticsSettingsView(DiagnosticsCenter &center, platform::Scheduler &scheduler, DiagnosticsExport::Chooser chooser,
                            QWidget *parent = nullptr);
    ~DiagnosticsSettingsView() override;

    const std::optional<DiagnosticSnapshot> &snapshot() const { return m_snapshot; }
    const std::optional<DiagnosticsExport::Result> &exportResult() const { return m_exportResult; }
    // Whether the page follows the centre's changes now.
    bool isFollowing() const { return bool(m_subscription); }

    void refresh(bool refreshPermissions);
    void exportReport();

    // "1512×982 @ 2.0× · 1920×1080 @ 1.0×", or the localised "none".
    static QString displaysText(const std::vector<DiagnosticDisplaySnapshot> &displays);
    static QColor hotkeyColour(HotkeyDiagnosticState state);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void follow();
    void stopFollowing();
    void rebuildContent();
    void showBanner();
    void addSystem(QVBoxLayout &section, const DiagnosticSnapshot &snapshot);
    void addHotkeys(QVBoxLayout &section, const DiagnosticSnapshot &snapshot);
    void addPermissions(QVBoxLayout &section, const DiagnosticSnapshot &snapshot);
    void addInteractions(QVBoxLayout &section, const DiagnosticSnapshot &snapshot);
    void addLogs(QVBoxLayout &section, const DiagnosticSnapshot &snapshot);

    DiagnosticsCenter &m_center;
    platform::Scheduler &m_scheduler;
    DiagnosticsExport::Chooser m_chooser;
    std::optional<DiagnosticSnapshot> m_snapshot;
    std::optional<DiagnosticsExport::Result> m_exportResult;
    QMetaObject::Connection m_subscription;
    platform::TimerHandle m_pendingRefresh;
    QHBoxLayout *m_toolbar;
    QPointer<QWidget> m_banner;
    QVBoxLayout *m_content;
};

} // namespace tavrix
