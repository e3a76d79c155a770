#include "DAVev/ImageTools/ImageToolsPanelState.h"

#include "DAVev/Core/FileList.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Core/Log.h"
#include "DAVev/ImageTools/InOrder.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/Runtime/SerialQueue.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>

namespace tavrix {

struct ImageToolsPanelState::ExportOutcome {
    int written = 0;
    int total = 0;
    bool cancelled = false;
    std::optional<QString> revealable;
    // Why the first image that failed was not written, as a string key, when that is known.
    std::optional<QString> cause;
};

namespace {

// What kept an image from its file: a source gone since it was added, a full disk, a folder
// that takes no files. Nothing when none of them holds.
std::optional<QString> exportFailureCause(const SourceImage &source, const std::optional<QByteArray> &bytes,
                                          const QString &destination)
{
    if (!bytes) {
        const bool gone = source.url.isLocalFile() && !QFileInfo::exists(source.url.toLocalFile());
        return gone ? std::optional(QStringLiteral("imgtools.cause.sourceGone")) : std::nullopt;
    }
    const QByteArray folder = QFile::encodeName(destination);
    if (::access(folder.constData(), W_OK) != 0)
        return QStringLiteral("imgtools.cause.notWritable");
    struct statvfs space {};
    if (::statvfs(folder.constData(), &space) == 0 && qint64(space.f_bavail) * qint64(space.f_frsize) < bytes->size() + 65536)
        return QStringLiteral("imgtools.cause.diskFull");
    return std::nullopt;
}

} // namespace

// One export run on the worker: several conversions at once, one writer in source order, so
// the files written are always a prefix of the sources and keep the names the order gives.
struct ImageToolsPanelState::ExportRun {
    QList<SourceImage> sources;
    ImageSettings settings;
    std::optional<QString> sourceFolder;
    std::shared_ptr<Canceller> canceller;
    Convert convert;

    ExportOutcome run(const std::function<void(int)> &progress) const
    {
        bool isFolder = false;
        const QString destination = destinationFor(int(sources.size()), sourceFolder, isFolder);
        ExportOutcome outcome;
        outcome.total = int(sources.size());
        inOrder<SourceImage, std::optional<QByteArray>>(
            sources, [this](const SourceImage &source) { return convert(source, settings); },
            [&](qsizetype index, std::optional<QByteArray> bytes) {
                if (auto path = write(sources[index], bytes, destination)) {
                    ++outcome.written;
                    outcome.revealable = *path;
                } else if (!outcome.cause) {
                    outcome.cause = exportFailureCause(sources[index], bytes, destination);
                }
                progress(int(index) + 1);
            },
            [this] { return canceller->cancelled(); });
        outcome.cancelled = canceller->cancelled();
        if (isFolder)
            outcome.revealable = destination;
        return outcome;
    }

    std::optional<QString> write(const SourceImage &source, const std::optional<QByteArray> &bytes,
                                 const QString &destination) const
    {
        if (!bytes)
            return std::nullopt;
        const ImageTools::PixelSize target = ImageTools::targetSize(source, settings);
        std::optional<QString> suffix;
        if (target.w != source.pixelWidth || target.h != source.pixelHeight)
            suffix = QString::number(std::max(target.w, target.h));
        return ImageTools::exportImage(*bytes, source.displayName, settings.format, suffix, destination);
    }
};

ImageToolsPanelState::ImageToolsPanelState(Services services, QObject *parent) : QObject(parent), m_services(std::move(services))
{
    if (!m_services.convert)
        m_services.convert = &ImageTools::process;
    if (!m_services.load)
        m_services.load = [](const QUrl &url) { return ImageTools::load(url); };
}

ImageToolsPanelState::~ImageToolsPanelState()
{
    *m_alive = false;
    m_canceller->cancel();
    m_estimateWork.cancel();
    for (const platform::TimerHandle &timer : m_timers)
        timer.cancel();
}

qint64 ImageToolsPanelState::totalBytes() const
{
    qint64 total = 0;
    for (const SourceImage &source : m_sources)
        total += source.byteCount;
    return total;
}

std::optional<qint64> ImageToolsPanelState::estimatedTotal() const
{
    if (!m_estimate)
        return std::nullopt;
    if (m_sources.size() < 2 || m_sources.first().byteCount <= 0)
        return m_estimate;
    return qint64(double(*m_estimate) / double(m_sources.first().byteCount) * double(totalBytes()));
}

int ImageToolsPanelState::pendingCount() const
{
    const auto live = [](const platform::TimerHandle &timer) { return timer.isValid() && !timer.isCancelled(); };
    return int(std::count_if(m_timers.begin(), m_timers.end(), live));
}

platform::TimerHandle ImageToolsPanelState::later(double seconds, std::function<void()> step)
{
    m_timers.erase(std::remove_if(m_timers.begin(), m_timers.end(), [](const platform::TimerHandle &timer) { return timer.isCancelled(); }),
                   m_timers.end());
    // A step that ran counts as done: it cancels its own handle first.
    auto self = std::make_shared<platform::TimerHandle>();
    *self = m_services.scheduler.after(seconds, [self, step = std::move(step)] {
        const platform::TimerHandle handle = *self;
        handle.cancel();
        step();
    });
    m_timers.push_back(*self);
    return *self;
}

void ImageToolsPanelState::setSettings(const ImageSettings &settings)
{
    if (settings == m_settings)
        return;
    m_settings = settings;
    clearExportReport();
    scheduleEstimate();
}

void ImageToolsPanelState::handleDrop(const QList<QUrl> &urls, const QList<QImage> &images)
{
    QList<QUrl> files;
    std::copy_if(urls.begin(), urls.end(), std::back_inserter(files), [](const QUrl &url) { return url.isLocalFile(); });
    if (files.isEmpty() && images.isEmpty()) {
        showLoadHint();
        return;
    }
    resolveAndLoad(files, images);
}

// One load as the main thread follows it: its rows join the list as they arrive while the list
// is still the one it made (rows removed meanwhile aside); once a reset or another load replaced
// or added to the list, the rest is dropped.
struct ImageToolsPanelState::LoadRun {
    Canceller canceller;
    bool committed = false;
    bool replacing = false;
    // For a load adding to the list: the keys it holds, which the load's rows skip.
    QSet<QString> keys;
    std::uint64_t listVersion = 0;
};

void ImageToolsPanelState::resolveAndLoad(const QList<QUrl> &urls, const QList<QImage> &images)
{
    m_failureHint.reset();
    ++m_loading;
    emit changed();
    const QString clipboardName = L10n::string(QStringLiteral("imgtools.clipboardName"));
    struct Resolved {
        // "name (why)" of each file left out.
        QStringList skipped;
    };
    // The reasons are looked up here, on the main thread, as the clipboard's name is.
    const QString notFile = L10n::string(QStringLiteral("imgtools.skip.notFile"));
    const QString notImage = L10n::string(QStringLiteral("imgtools.skip.notImage"));
    const QString unreadable = L10n::string(QStringLiteral("imgtools.skip.unreadable"));
    // By ImageTools::Untrusted.
    const QStringList untrusted{L10n::string(QStringLiteral("imgtools.skip.svg")), L10n::string(QStringLiteral("imgtools.skip.raw")),
                                L10n::string(QStringLiteral("imgtools.skip.pdf"))};
    // A file of a kind never read is named for its kind, whatever else is true of it.
    const auto skippedAs = [untrusted](const QUrl &file, const QString &reason) {
        const std::optional<ImageTools::Untrusted> kind = ImageTools::untrustedKind(file);
        return shortened(QFileInfo(file.toLocalFile()).fileName()) + QStringLiteral(" (") + (kind ? untrusted.at(int(*kind)) : reason)
               + QLatin1Char(')');
    };
    auto run = std::make_shared<LoadRun>();
    platform::Scheduler &scheduler = m_services.scheduler;
    // Each source goes to the main thread as soon as it and those before it are loaded.
    const auto arrived = [this, alive = m_alive, run, &scheduler](const SourceImage &source, const std::optional<QString> &folder) {
        scheduler.post([this, alive, run, source, folder] {
            if (*alive)
                takeLoaded(*run, source, folder);
        });
    };
    m_services.worker.async<Resolved>(
        [urls, images, clipboardName, skippedAs, notFile, notImage, unreadable, load = m_services.load, run, arrived] {
            Resolved resolved;
            QList<QUrl> folders;
            QList<QUrl> files;
            for (const QUrl &url : urls) {
                const QFileInfo info(url.toLocalFile());
                if (info.isDir())
                    folders << url;
                else if (ImageTools::isImageFile(url))
                    files << url;
                else
                    resolved.skipped << skippedAs(url, info.isFile() ? notImage : notFile);
            }
            std::optional<QString> folder;
            if (folders.size() == 1 && files.isEmpty() && images.isEmpty()) {
                folder = folders.first().toLocalFile();
                files = ImageTools::imageURLs(*folder);
            } else {
                for (const QUrl &each : folders)
                    files << ImageTools::imageURLs(each.toLocalFile());
            }
            inOrder<QUrl, std::optional<SourceImage>>(
                files, load,
                [&](qsizetype index, std::optional<SourceImage> source) {
                    if (source)
                        arrived(*source, folder);
                    else
                        resolved.skipped << skippedAs(files[index], unreadable);
                },
                [&run] { return run->canceller.cancelled(); });
            for (const QImage &image : images) {
                if (run->canceller.cancelled())
                    break;
                if (auto source = ImageTools::load(image, clipboardName))
                    arrived(*source, folder);
            }
            return resolved;
        },
        [this, alive = m_alive, run](Resolved resolved) {
            if (!*alive)
                return;
            --m_loading;
            if (!run->committed)
                showLoadHint();
            if (!resolved.skipped.isEmpty())
                showFailure(skippedNotice(resolved.skipped));
            emit changed();
        });
}

void ImageToolsPanelState::takeLoaded(LoadRun &run, const SourceImage &source, const std::optional<QString> &folder)
{
    if (run.canceller.cancelled())
        return;
    if (!run.committed) {
        run.committed = true;
        run.replacing = folder || m_sources.isEmpty();
        commit({source}, folder);
        if (!run.replacing)
            for (const SourceImage &each : std::as_const(m_sources))
                run.keys.insert(sourceKey(each));
    } else if (run.listVersion != m_listVersion) {
        run.canceller.cancel();
        return;
    } else if (run.replacing || !run.keys.contains(sourceKey(source))) {
        if (!run.replacing)
            run.keys.insert(sourceKey(source));
        m_sources << source;
        clearExportReport();
    }
    run.listVersion = m_listVersion;
    emit changed();
}

void ImageToolsPanelState::paste()
{
    m_services.pasteboard.read({platform::Pasteboard::Selection::clipboard, FileList::formats() << platform::Pasteboard::png}, this,
                               [this](const platform::Pasteboard::Reading &reading) {
                                   if (reading.outcome == platform::Pasteboard::Reading::Outcome::noAnswer)
                                       showFailure(L10n::string(QStringLiteral("clip.ownerNoAnswer")));
                                   else
                                       load(reading.contents);
                               });
}

void ImageToolsPanelState::load(const platform::PasteboardContents &contents)
{
    QList<QUrl> files = FileList::read(contents);
    files.erase(std::remove_if(files.begin(), files.end(), [](const QUrl &url) { return !url.isLocalFile(); }), files.end());
    const std::optional<QByteArray> png = files.isEmpty() ? contents.data(platform::Pasteboard::png) : std::nullopt;
    if (files.isEmpty() && !png) {
        showLoadHint();
        return;
    }
    ++m_loading;
    emit changed();
    const QString clipboardName = L10n::string(QStringLiteral("imgtools.clipboardName"));
    m_services.worker.async<QList<SourceImage>>(
        [files, png, clipboardName] {
            QList<SourceImage> sources;
            for (const QUrl &file : files) {
                if (auto source = ImageTools::load(file))
                    sources << *source;
            }
            if (png) {
                if (auto source = ImageTools::load(*png, QUrl(), clipboardName))
                    sources << *source;
            }
            return sources;
        },
        [this, alive = m_alive](QList<SourceImage> sources) {
            if (!*alive)
                return;
            --m_loading;
            if (sources.isEmpty())
                showLoadHint();
            else
                commit(sources, std::nullopt);
            emit changed();
        });
}

QString ImageToolsPanelState::sourceKey(const SourceImage &source)
{
    if (!source.url.isEmpty())
        return source.url.path();
    return QStringLiteral("%1-%2-%3x%4").arg(source.displayName).arg(source.byteCount).arg(source.pixelWidth).arg(source.pixelHeight);
}

void ImageToolsPanelState::commit(const QList<SourceImage> &sources, const std::optional<QString> &folder)
{
    if (sources.isEmpty())
        return;
    m_loadHint.reset();
    ++m_listVersion;
    if (folder || m_sources.isEmpty()) {
        m_sources = sources;
        m_sourceFolder = folder;
        const SourceImage &first = m_sources.first();
        m_settings.width = first.pixelWidth;
        m_settings.height = first.pixelHeight;
        m_settings.longest = std::min(std::max<qint64>(m_settings.longest, 1), std::max(first.pixelWidth, first.pixelHeight));
    } else {
        QSet<QString> keys;
        for (const SourceImage &source : m_sources)
            keys.insert(sourceKey(source));
        for (const SourceImage &source : sources) {
            const QString key = sourceKey(source);
            if (keys.contains(key))
                continue;
            keys.insert(key);
            m_sources << source;
        }
        m_sourceFolder.reset();
    }
    clearExportReport();
    scheduleEstimate();
}

void ImageToolsPanelState::showLoadHint()
{
    m_loadHint = L10n::string(QStringLiteral("imgtools.loadFail"));
    emit changed();
    later(hintSeconds, [this] {
        m_loadHint.reset();
        emit changed();
    });
}

// Says what failed until the user goes on: a path or a list of names takes longer to read than
// any fixed time allows.
void ImageToolsPanelState::showFailure(const QString &text)
{
    m_failureHint = text;
    emit changed();
}

void ImageToolsPanelState::dismissFailure()
{
    if (!m_failureHint)
        return;
    m_failureHint.reset();
    emit changed();
}

// A long name keeps its start and its end, where its kind shows.
QString ImageToolsPanelState::shortened(const QString &fileName)
{
    const qsizetype half = skippedNameLength / 2;
    return fileName.size() <= skippedNameLength ? fileName : fileName.left(half) + QChar(0x2026) + fileName.right(half);
}

QString ImageToolsPanelState::skippedNotice(const QStringList &skipped)
{
    const QString list = skipped.mid(0, namedSkips).join(QStringLiteral(", "));
    if (skipped.size() <= namedSkips)
        return L(QStringLiteral("imgtools.skipped"), list);
    return L(QStringLiteral("imgtools.skippedMore"), list, int(skipped.size() - namedSkips));
}

void ImageToolsPanelState::remove(int index)
{
    if (index < 0 || index >= m_sources.size())
        return;
    m_sources.removeAt(index);
    if (m_sources.isEmpty()) {
        reset();
        return;
    }
    clearExportReport();
    scheduleEstimate();
}

void ImageToolsPanelState::reset()
{
    m_failureHint.reset();
    m_sources.clear();
    ++m_listVersion;
    m_sourceFolder.reset();
    m_estimate.reset();
    m_exportedCount = 0;
    m_exportedURL.reset();
    m_loadHint.reset();
    scheduleEstimate();
}

void ImageToolsPanelState::clearExportReport()
{
    m_exportedCount = 0;
    m_exportedURL.reset();
}

void ImageToolsPanelState::scheduleEstimate()
{
    m_estimateWork.cancel();
    if (m_sources.isEmpty()) {
        m_estimate.reset();
        m_estimating = false;
        emit changed();
        return;
    }
    m_estimating = true;
    const ImageSettings snapshot = m_settings;
    const SourceImage first = m_sources.first();
    const QString key = sourceKey(first);
    const std::uint64_t generation = ++m_estimateGeneration;
    m_estimateWork = later(estimateDelay, [this, snapshot, first, key, generation] {
        m_services.worker.async<std::optional<qint64>>(
            [convert = m_services.convert, snapshot, first]() -> std::optional<qint64> {
                if (auto bytes = convert(first, snapshot))
                    return bytes->size();
                return std::nullopt;
            },
            [this, alive = m_alive, snapshot, key, generation](std::optional<qint64> size) {
                if (!*alive || generation != m_estimateGeneration || snapshot != m_settings || m_sources.isEmpty()
                    || sourceKey(m_sources.first()) != key)
                    return;
                m_estimate = size;
                m_estimating = false;
                emit changed();
            });
    });
    emit changed();
}

QString ImageToolsPanelState::destinationFor(int sourceCount, const std::optional<QString> &sourceFolder, bool &isFolder)
{
    isFolder = sourceCount > 1 || sourceFolder;
    if (!isFolder) {
        // A home without a Downloads folder gets one, as a batch folder would make it.
        const QString downloads = ImageTools::downloadsDir();
        platform::AtomicFile::ensureFolder(downloads);
        return downloads;
    }
    const QString base = sourceFolder ? QFileInfo(*sourceFolder).fileName() : L10n::string(QStringLiteral("imgtools.batch.name"));
    return ImageTools::makeBatchDir(base).value_or(ImageTools::downloadsDir());
}

void ImageToolsPanelState::exportAll()
{
    if (m_sources.isEmpty() || m_exporting)
        return;
    m_failureHint.reset();
    m_exporting = true;
    m_exportProgress = 0;
    m_exportTotal = int(m_sources.size());
    m_canceller = std::make_shared<Canceller>();
    emit changed();
    const ExportRun run{m_sources, m_settings, m_sourceFolder, m_canceller, m_services.convert};
    platform::Scheduler &scheduler = m_services.scheduler;
    m_services.worker.async<ExportOutcome>(
        [run, &scheduler, this, alive = m_alive] {
            return run.run([&scheduler, this, alive](int progress) {
                scheduler.post([this, alive, progress] {
                    if (!*alive)
                        return;
                    m_exportProgress = progress;
                    emit changed();
                });
            });
        },
        [this, alive = m_alive](ExportOutcome outcome) {
            if (*alive)
                finishExport(outcome);
        });
}

void ImageToolsPanelState::finishExport(const ExportOutcome &outcome)
{
    m_exporting = false;
    m_exportedCount = outcome.written;
    m_exportedURL = outcome.written > 0 || outcome.total > 1 ? outcome.revealable : std::nullopt;
    emit changed();
    if (outcome.cancelled || outcome.written >= outcome.total)
        return;
    const QString failed = Lp(QStringLiteral("imgtools.exportFailed"), outcome.total - outcome.written);
    showFailure(outcome.cause ? L(*outcome.cause, failed) : failed);
}

void ImageToolsPanelState::cancelExport()
{
    m_canceller->cancel();
}

void ImageToolsPanelState::copyProcessed()
{
    if (m_sources.isEmpty() || m_copyBusy)
        return;
    m_failureHint.reset();
    m_copyBusy = true;
    emit changed();
    struct Copy {
        std::optional<QByteArray> bytes;
        std::optional<QByteArray> png;
    };
    const ImageSettings settings = m_settings;
    m_services.worker.async<Copy>(
        [convert = m_services.convert, first = m_sources.first(), settings] {
            Copy copy{convert(first, settings), std::nullopt};
            if (copy.bytes)
                copy.png = settings.format == ImgFormat::png ? copy.bytes : ImageTools::toPng(*copy.bytes);
            return copy;
        },
        [this, alive = m_alive, format = settings.format, name = m_sources.first().displayName](Copy copy) {
            if (!*alive)
                return;
            m_copyBusy = false;
            if (!copy.bytes || !copy.png) {
                Log::error(QStringLiteral("imgtools"), QStringLiteral("copy failed: %1").arg(name));
                showFailure(L10n::string(QStringLiteral("imgtools.copyFailed")));
                return;
            }
            platform::Pasteboard::Offer offer;
            if (format != ImgFormat::png)
                offer.items << std::pair{mimeType(format), *copy.bytes};
            offer.png = copy.png;
            m_services.pasteboard.write(offer);
            m_copied = true;
            emit changed();
            later(copiedSeconds, [this] {
                m_copied = false;
                emit changed();
            });
        });
}

} // namespace tavrix
