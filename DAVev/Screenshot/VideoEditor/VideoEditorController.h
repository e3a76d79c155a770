#pragma once

#include "DAVev/Screenshot/Recording/TakeEditor.h"
#include "DAVev/Screenshot/VideoEditor/ExportPlan.h"
#include "DAVev/Screenshot/VideoEditor/VideoEditorModel.h"
#include "DAVev/Screenshot/VideoEditor/VideoEditorRequest.h"
#include "DAVev/Screenshot/VideoEditor/VideoEditorServices.h"
#include "DAVev/Screenshot/VideoEditor/VideoEditorWindow.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <functional>
#include <memory>

class QMessageBox;

namespace tavrix {

// The editor of one take: opens its window before the take exists, turns Save, AirDrop and
// Discard into an export or a discard, asks before work is thrown away, and ends through
// exactly one of `onSaved` (with the path written) and `onDiscard`, once. Destroyed while
// open (the application quits), it closes its window and calls neither. Main thread only.
class VideoEditorController final : public TakeEditor {
public:
    static constexpr double airDropDelay = 0.15;

    VideoEditorController(VideoEditorServices &services, VideoEditorRequest request,
                          std::function<void(const QString &savedPath)> onSaved, std::function<void()> onDiscard);
    ~VideoEditorController() override;

    VideoEditorController(const VideoEditorController &) = delete;
    VideoEditorController &operator=(const VideoEditorController &) = delete;

    void present() override;
    void attach(const QString &sourcePath) override;
    void markFailed() override;
    bool done() const override { return m_done; }

    // The application quits: an export under way is stopped and its partial file removed, then
    // `done` runs once. Nothing is asked, and the take stays for its owner, unless the export
    // ended with the take saved before it could be stopped: then `onSaved` runs first.
    void finishForQuit(std::function<void()> done);

    // The window's requests.
    void requestExport(ExportRange range, std::vector<VideoAnnotation> annotations, bool share);
    void requestDiscard();
    void requestClose();

    VideoEditorModel &model() { return m_model; }
    VideoEditorWindow *window() const { return m_window; }
    VideoEditorView *view() const;
    bool isExporting() const { return m_exporting; }
    // A question or an alert is open.
    bool isAsking() const { return m_asking; }

    // "export start range=A s..B s annos=N separateAudio=…", each end to the whole second.
    static QString exportLogLine(const ExportRange &range, std::size_t annotationCount, bool separateAudio);

private:
    QCoro::Task<void> runExport(ExportPlan::Request request);
    void exportFailed(const QString &reason);
    void fallbackPlaced(const QString &reason, const QString &placed);
    void savingFailed(const QString &reason);
    void finishSaved(const QString &path);
    void confirmDiscard(std::function<void()> discard);
    QMessageBox *openBox(const QString &title, const QString &body) const;
    void showAlert(const QString &title, const QString &body, std::function<void()> dismissed);
    void discard(bool logged);
    void closeWindow();
    void setClosable(bool closable);

    VideoEditorServices &m_services;
    VideoEditorRequest m_request;
    std::function<void(const QString &)> m_onSaved;
    std::function<void()> m_onDiscard;
    VideoEditorModel m_model;
    QPointer<VideoEditorWindow> m_window;
    // Closed, and deleted on the next turn or with the controller.
    QPointer<VideoEditorWindow> m_closedWindow;
    bool m_done = false;
    bool m_exporting = false;
    bool m_shareAfterSave = false;
    bool m_asking = false;
    std::function<void()> m_quitDone;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // Last: a fallback placement under way finishes while the fields above exist.
    platform::SerialQueue m_placing;
};

} // namespace tavrix
