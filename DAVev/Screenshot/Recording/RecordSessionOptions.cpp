#include "DAVev/Screenshot/Recording/RecordSession.h"

#include "DAVev/Core/Log.h"
#include "DAVev/Core/PermissionUI.h"
#include "DAVev/Screenshot/OverlayWindow.h"
#include "DAVev/Screenshot/Recording/RecordSessionCommon.h"
#include "Platform/Desktop/OverrideRedirectWindow.h"
#include "Platform/Permissions/SystemPermissions.h"
#include "Platform/Runtime/Preferences.h"

namespace tavrix {

using namespace recordsession;

void RecordSession::setSystemAudio(bool on)
{
    m_systemAudio = on;
    soundSourcesChanged(on);
    publish();
    previewSourceChanged();
}

void RecordSession::setMicAudio(bool on)
{
    const bool before = std::exchange(m_micAudio, on);
    soundSourcesChanged(on);
    publish();
    micToggled(before);
}

// A source switched on asks the server again; with both off the picture alone is recorded.
void RecordSession::soundSourcesChanged(bool switchedOn)
{
    if (switchedOn && startBarShown())
        checkSoundServer();
    if (!m_systemAudio && !m_micAudio)
        m_windows.removeStartNotice();
}

void RecordSession::setCamera(bool on)
{
    const bool before = std::exchange(m_camera, on);
    publish();
    cameraToggled(before);
}

void RecordSession::setClickEffects(bool on)
{
    m_clickEffects = on;
    publish();
    m_services.preferences.set(sessionClickFxKey, on);
}

void RecordSession::setSeparateAudioTracks(bool on)
{
    m_separateAudioTracks = on;
    publish();
    m_services.preferences.set(sessionSeparateAudioKey, on);
}

void RecordSession::setFps(int fps)
{
    m_fps = fps;
    publish();
}

void RecordSession::setFileType(platform::MediaFileType type)
{
    m_fileType = type;
    publish();
}

void RecordSession::setCountdownSeconds(int seconds)
{
    m_countdownSeconds = seconds;
    publish();
    m_services.preferences.set(sessionCountdownKey, qint64(seconds));
}

void RecordSession::cycleCountdown()
{
    const qsizetype at = countdownOptions.indexOf(m_countdownSeconds);
    setCountdownSeconds(at < 0 ? sessionCountdownDefault : countdownOptions[(at + 1) % countdownOptions.size()]);
}

void RecordSession::previewSourceChanged()
{
    if (!startBarShown())
        return;
    if (m_systemAudio) {
        startSystemMeter();
    } else {
        m_previewMeter.stopSystem();
        m_systemLevel = 0;
    }
    if (m_micAudio) {
        m_previewMeter.startMic();
    } else {
        m_previewMeter.stopMic();
        m_micLevel = 0;
    }
    publish();
}

void RecordSession::startSystemMeter()
{
    if (!m_systemAudio || !startBarShown() || !isActive())
        return;
    std::optional<platform::Screens::Screen> screen = m_screen ? m_screen : m_services.screens.mainScreen();
    if (!screen && !m_services.screens.screens().isEmpty())
        screen = m_services.screens.screens().front();
    if (!screen)
        return;
    if (const auto display = resolveDisplay(*screen, {}))
        m_previewMeter.startSystem(*display);
    else
        Log::error(sessionCategory, QStringLiteral("preview system start: ") + describe(ScreenCaptureError::noDisplay));
}

void RecordSession::micToggled(bool before)
{
    if (!m_micAudio || before || !startBarShown()) {
        previewSourceChanged();
        return;
    }
    const std::uint64_t token = m_token;
    platform::SystemPermissions &permissions = m_services.systemPermissions;
    m_permissionQueue.async<platform::AuthorizationStatus>(
        [&permissions] { return permissions.microphoneStatus(); },
        [self = QPointer(this), token](platform::AuthorizationStatus status) {
            // Switched off again, or the flow ended, while the server answered.
            if (self && self->m_lifecycle.isCurrent(token) && self->m_micAudio && self->startBarShown())
                self->micStatusArrived(status);
        });
}

void RecordSession::micStatusArrived(platform::AuthorizationStatus status)
{
    using Status = platform::AuthorizationStatus;
    switch (status) {
    case Status::authorized:
        previewSourceChanged();
        return;
    case Status::notDetermined:
        requestMicAtToggle();
        return;
    case Status::denied:
    case Status::restricted:
        setMicAudio(false);
        refused(AppPermission::microphone);
        return;
    }
}

void RecordSession::requestMicAtToggle()
{
    if (!isActive()) {
        setMicAudio(false);
        return;
    }
    const std::uint64_t token = m_token;
    m_services.permissionUI.beginPrompt();
    stepAside(true);
    platform::Scheduler &scheduler = m_services.scheduler;
    m_services.systemPermissions.requestMicrophoneAccess([self = QPointer(this), token, &scheduler](bool granted) {
        scheduler.post([self, token, granted] {
            if (!self)
                return;
            self->m_services.permissionUI.endPrompt();
            if (!self->m_lifecycle.isCurrent(token))
                return;
            self->stepAside(false);
            if (granted)
                self->previewSourceChanged();
            else
                self->setMicAudio(false);
        });
    });
}

void RecordSession::cameraToggled(bool before)
{
    using Status = platform::AuthorizationStatus;
    if (!m_camera) {
        if (m_services.cameraBubble)
            m_services.cameraBubble->hide();
        return;
    }
    if (before || !startBarShown())
        return;
    const Status status = m_services.systemPermissions.cameraStatus();
    if (status == Status::denied || status == Status::restricted) {
        setCamera(false);
        refused(AppPermission::camera);
        return;
    }
    if (m_services.cameraBubble)
        m_services.cameraBubble->show(m_pendingRegion);
}

void RecordSession::refused(AppPermission permission)
{
    if (m_services.showPermissionGate)
        m_services.showPermissionGate(permission);
}

void RecordSession::permissionGateShown(bool shown)
{
    stepAside(shown);
}

void RecordSession::stepAside(bool aside)
{
    if (aside) {
        if (m_asideDepth++ > 0 || !m_overlay)
            return;
        m_overlay->stepAside();
        if (platform::OverrideRedirectWindow *bar = m_windows.startBarWindow())
            bar->lower();
        Log::event(sessionCategory, QStringLiteral("selection stepped aside for a permission window"));
        return;
    }
    if (m_asideDepth == 0 || --m_asideDepth > 0 || !m_overlay)
        return;
    platform::OverrideRedirectWindow::restack();
    if (!m_overlay->present())
        Log::error(sessionCategory, QStringLiteral("keyboard grab failed — Escape comes through the session's keyboard"));
    Log::event(sessionCategory, QStringLiteral("selection back on top"));
}

} // namespace tavrix
