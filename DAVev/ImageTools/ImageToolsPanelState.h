#pragma once

#include "DAVev/ImageTools/Canceller.h"
#include "DAVev/ImageTools/ImageToolsLogic.h"
#include "Platform/Runtime/Scheduler.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace tavrix::platform {
class Pasteboard;
class SerialQueue;
struct PasteboardContents;
} // namespace tavrix::platform

namespace tavrix {

// What the image tools panel holds and does apart from drawing: the loaded sources, the
// settings, the debounced size estimate, the export run and the copy. Image work runs on the
// worker queue with copies of what it needs; only the main thread writes this state, and
// `changed` follows every write.
class ImageToolsPanelState : public QObject {
    Q_OBJECT
public:
    // One conversion: ImageTools::process, or a stand-in in tests.
    using Convert = std::function<std::optional<QByteArray>(const SourceImage &, const ImageSettings &)>;
    // One file read for the list: ImageTools::load, or a stand-in in tests.
    using Load = std::function<std::optional<SourceImage>(const QUrl &)>;

    struct Services {
        platform::Scheduler &scheduler;
        platform::SerialQueue &worker;
        platform::Pasteboard &pasteboard;
        Convert convert;
        Load load = {};
    };

    static constexpr double estimateDelay = 0.2;
    static constexpr double hintSeconds = 3.0;
    static constexpr double copiedSeconds = 1.3;
    // The files left out that the notice names, each name cut to this many characters; the
    // others are counted.
    static constexpr qsizetype namedSkips = 5;
    static constexpr qsizetype skippedNameLength = 60;

    explicit ImageToolsPanelState(Services services, QObject *parent = nullptr);
    ~ImageToolsPanelState() override;

    const QList<SourceImage> &sources() const { return m_sources; }
    const std::optional<QString> &sourceFolder() const { return m_sourceFolder; }
    const ImageSettings &settings() const { return m_settings; }
    std::optional<qint64> estimate() const { return m_estimate; }
    bool estimating() const { return m_estimating; }
    bool loading() const { return m_loading > 0; }
    bool exporting() const { return m_exporting; }
    int exportProgress() const { return m_exportProgress; }
    int exportTotal() const { return m_exportTotal; }
    bool copyBusy() const { return m_copyBusy; }
    int exportedCount() const { return m_exportedCount; }
    const std::optional<QString> &exportedURL() const { return m_exportedURL; }
    bool copied() const { return m_copied; }
    const std::optional<QString> &loadHint() const { return m_loadHint; }
    // What went wrong in the last load, run or copy (the files left out, "imgtools.exportFailed",
    // "imgtools.copyFailed"): kept until the next one begins, a reset or `dismissFailure`.
    const std::optional<QString> &failureHint() const { return m_failureHint; }
    qint64 totalBytes() const;
    std::optional<qint64> estimatedTotal() const;
    // Delayed steps still due (the estimate, the hints, the copy mark).
    int pendingCount() const;

    // A change clears the export report and starts a new estimate, as any settings edit does.
    void setSettings(const ImageSettings &settings);

    // A drop, in drop order: file URLs (web addresses are dropped, never fetched) and images.
    void handleDrop(const QList<QUrl> &urls, const QList<QImage> &images);
    // Files and folders, loaded on the worker several at once; `images` come after them. Each
    // source joins the list as soon as those before it have, the first one committing the load.
    void resolveAndLoad(const QList<QUrl> &urls, const QList<QImage> &images = {});
    // The clipboard's files (file: URLs, no type test, no folder expansion), else its image.
    void paste();
    void commit(const QList<SourceImage> &sources, const std::optional<QString> &folder);
    void showLoadHint();
    void dismissFailure();
    // "Left out: …" for the files named "name (reason)".
    static QString skippedNotice(const QStringList &skipped);
    // A file's name as the notice gives it, cut in the middle past `skippedNameLength`.
    static QString shortened(const QString &fileName);
    void remove(int index);
    void reset();
    void scheduleEstimate();
    void exportAll();
    void cancelExport();
    void copyProcessed();

    static QString sourceKey(const SourceImage &source);
    // The export's destination for these inputs; makes a batch folder when one is needed.
    static QString destinationFor(int sourceCount, const std::optional<QString> &sourceFolder, bool &isFolder);

signals:
    void changed();

private:
    // Loads the files or the picture a read of the clipboard brought.
    void load(const platform::PasteboardContents &contents);
    struct ExportOutcome;
    struct ExportRun;
    struct LoadRun;
    void takeLoaded(LoadRun &run, const SourceImage &source, const std::optional<QString> &folder);
    void clearExportReport();
    void showFailure(const QString &text);
    void finishExport(const ExportOutcome &outcome);
    platform::TimerHandle later(double seconds, std::function<void()> step);

    Services m_services;
    QList<SourceImage> m_sources;
    std::optional<QString> m_sourceFolder;
    // Counts the changes of `m_sources`, so that a load still arriving sees one made meanwhile.
    std::uint64_t m_listVersion = 0;
    ImageSettings m_settings;
    std::optional<qint64> m_estimate;
    bool m_estimating = false;
    int m_loading = 0;
    bool m_exporting = false;
    int m_exportProgress = 0;
    int m_exportTotal = 0;
    std::shared_ptr<Canceller> m_canceller = std::make_shared<Canceller>();
    bool m_copyBusy = false;
    int m_exportedCount = 0;
    std::optional<QString> m_exportedURL;
    bool m_copied = false;
    std::optional<QString> m_loadHint;
    std::optional<QString> m_failureHint;
    platform::TimerHandle m_estimateWork;
    std::uint64_t m_estimateGeneration = 0;
    std::vector<platform::TimerHandle> m_timers;
    // Lets work finishing after this state is gone know it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tavrix
