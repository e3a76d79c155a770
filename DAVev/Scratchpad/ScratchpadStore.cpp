#include "DAVev/Scratchpad/ScratchpadStore.h"

#include "DAVev/Core/AppPaths.h"
#include "DAVev/Core/DocumentSaver.h"
#include "DAVev/Core/SafeStore.h"
#include "DAVev/Scratchpad/ScratchpadDoc.h"
#include "Platform/Runtime/Scheduler.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace tavrix {

namespace {

// Something is there, but not a file this process can read.
bool presentButUnreadable(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return false;
    QFile file(path);
    return !info.isFile() || !file.open(QIODevice::ReadOnly);
}

} // namespace

ScratchpadStore::ScratchpadStore(platform::Scheduler &scheduler, platform::SerialQueue::Mode queueMode, QObject *parent)
    : QObject(parent)
    , m_scheduler(scheduler)
    , m_path(AppPaths::scratchpadFile())
    , m_saveState(QFileInfo(m_path).fileName())
    , m_saver(std::make_shared<DocumentSaver>(m_path, scheduler, m_saveState))
    , m_io(std::make_unique<platform::SerialQueue>(QStringLiteral("me.melnor.tavrix.scratchpad"), queueMode))
{
    m_saveState.setWriter([this] { saveNow(); }, [this] { flushNow(); });
    load();
    // Edits of the last 0.6 s before a quit are written too.
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &ScratchpadStore::flushNow);
}

ScratchpadStore::~ScratchpadStore()
{
    m_saveWork.cancel();
}

void ScratchpadStore::load()
{
    m_holdUntilEdited = presentButUnreadable(m_path);
    m_text = SafeStore::load(m_path, maxFileBytes, &ScratchpadDoc::decode).value_or(QString());
}

void ScratchpadStore::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_holdUntilEdited = false;
    emit textChanged(m_text);
    m_saveWork.cancel();
    m_saveWork = m_scheduler.after(saveDelay, [self = QPointer(this)] {
        if (self)
            self->saveNow();
    });
}

void ScratchpadStore::saveNow()
{
    m_saveWork.cancel();
    m_saveWork = {};
    if (m_holdUntilEdited)
        return;
    // A failed write keeps the note in memory; a retry, the next change, hide or quit writes again.
    // Encoded on the queue too: a note of megabytes takes a while to escape.
    m_io->async([saver = m_saver, text = m_text] { saver->write(ScratchpadDoc::encode(text)); });
}

void ScratchpadStore::savePending()
{
    if (m_saveWork.isValid() && !m_saveWork.isCancelled())
        saveNow();
}

void ScratchpadStore::flushNow()
{
    savePending();
    m_io->drain();
    if (m_saver->failing()) {
        saveNow();
        m_io->drain();
    }
    m_saver->settle();
}

} // namespace tavrix
