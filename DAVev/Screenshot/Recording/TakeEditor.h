#pragma once

#include "Platform/Media/MediaWriter.h"

#include <QString>

#include <functional>
#include <memory>

namespace tavrix {

// What a finished take carries to the editor that opens it.
struct TakeHandOver {
    platform::MediaFileType fileType = platform::MediaFileType::mov;
    // Where the saved take goes; a taken name gets a number, nothing is ever replaced.
    QString destination;
    bool separateAudioTracks = false;
    bool loggedIn = false;
    // At most once, after the file is complete at the path given.
    std::function<void(const QString &savedPath)> onSaved;
    // At most once: a discard, a failed take discarded, or the editor closed before done(). Never
    // together with onSaved, and not when the application quits with the editor open.
    std::function<void()> onDiscard;
};

// The editor of one take: it opens before the file exists and takes it once the recorder has
// finished it. Main thread only.
class TakeEditor {
public:
    virtual ~TakeEditor() = default;
    // Opens at once in its preparing state.
    virtual void present() = 0;
    // Ignored once done.
    virtual void attach(const QString &sourcePath) = 0;
    // The recorder delivered no file.
    virtual void markFailed() = 0;
    // Saved, discarded or closed.
    virtual bool done() const = 0;
};

using TakeEditorFactory = std::function<std::unique_ptr<TakeEditor>(TakeHandOver)>;

} // namespace tavrix
