#include "DAVev/Markdown/MarkdownModel.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Core/Log.h"
#include "DAVev/Markdown/MarkdownAttachments.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FolderWatcher.h"
#include "Platform/Runtime/Preferences.h"
#include "Platform/Runtime/Scheduler.h"

#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace tavrix {

namespace {

const QString category = QStringLiteral("md");

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

// "notes" → "png"; "photo.JPG" → "JPG".
QString extensionOr(const QString &path, const QString &fallback)
{
    const QString name = fileName(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 && dot + 1 < name.size() ? name.mid(dot + 1) : fallback;
}

// `source` copied into `target`'s own memory when it is not shared and large enough. Sharing the
// source pane's copy instead would have that pane copy the whole text into fresh memory at its
// next keystroke, which in a long document costs more than the keystroke itself.
void copyInto(QString &target, const QString &source)
{
    if (&target == &source)
        return;
    if (target.isDetached() && target.capacity() >= source.size()) {
        target.resize(source.size());
        std::copy(source.cbegin(), source.cend(), target.begin());
    } else {
        // Room to grow, so that the next keystrokes fit.
        QString copy;
        copy.reserve(source.size() + source.size() / 16 + 64);
        copy.append(source);
        target = std::move(copy);
    }
}

} // namespace

const QString MarkdownModel::lastFileKey = QStringLiteral("tv.md.lastFile");

MarkdownModel::MarkdownModel(platform::Scheduler &scheduler, platform::Preferences &defaults,
                             std::unique_ptr<platform::FolderWatcher> folderWatcher, platform::SerialQueue::Mode readMode,
                             QObject *parent)
    : QObject(parent), m_scheduler(scheduler), m_defaults(defaults), m_fileMonitor(std::move(folderWatcher)),
      m_reads(QStringLiteral("tavrix.md.read"), scheduler, readMode)
{
    // The render copy follows the text from the start, so its first value passes too.
    m_renderWork = m_scheduler.after(renderDelay, [this, text = m_text] { publishRender(text, MDDocStats::compute(text)); });
    // The quit's own step has saved or asked the user by then: what is still dirty stays said
    // as unsaved, and what the user discarded is never written behind their back.
    m_autosaveState.setWriter([this] { autosave(); }, [this] {
        if (!m_isDirty)
            m_autosaveState.record(std::nullopt);
    });
}

MarkdownModel::~MarkdownModel()
{
    m_renderWork.cancel();
    m_autosaveWork.cancel();
    stopMonitoring();
}

void MarkdownModel::setText(const QString &text)
{
    copyInto(m_text, text);
    emit textChanged(m_text);
    emit changed();
    // Each assignment restarts the wait: the text current when it ends is the one that survived.
    m_renderWork.cancel();
    m_renderWork = m_scheduler.after(renderDelay, [this] { publishRender(m_text, MDDocStats::compute(m_text)); });
    m_autosaveWork.cancel();
    m_autosaveWork = m_scheduler.after(autosaveDelay, [this] { autosave(); });
    if (!m_suppressDirty)
        setDirty(true);
}

void MarkdownModel::publishRender(const QString &text, const MDDocStats &stats)
{
    m_renderText = text;
    emit renderTextChanged(m_renderText);
    emit changed();
    m_docStats = stats;
    emit docStatsChanged(m_docStats);
    emit changed();
}

void MarkdownModel::setCurrentFile(const QString &file)
{
    m_currentFile = file;
    emit currentFileChanged(m_currentFile);
    emit changed();
}

void MarkdownModel::setDirty(bool dirty)
{
    m_isDirty = dirty;
    emit isDirtyChanged(m_isDirty);
    emit changed();
}

void MarkdownModel::load(const QString &text, const QString &file, const MDDocStats &stats)
{
    // A text read from disk is shared, not copied: a copy of a long document held up its opening.
    m_text = text;
    m_suppressDirty = true;
    setText(m_text);
    m_suppressDirty = false;
    m_renderWork.cancel();
    publishRender(text, stats);
    setCurrentFile(file);
    setDirty(false);
    m_sourceSnapshot = {m_sourceSnapshot.revision + 1, text};
    emit sourceSnapshotChanged(m_sourceSnapshot);
    emit changed();
}

void MarkdownModel::autosave()
{
    if (!m_isDirty || m_currentFile.isEmpty() || m_pendingExternalSnapshot || diskHoldsRefusedVersion())
        return;
    if (!save())
        m_autosaveState.record(m_lastSaveError);
}

QString MarkdownModel::windowTitle() const
{
    const QString name = m_currentFile.isEmpty() ? L10n::string(QStringLiteral("md.untitled")) : fileName(m_currentFile);
    return m_isDirty ? QStringLiteral("\u2022 ") + name : name;
}

std::optional<QString> MarkdownModel::previewBaseDir() const
{
    if (m_currentFile.isEmpty())
        return std::nullopt;
    return documentFolder();
}

QString MarkdownModel::documentFolder() const
{
    return QFileInfo(m_currentFile).absolutePath();
}

// ---- Files

void MarkdownModel::restoreLast()
{
    const std::optional<QString> path = m_defaults.stringValue(lastFileKey);
    if (path && MarkdownTextFile::modeOf(*path))
        openFile(*path);
}

void MarkdownModel::newDocument()
{
    ++m_openTicket;
    if (m_isOpening)
        setOpening(false);
    stopMonitoring();
    m_fileForm = {};
    m_decodedViaFallback = false;
    m_didBackupOriginal = false;
    m_observedDiskText.reset();
    m_observedDiskBytes.clear();
    m_pendingExternalSnapshot.reset();
    load(QString(), QString(), {});
    m_defaults.remove(lastFileKey);
}

void MarkdownModel::newDocument(const QString &text)
{
    newDocument();
    load(text, QString(), MDDocStats::compute(text));
    setDirty(true);
}

void MarkdownModel::replaceText(const QString &text)
{
    load(text, m_currentFile, MDDocStats::compute(text));
    setDirty(true);
}

void MarkdownModel::openFile(const QString &path, std::function<void(bool)> opened)
{
    const quint64 ticket = ++m_openTicket;
    setOpening(true);
    m_reads.async<ReadFile>([path] { return readFile(path); },
                            [self = QPointer(this), ticket, path, opened = std::move(opened)](ReadFile read) {
                                if (!self || ticket != self->m_openTicket)
                                    return;
                                const bool taken = self->take(path, std::move(read));
                                self->setOpening(false);
                                if (opened)
                                    opened(taken);
                            });
}

// On the worker: nothing here touches the model.
MarkdownModel::ReadFile MarkdownModel::readFile(const QString &path)
{
    ReadFile read;
    read.contents = MarkdownTextFile::read(path, &read.refusal);
    if (read.contents)
        read.stats = MDDocStats::compute(read.contents->text);
    return read;
}

bool MarkdownModel::take(const QString &path, ReadFile read)
{
    if (!read.contents) {
        m_lastOpenRefusal = read.refusal;
        Log::error(category, m_lastOpenRefusal == MarkdownTextFile::Refusal::lineTooLong
                                 ? QStringLiteral("openFile: a line is longer than the editor holds in ") + fileName(path)
                                 : QStringLiteral("openFile: could not decode ") + fileName(path));
        return false;
    }
    const MarkdownTextFile::Contents &contents = *read.contents;
    m_externalRefusalTold = false;
    m_fileForm = contents.form;
    m_decodedViaFallback = contents.decodedViaFallback;
    m_didBackupOriginal = false;
    observeDisk(contents.text, contents.bytes);
    m_pendingExternalSnapshot.reset();
    load(contents.text, path, read.stats);
    m_defaults.set(lastFileKey, path);
    startMonitoring(path);
    sweepLeftovers(path);
    return true;
}

// What saves of this document cut off midway (a kill, a power loss) left beside its file.
void MarkdownModel::sweepLeftovers(const QString &path)
{
    if (const int swept = platform::AtomicFile::sweepLeftovers(MarkdownTextFile::resolvedTarget(path)))
        Log::event(category, QStringLiteral("removed %1 partial file(s) beside ").arg(swept) + fileName(path));
}

void MarkdownModel::setOpening(bool opening)
{
    m_isOpening = opening;
    emit isOpeningChanged(m_isOpening);
    emit changed();
}

bool MarkdownModel::save()
{
    if (m_currentFile.isEmpty())
        return false;
    if (m_pendingExternalSnapshot) {
        notifyExternalConflict();
        return !m_pendingExternalSnapshot && !m_isDirty;
    }
    if (captureExternalChangeIfNeeded(m_currentFile))
        return !m_pendingExternalSnapshot && !m_isDirty;
    return write(m_currentFile);
}

bool MarkdownModel::saveAs(const QString &path)
{
    MarkdownAttachments::migrate(m_currentFile.isEmpty() ? QString() : documentFolder(), QFileInfo(path).absolutePath(), m_text);
    if (!write(path))
        return false;
    setCurrentFile(path);
    m_defaults.set(lastFileKey, path);
    startMonitoring(path);
    return true;
}

bool MarkdownModel::write(const QString &path)
{
    const QString written = m_text;
    std::optional<QByteArray> bytes = MarkdownTextFile::encode(written, m_fileForm);
    if (!bytes) {
        Log::event(category, QStringLiteral("encoding can't represent edits — switching to UTF-8"));
        m_fileForm.encoding = QStringLiteral("UTF-8");
        bytes = MarkdownTextFile::encode(written, m_fileForm);
    }
    backupOriginalIfNeeded(path);
    if (const auto error = MarkdownTextFile::replace(path, *bytes)) {
        Log::error(category, QStringLiteral("save failed: ") + *error);
        m_lastSaveError = *error;
        return false;
    }
    m_lastSaveError.clear();
    m_externalRefusalTold = false;
    setDirty(false);
    m_didBackupOriginal = true;
    m_autosaveState.record(std::nullopt);
    observeDisk(written, *bytes);
    m_pendingExternalSnapshot.reset();
    return true;
}

void MarkdownModel::backupOriginalIfNeeded(const QString &path)
{
    if (!m_decodedViaFallback || m_didBackupOriginal || path != m_currentFile)
        return;
    const std::optional<int> mode = MarkdownTextFile::modeOf(path);
    if (!mode)
        return;
    const QString backup = path + QStringLiteral(".bak");
    QString error;
    const std::optional<QByteArray> original = MarkdownTextFile::readBytes(path, &error);
    if (original) {
        // Never over an earlier backup, even one made while this one is written.
        const auto failure = platform::AtomicFile::writeNew(backup, *original, *mode, platform::AtomicFile::Folders::mustExist);
        if (!failure) {
            Log::event(category, QStringLiteral("backed up fallback-decoded original to ") + fileName(backup));
            return;
        }
        if (failure->nameTaken)
            return;
        error = failure->message;
    }
    Log::error(category, QStringLiteral("original backup failed: ") + error);
}

std::optional<QString> MarkdownModel::saveImage(const QByteArray &data, const QString &ext)
{
    if (m_currentFile.isEmpty())
        return std::nullopt;
    return storeImage(data, ext, QStringLiteral("image save failed: "));
}

std::optional<QString> MarkdownModel::saveImage(const QString &sourceFile)
{
    if (m_currentFile.isEmpty())
        return std::nullopt;
    QString error;
    const std::optional<QByteArray> bytes = MarkdownTextFile::readBytes(sourceFile, &error);
    if (!bytes) {
        reportImageFailure(QStringLiteral("image copy failed: "), error);
        return std::nullopt;
    }
    return storeImage(*bytes, extensionOr(sourceFile, QStringLiteral("png")), QStringLiteral("image copy failed: "));
}

std::optional<QString> MarkdownModel::storeImage(const QByteArray &data, const QString &ext, const QString &failure)
{
    QString error;
    const std::optional<QString> name = MarkdownAttachments::store(MarkdownAttachments::folder(documentFolder()),
                                                                   m_scheduler.now(), ext, data, &error);
    if (!name) {
        reportImageFailure(failure, error);
        return std::nullopt;
    }
    return MarkdownAttachments::reference(*name);
}

void MarkdownModel::reportImageFailure(const QString &what, const QString &reason)
{
    Log::error(category, what + reason);
    emit imageFailed(reason);
}

// ---- External changes

void MarkdownModel::startMonitoring(const QString &path)
{
    m_externalReloadWork.cancel();
    if (!m_fileMonitor.watch(path, [this] { scheduleExternalReload(); }))
        Log::error(category, QStringLiteral("could not monitor changes for ") + fileName(path));
}

void MarkdownModel::stopMonitoring()
{
    m_externalReloadWork.cancel();
    m_fileMonitor.cancel();
}

void MarkdownModel::scheduleExternalReload()
{
    m_externalReloadWork.cancel();
    m_externalReloadWork = m_scheduler.after(externalChangeDelay, [this] { reloadCurrentFileIfChanged(); });
}

void MarkdownModel::reloadCurrentFileIfChanged()
{
    if (m_currentFile.isEmpty() || diskUnchanged(m_currentFile))
        return;
    MarkdownTextFile::Refusal refusal{};
    const std::optional<ExternalFileSnapshot> snapshot = MarkdownTextFile::read(m_currentFile, &refusal);
    if (!snapshot)
        tellRefusedVersion(refusal);
    if (snapshot && m_observedDiskText != snapshot->text)
        applyDetectedExternalSnapshot(*snapshot);
}

// A version the editor does not hold, unlike one that cannot be read (perhaps half written), is
// told once until a version is read or written.
bool MarkdownModel::tellRefusedVersion(MarkdownTextFile::Refusal refusal)
{
    if (refusal == MarkdownTextFile::Refusal::unreadable)
        return false;
    if (!std::exchange(m_externalRefusalTold, true)) {
        Log::event(category, QStringLiteral("externally changed file not reloaded: more than the editor holds"));
        if (m_onExternalChangeRefused)
            m_onExternalChangeRefused(refusal);
    }
    return true;
}

// Another program's version the editor does not hold is written over only by a save the user
// asks for, once told: never by autosave.
bool MarkdownModel::diskHoldsRefusedVersion()
{
    if (m_externalRefusalTold)
        return true;
    if (diskUnchanged(m_currentFile))
        return false;
    MarkdownTextFile::Refusal refusal{};
    return !MarkdownTextFile::read(m_currentFile, &refusal) && tellRefusedVersion(refusal);
}

bool MarkdownModel::captureExternalChangeIfNeeded(const QString &path)
{
    if (diskUnchanged(path))
        return false;
    const std::optional<ExternalFileSnapshot> snapshot = MarkdownTextFile::read(path);
    if (!snapshot || m_observedDiskText == snapshot->text)
        return false;
    applyDetectedExternalSnapshot(*snapshot);
    return true;
}

// Comparing bytes spares decoding a long document at every autosave and at the change our own write causes.
bool MarkdownModel::diskUnchanged(const QString &path) const
{
    if (!m_observedDiskText)
        return false;
    const std::optional<QByteArray> bytes = MarkdownTextFile::readBytes(path, nullptr, MarkdownTextFile::maxDocumentBytes);
    return bytes && *bytes == m_observedDiskBytes;
}

void MarkdownModel::observeDisk(const QString &text, const QByteArray &bytes)
{
    m_observedDiskText = text;
    m_observedDiskBytes = bytes;
}

void MarkdownModel::applyDetectedExternalSnapshot(const ExternalFileSnapshot &snapshot)
{
    m_externalRefusalTold = false;
    observeDisk(snapshot.text, snapshot.bytes);
    if (snapshot.text == m_text) {
        m_fileForm = snapshot.form;
        m_decodedViaFallback = snapshot.decodedViaFallback;
        m_didBackupOriginal = false;
        m_pendingExternalSnapshot.reset();
        setDirty(false);
    } else if (m_isDirty) {
        m_pendingExternalSnapshot = snapshot;
        notifyExternalConflict();
    } else {
        applyExternalSnapshot(snapshot);
    }
}

void MarkdownModel::applyExternalSnapshot(ExternalFileSnapshot snapshot)
{
    m_fileForm = snapshot.form;
    m_decodedViaFallback = snapshot.decodedViaFallback;
    m_didBackupOriginal = false;
    m_pendingExternalSnapshot.reset();
    load(snapshot.text, m_currentFile, MDDocStats::compute(snapshot.text));
    Log::event(category, QStringLiteral("reloaded externally changed file"));
}

void MarkdownModel::notifyExternalConflict()
{
    if (m_isNotifyingExternalConflict)
        return;
    m_isNotifyingExternalConflict = true;
    if (m_onExternalChangeConflict)
        m_onExternalChangeConflict();
    m_isNotifyingExternalConflict = false;
}

bool MarkdownModel::reloadExternalVersion()
{
    if (!m_pendingExternalSnapshot)
        return false;
    applyExternalSnapshot(*m_pendingExternalSnapshot);
    return true;
}

bool MarkdownModel::keepLocalVersion()
{
    if (!m_pendingExternalSnapshot || m_currentFile.isEmpty())
        return false;
    return write(m_currentFile);
}

} // namespace tavrix
