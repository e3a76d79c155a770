#include "DAVev/Screenshot/Recording/DirectSaveTakeEditor.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Core/Log.h"
#include "DAVev/Screenshot/CaptureFile.h"

#include <QFileInfo>

namespace tavrix {

namespace {

const QString standInCategory = QStringLiteral("record");
const QString standInWarning = QStringLiteral("exclamationmark.triangle.fill");

} // namespace

DirectSaveTakeEditor::DirectSaveTakeEditor(TakeHandOver handOver, platform::Scheduler &scheduler, Toast toast,
                                           platform::SerialQueue::Mode queueMode)
    : m_handOver(std::move(handOver)), m_toast(std::move(toast)),
      m_queue(QStringLiteral("me.melnor.tavrix.takesave"), scheduler, queueMode)
{
}

void DirectSaveTakeEditor::present()
{
    Log::event(standInCategory, QStringLiteral("editor opened (finalizing)"));
}

void DirectSaveTakeEditor::attach(const QString &sourcePath)
{
    if (*m_done)
        return;
    Log::event(standInCategory, QStringLiteral("editor source attached ") + QFileInfo(sourcePath).fileName());
    const QFileInfo destination(m_handOver.destination);
    // The outcome speaks only while this editor lives; the session may have let it go.
    const std::weak_ptr<bool> alive = m_done;
    m_queue.async<CaptureFile::Result>(
        [sourcePath, folder = destination.absolutePath(), name = destination.fileName()] {
            return CaptureFile::placeNew(sourcePath, folder, name);
        },
        [this, alive](CaptureFile::Result result) {
            if (alive.expired() || *m_done)
                return;
            if (const auto *failed = std::get_if<CaptureFile::Failed>(&result)) {
                Log::error(standInCategory, QStringLiteral("save failed: ") + failed->reason);
                fail(QStringLiteral("record.save.failed"));
                return;
            }
            *m_done = true;
            if (m_handOver.onSaved)
                m_handOver.onSaved(std::get<CaptureFile::Written>(result).path);
        });
}

void DirectSaveTakeEditor::markFailed()
{
    if (!*m_done)
        fail(QStringLiteral("record.finalize.failed"));
}

void DirectSaveTakeEditor::fail(const QString &textKey)
{
    *m_done = true;
    if (m_toast)
        m_toast(L(textKey), standInWarning);
    if (m_handOver.onDiscard)
        m_handOver.onDiscard();
}

} // namespace tavrix
