#pragma once

#include "Platform/Permissions/SystemPermissions.h"

#include <QByteArray>
#include <QString>

namespace tavrix::platform {

// The permissions as Linux grants them. There is no per-application consent: a capability is
// there when the session offers it.
// - accessibility: an X11 session whose server has XInput2 and XTest (never under Wayland);
// - screen recording: an X11 display we can reach (stills use MIT-SHM where the server has it);
// - microphone: PulseAudio (or PipeWire's PulseAudio service) has an input that is not the
//   monitor of an output;
// - camera: a V4L2 video capture device we may open (EACCES means "denied");
// - location: the GeoClue2 service is on the system bus.
class LinuxSystemPermissions final : public SystemPermissions {
public:
    // `deviceFolder` holds the video device nodes (tests point it elsewhere).
    explicit LinuxSystemPermissions(QString deviceFolder = QStringLiteral("/dev"));

    AuthorizationStatus locationStatus() override;
    AuthorizationStatus microphoneStatus() override;
    AuthorizationStatus cameraStatus() override;
    // Linux asks no one: the answer is whether a microphone is there.
    void requestMicrophoneAccess(std::function<void(bool granted)> answer) override;
    bool isAccessibilityTrusted() override;
    bool canCaptureScreen() override;

    static bool isWaylandSession();

private:
    QString m_deviceFolder;
    QByteArray m_checkedDisplay;
    bool m_displayReachable = false;
};

} // namespace tavrix::platform
