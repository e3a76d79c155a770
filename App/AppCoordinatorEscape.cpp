#include "App/AppCoordinator.h"

#include "DAVev/Authenticator/AuthenticatorPanelController.h"
#include "DAVev/Hotkey/HotkeyEngine.h"
#include "DAVev/Launcher/PanelController.h"
#include "DAVev/Permissions/PermissionGatePanelController.h"
#include "DAVev/Screenshot/CaptureSession.h"
#include "DAVev/Screenshot/LongCaptureSession.h"
#include "DAVev/Screenshot/Recording/RecordSession.h"

#include <QApplication>
#include <QKeyEvent>
#include <QThread>

namespace tavrix {

bool AppCoordinator::handleEscape()
{
    Q_ASSERT(QThread::currentThread() == QApplication::instance()->thread());
    if (m_capture && m_capture->handleEscape())
        return true;
    if (m_longCapture && m_longCapture->handleEscape())
        return true;
    if (m_record && m_record->handleEscape())
        return true;
    if (m_authenticatorPanel && m_authenticatorPanel->handleEscape())
        return true;
    if (m_panel && m_panel->handleEscape())
        return true;
    passEscapeOn();
    return false;
}

// The session took Escape before anyone could answer; a key nobody here wanted goes on to the
// widget of ours that has the focus (a dialog in front of the launcher, say).
void AppCoordinator::passEscapeOn()
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(focus, &press);
    QApplication::sendEvent(focus, &release);
}

void AppCoordinator::armEscape()
{
    // Over a capture, the gate is the window in front and takes its own Escape.
    const bool live = (captureOwnsTheScreen() && !m_permissionGate->isShown()) || (m_panel && m_panel->handlesEscape())
                      || (m_authenticatorPanel && m_authenticatorPanel->interaction().isActive());
    if (live == m_escapeArmed)
        return;
    m_escapeArmed = live;
    m_hotkeys->setEscapeArmed(live);
}

} // namespace tavrix
