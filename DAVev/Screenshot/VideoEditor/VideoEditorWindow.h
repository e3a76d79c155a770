#pragma once

#include "DAVev/Screenshot/VideoEditor/VideoEditorView.h"

#include <QWidget>

#include <functional>

namespace tavrix {

// The editor's ordinary top-level window, dark whatever the desktop theme. Its close button
// only asks: the owner decides and closes it itself.
class VideoEditorWindow final : public QWidget {
public:
    static constexpr QSize contentSize{960, 720};

    VideoEditorWindow(VideoEditorModel &model, const VideoEditorServices &services, VideoEditorView::Callbacks callbacks);

    // Centred on the screen under the pointer, shown and raised.
    void open();
    VideoEditorView *view() const { return m_view; }

    std::function<void()> onCloseRequested;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    VideoEditorView *m_view;
};

} // namespace tavrix
