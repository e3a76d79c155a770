#pragma once

#include "DAVev/Screenshot/VideoEditor/VideoEditorState.h"
#include "Platform/Media/FrameGrabber.h"
#include "Platform/Media/MovieAssets.h"
#include "Platform/Media/MoviePlayer.h"
#include "Platform/Runtime/Scheduler.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>

namespace tavrix {

// The media side of the editor's content view: reads the take's length and shape, builds the
// filmstrip, follows the play head and stops at the trim end, and keeps the pixellated still
// that mosaic areas show while editing. Writes only into the view's state, on the main thread,
// and tells `onChanged` after each write. Results arriving after `teardown` or after it has
// gone are dropped.
class EditorMedia {
public:
    static constexpr double observerInterval = 0.03;
    static constexpr double previewDelay = 0.08;
    static constexpr int filmstripCount = 10;

    EditorMedia(VideoEditorState &state, platform::MoviePlayer &player, platform::MovieAssets &assets,
                platform::FrameGrabber &grabber, platform::Scheduler &scheduler);
    ~EditorMedia();

    EditorMedia(const EditorMedia &) = delete;
    EditorMedia &operator=(const EditorMedia &) = delete;

    // When the view is shown: the time observer, then the loading and the filmstrip.
    void load();
    // When the view goes: the observer is removed; playback is left as it is.
    void teardown();
    // After annotation edits, pauses, rewinds and scrubs: one grab 80 ms after the last request.
    void refreshMosaicPreview();

    std::function<void()> onChanged;

private:
    void observeTime(double seconds);
    QCoro::Task<void> loadTake();
    QCoro::Task<void> generateThumbnails(double length);
    QCoro::Task<void> makePreview(double seconds, std::uint64_t generation);
    void changed();

    VideoEditorState &m_state;
    platform::MoviePlayer &m_player;
    platform::MovieAssets &m_assets;
    platform::FrameGrabber &m_grabber;
    platform::Scheduler &m_scheduler;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::uint64_t m_previewGeneration = 0;
};

} // namespace tavrix
