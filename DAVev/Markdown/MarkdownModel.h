#pragma once

#include "DAVev/Markdown/MDDocStats.h"
#include "DAVev/Markdown/MarkdownFileMonitor.h"
#include "DAVev/Markdown/MarkdownSourceSnapshot.h"
#include "DAVev/Markdown/MarkdownTextFile.h"
#include "Platform/Files/SaveState.h"
#include "Platform/Runtime/SerialQueue.h"
#include "Platform/Runtime/TimerHandle.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tavrix {

namespace platform {
class FolderWatcher;
class Preferences;
class Scheduler;
} // namespace platform

// The one Markdown document of the editor: its text, the copy the preview renders with its
// statistics, its file and whether it has unsaved edits. A change of the text marks it dirty at
// once, reaches the preview 250 ms after the last change and is autosaved 1,200 ms after it.
// The model reads and writes the file itself and notices when another program changes it; it
// never writes over a version it has not seen without being told to keep its own.
//
// Every assignment of a published value is announced by its signal, equal values included,
// followed by `changed()`. Main thread only.
class MarkdownModel : public QObject {
    Q_OBJECT
public:
    using ExternalFileSnapshot = MarkdownTextFile::Contents;

    static constexpr double renderDelay = 0.25;
    static constexpr double autosaveDelay = 1.2;
    static constexpr double externalChangeDelay = 0.18;
    static const QString lastFileKey; // "tv.md.lastFile"

    MarkdownModel(platform::Scheduler &scheduler, platform::Preferences &defaults,
                  std::unique_ptr<platform::FolderWatcher> folderWatcher,
                  platform::SerialQueue::Mode readMode = platform::SerialQueue::Mode::threaded, QObject *parent = nullptr);
    ~MarkdownModel() override;

    const QString &text() const { return m_text; }
    // What the source pane writes: marks the document dirty at once, even with the text it
    // already has.
    void setText(const QString &text);

    // Published; only the model assigns them.
    const QString &renderText() const { return m_renderText; }
    const MDDocStats &docStats() const { return m_docStats; }
    const QString &currentFile() const { return m_currentFile; } // empty: untitled
    bool isDirty() const { return m_isDirty; }
    const MarkdownSourceSnapshot &sourceSnapshot() const { return m_sourceSnapshot; }
    // A file is being read to take the document's place.
    bool isOpening() const { return m_isOpening; }

    // The file name or the localised "md.untitled", after "• " when there are unsaved edits.
    QString windowTitle() const;
    // The folder of the document, against which the preview resolves relative links.
    std::optional<QString> previewBaseDir() const;

    // How the next write encodes the file.
    const MarkdownTextFile::Form &fileForm() const { return m_fileForm; }
    bool decodedViaFallback() const { return m_decodedViaFallback; }

    // Each autosave's failure and each write's success: the state fails once, until a write
    // succeeds; a retry autosaves again. At quit the editor's own step saves or asks.
    platform::SaveState &autosaveState() { return m_autosaveState; }
    // Told when a change on disk meets unsaved edits, and by each save while that lasts.
    void setOnExternalChangeConflict(std::function<void()> callback) { m_onExternalChangeConflict = std::move(callback); }
    // Told once when the file on disk changed to a version the editor does not hold, which is
    // then left unread; autosave leaves it, a save the user asks for writes over it.
    void setOnExternalChangeRefused(std::function<void(MarkdownTextFile::Refusal)> callback)
    {
        m_onExternalChangeRefused = std::move(callback);
    }

    // Reopens the remembered document when it is still a regular file.
    void restoreLast();
    void newDocument();
    // A new untitled document holding `text`, with unsaved edits.
    void newDocument(const QString &text);
    // The document's text replaced by `text`, as unsaved edits to its file.
    void replaceText(const QString &text);
    // Reads and decodes the file on a worker, so that a long one or a slow disk holds up no
    // window, then takes it on the main thread. `opened` is told whether it did: false, with the
    // model unchanged, when the file cannot be read or decoded or the editor does not hold it;
    // `lastOpenRefusal()` then says why. A later open or a new document drops a read not yet
    // taken, untold.
    void openFile(const QString &path, std::function<void(bool)> opened = {});
    MarkdownTextFile::Refusal lastOpenRefusal() const { return m_lastOpenRefusal; }
    // Never writes over a version on disk that differs from the one last read or written.
    bool save();
    bool saveAs(const QString &path);
    // Why the last write failed, in the system's words; empty once one succeeded.
    const QString &lastSaveError() const { return m_lastSaveError; }
    // Stores an image beside a titled document; the Markdown to insert, or nothing (after
    // imageFailed when the image could not be read or stored).
    std::optional<QString> saveImage(const QByteArray &data, const QString &ext);
    std::optional<QString> saveImage(const QString &sourceFile);

    bool hasPendingExternalChange() const { return m_pendingExternalSnapshot.has_value(); }
    // Shows the version waiting on disk; false when none waits.
    bool reloadExternalVersion();
    // Writes the editor's text over the version waiting on disk; false when none waits or the write fails.
    bool keepLocalVersion();

signals:
    void textChanged(const QString &text);
    void renderTextChanged(const QString &renderText);
    void docStatsChanged(const tavrix::MDDocStats &docStats);
    void currentFileChanged(const QString &currentFile);
    void isDirtyChanged(bool isDirty);
    void sourceSnapshotChanged(const tavrix::MarkdownSourceSnapshot &sourceSnapshot);
    void isOpeningChanged(bool isOpening);
    void changed();
    // Why an image to insert could not be read or stored, in the system's words.
    void imageFailed(const QString &reason);

private:
    // What the worker makes of a file: its contents, or why there are none.
    struct ReadFile {
        std::optional<MarkdownTextFile::Contents> contents;
        MarkdownTextFile::Refusal refusal = MarkdownTextFile::Refusal::unreadable;
        MDDocStats stats;
    };

    static ReadFile readFile(const QString &path);
    bool take(const QString &path, ReadFile read);
    static void sweepLeftovers(const QString &path);
    void setOpening(bool opening);
    void publishRender(const QString &text, const MDDocStats &stats);
    void setCurrentFile(const QString &file);
    void setDirty(bool dirty);
    void load(const QString &text, const QString &file, const MDDocStats &stats);
    void autosave();

    bool write(const QString &path);
    void backupOriginalIfNeeded(const QString &path);
    QString documentFolder() const;
    std::optional<QString> storeImage(const QByteArray &data, const QString &ext, const QString &failure);
    void reportImageFailure(const QString &what, const QString &reason);

    void startMonitoring(const QString &path);
    void stopMonitoring();
    void scheduleExternalReload();
    void reloadCurrentFileIfChanged();
    bool tellRefusedVersion(MarkdownTextFile::Refusal refusal);
    bool diskHoldsRefusedVersion();
    bool captureExternalChangeIfNeeded(const QString &path);
    bool diskUnchanged(const QString &path) const;
    void observeDisk(const QString &text, const QByteArray &bytes);
    void applyDetectedExternalSnapshot(const ExternalFileSnapshot &snapshot);
    void applyExternalSnapshot(ExternalFileSnapshot snapshot);
    void notifyExternalConflict();

    platform::Scheduler &m_scheduler;
    platform::Preferences &m_defaults;

    QString m_text;
    QString m_renderText;
    MDDocStats m_docStats;
    QString m_currentFile;
    bool m_isDirty = false;
    MarkdownSourceSnapshot m_sourceSnapshot;
    bool m_isOpening = false;

    bool m_suppressDirty = false;
    platform::TimerHandle m_renderWork;
    platform::TimerHandle m_autosaveWork;

    MarkdownTextFile::Form m_fileForm;
    bool m_decodedViaFallback = false;
    bool m_didBackupOriginal = false;
    QString m_lastSaveError;
    platform::SaveState m_autosaveState{QStringLiteral("Markdown document")};
    std::function<void()> m_onExternalChangeConflict;
    std::function<void(MarkdownTextFile::Refusal)> m_onExternalChangeRefused;
    MarkdownTextFile::Refusal m_lastOpenRefusal = MarkdownTextFile::Refusal::unreadable;

    MarkdownFileMonitor m_fileMonitor;
    platform::TimerHandle m_externalReloadWork;
    std::optional<QString> m_observedDiskText;
    // The bytes of that version: a file that still holds them needs no decoding to be known unchanged.
    QByteArray m_observedDiskBytes;
    std::optional<ExternalFileSnapshot> m_pendingExternalSnapshot;
    bool m_isNotifyingExternalConflict = false;
    // A version on disk was refused and told of; the next is told again once one was read or written.
    bool m_externalRefusalTold = false;

    // Each open's number: a read whose number is no longer the latest is dropped.
    quint64 m_openTicket = 0;
    // Last, so that it joins a read still running before anything else goes.
    platform::SerialQueue m_reads;
};

} // namespace tavrix
