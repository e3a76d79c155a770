#pragma once

#include "DAVev/Screenshot/CaptureSpace.h"
#include "DAVev/Screenshot/Recording/RecordControlBar.h"
#include "DAVev/Screenshot/Recording/RecordOutlineView.h"
#include "DAVev/Screenshot/Recording/RecordStartBar.h"
#include "DAVev/UI/ToastView.h"
#include "Platform/Desktop/OverrideRedirectWindow.h"
#include "Platform/Desktop/Screens.h"
#include "Platform/Runtime/TimerHandle.h"

#include <QObject>
#include <QPointer>
#include <QRectF>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tavrix {

namespace platform {
class Scheduler;
}


// The recording session's own windows besides the selection overlay: the start bar while a
// take is set up, the outline around the recorded region and the control bar while it runs.
// All of them sit above the capture overlay, never take the keyboard, and are kept out of the
// picture by where they sit. Regions are in global y-up points. Main thread only.
class RecordingWindows : public QObject {
    Q_OBJECT
public:
    struct Services {
        platform::Scheduler &scheduler;
        const platform::Screens &screens;
    };

    explicit RecordingWindows(Services services, QObject *parent = nullptr);
    ~RecordingWindows() override;

    // Nothing while it is shown. Placed next to `region` when there is a screen and the region
    // is not the zero rectangle.
    void showStartBar(const RecordStartBar::State &state, RecordStartBar::Callbacks callbacks, const QRectF &region,
                      const std::optional<platform::Screens::Screen> &screen);
    // A new state for the shown bar. Assigning separate tracks, or switching the camera or the
    // click effects on, re-fits it on the next turn; so does any growth of what it shows.
    void setStartBarState(const RecordStartBar::State &state);
    // The selection changed: follows it unless it is the zero rectangle.
    void moveStartBar(const QRectF &region);
    void resizeStartBarToFit();
    // When the countdown begins: the start bar alone goes, and its notice with it.
    void removeStartBar();
    // A line that stays beside the shown start bar, on its side away from the selection where
    // there is room, until it is removed or the bar goes; a second one replaces the first.
    void showStartNotice(const QString &text, const QString &systemImage);
    void removeStartNotice();

    void showOutline(const QRectF &region, const platform::Screens::Screen &screen);
    // Nothing while the notch hosts this take's controls.
    void showControlBar(const QRectF &region, const platform::Screens::Screen &screen, const RecordControlBar::State &state,
                        RecordControlBar::Callbacks callbacks);
    void setControlBarState(const RecordControlBar::State &state);

    void setNotchControlsThisRecording(bool notchControls) { m_notchControls = notchControls; }
    // The notch window's number, when there is one.
    std::function<std::optional<std::uint32_t>()> notchWindowNumber;

    // The control bar's window, the outline's, and the notch's while it hosts the controls.
    std::vector<std::uint32_t> recordingExclusionWindowIDs() const;

    // The windows' halves of ending the selection and the recording.
    void teardownSelection();
    void teardownRecordingUI();

    platform::OverrideRedirectWindow *startBarWindow() const { return m_startWindow; }
    RecordStartBar *startBar() const { return m_startBar; }
    platform::OverrideRedirectWindow *startNoticeWindow() const { return m_noticeWindow; }
    ToastView *startNotice() const { return m_notice; }
    platform::OverrideRedirectWindow *outlineWindow() const { return m_outlineWindow; }
    RecordOutlineView *outlineView() const { return m_outlineView; }
    platform::OverrideRedirectWindow *controlBarWindow() const { return m_controlWindow; }
    RecordControlBar *controlBar() const { return m_controlBar; }

    // "start bar size=420x44 origin=510,300 visible=true": whole numbers toward zero.
    static QString startBarLine(const QSizeF &size, const QPointF &origin, bool visible);

private:
    CaptureSpace space() const;
    static platform::OverrideRedirectWindow *barWindow();
    void placeStartBar();
    void placeStartNotice();
    void fitControlBar();
    void scheduleStartBarFit();
    void follow(platform::OverrideRedirectWindow &window, QWidget &view);
    static void dispose(QPointer<platform::OverrideRedirectWindow> &window);

    Services m_services;
    QPointer<platform::OverrideRedirectWindow> m_startWindow;
    QPointer<RecordStartBar> m_startBar;
    QRectF m_pendingRegion;
    std::optional<platform::Screens::Screen> m_startScreen;
    platform::TimerHandle m_startBarFit;
    QPointer<platform::OverrideRedirectWindow> m_noticeWindow;
    QPointer<ToastView> m_notice;

    QPointer<platform::OverrideRedirectWindow> m_outlineWindow;
    QPointer<RecordOutlineView> m_outlineView;

    QPointer<platform::OverrideRedirectWindow> m_controlWindow;
    QPointer<RecordControlBar> m_controlBar;
    QRectF m_recordedRegion;
    std::optional<platform::Screens::Screen> m_recordedScreen;
    bool m_saidOverRegion = false;

    bool m_notchControls = false;
};

} // namespace tavrix
