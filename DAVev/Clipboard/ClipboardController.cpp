#include "DAVev/Clipboard/ClipboardController.h"

#include "DAVev/Clipboard/ClipboardStore.h"
#include "DAVev/Clipboard/ClipboardWatcher.h"
#include "DAVev/Clipboard/Paster.h"
#include "DAVev/Core/Log.h"
#include "Platform/Application/ActiveApplicationWatcher.h"
#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/Runtime/Preferences.h"
#include "Platform/Runtime/Scheduler.h"

#include <QApplication>
#include <QImage>
#include <QPointer>

namespace tavrix {

ClipboardController::ClipboardController(int unpinnedLimit, Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_store(std::make_unique<ClipboardStore>(unpinnedLimit, false, m_services.scheduler, m_services.queueMode))
    , m_watcher(std::make_unique<ClipboardWatcher>(m_services.pasteboard, *m_store, m_services.scheduler))
    , m_monitoring(m_services.defaults.boolOr(monitoringKey, true))
{
    if (!m_services.ownWindowActive)
        m_services.ownWindowActive = [] { return QApplication::activeWindow() != nullptr; };
    // Qt hands a clipboard it owns to the desktop's clipboard manager at exit, which would
    // keep a secret there for good.
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &ClipboardController::clearEphemeralIfUnchanged);
}

ClipboardController::~ClipboardController() = default;

void ClipboardController::start()
{
    if (m_monitoring)
        m_watcher->start();
}

void ClipboardController::setMonitoringEnabled(bool on)
{
    if (on == m_monitoring)
        return;
    m_monitoring = on;
    emit monitoringChanged(on);
    m_services.defaults.set(monitoringKey, on);
    if (on)
        m_watcher->start();
    else
        m_watcher->stop();
}

void ClipboardController::markOwnWrite()
{
    m_watcher->setLastChangeCount(m_services.pasteboard.changeCount());
}

bool ClipboardController::writeBack(const ClipboardItem &item)
{
    platform::Pasteboard::Offer offer;
    if (item.kind == ClipboardKind::text) {
        offer.text = m_store->text(item);
        if (!offer.text)
            return false;
    } else {
        offer.png = m_store->imageBytes(item);
        if (!offer.png || QImage::fromData(*offer.png, "PNG").isNull())
            return false;
    }
    m_services.pasteboard.write(offer);
    markOwnWrite();
    return true;
}

bool ClipboardController::choose(const ClipboardItem &item, bool paste)
{
    if (!writeBack(item))
        return false;
    m_store->promote(item.id);
    if (paste) {
        m_services.scheduler.after(pasteDelay, [self = QPointer(this)] {
            if (self)
                self->pasteIntoOtherApplication();
        });
    }
    return true;
}

// Ctrl+V typed into one of our own windows would paste there: wait until the user's
// application is in front again.
void ClipboardController::pasteIntoOtherApplication()
{
    disconnect(m_pasteWait);
    m_pasteWaitTimeout.cancel();
    if (!m_services.ownWindowActive()) {
        Paster::paste(m_services.keystrokes);
        return;
    }
    m_pasteWait = connect(&m_services.activeApplications, &platform::ActiveApplicationWatcher::activated, this,
                          [this](const platform::ActiveApplication &application) {
                              if (application.pid == QCoreApplication::applicationPid())
                                  return;
                              disconnect(m_pasteWait);
                              m_pasteWaitTimeout.cancel();
                              Paster::paste(m_services.keystrokes);
                          });
    m_pasteWaitTimeout = m_services.scheduler.after(pasteFocusWait, [self = QPointer(this)] {
        if (!self)
            return;
        disconnect(self->m_pasteWait);
        Log::event(QStringLiteral("clip"), QStringLiteral("paste skipped: no other application came to the front"));
    });
}

void ClipboardController::copyEphemeral(const QString &text, double lifetime)
{
    if (m_ephemeral)
        m_ephemeral->timer.cancel();
    m_services.pasteboard.write({text, {{ClipboardWatcher::passwordManagerHint, "secret"}, {concealedType, {}}}, std::nullopt});
    markOwnWrite();
    const platform::TimerHandle timer = m_services.scheduler.after(lifetime, [self = QPointer(this)] {
        if (self)
            self->clearEphemeralIfUnchanged();
    });
    m_ephemeral = Ephemeral{timer, m_services.pasteboard.changeCount(), text};
}

// Never removes what somebody copied after the secret, even the same text.
void ClipboardController::clearEphemeralIfUnchanged()
{
    if (!m_ephemeral)
        return;
    const Ephemeral ephemeral = *std::exchange(m_ephemeral, std::nullopt);
    ephemeral.timer.cancel();
    if (m_services.pasteboard.changeCount() != ephemeral.changeCount)
        return;
    m_services.pasteboard.read({platform::Pasteboard::Selection::clipboard, {platform::Pasteboard::plainText}}, this,
                               [this, ephemeral](const platform::Pasteboard::Reading &reading) {
                                   if (m_services.pasteboard.changeCount() != ephemeral.changeCount
                                       || reading.contents.text() != ephemeral.text)
                                       return;
                                   m_services.pasteboard.clear();
                                   markOwnWrite();
                               });
}

} // namespace tavrix
