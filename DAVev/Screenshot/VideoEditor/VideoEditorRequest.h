#pragma once

#include "Platform/Media/MediaWriter.h"

#include <QString>

namespace tavrix {

// What the owner of a take asks of its editor.
struct VideoEditorRequest {
    platform::MediaFileType fileType = platform::MediaFileType::mov;
    // Where the saved take goes; a taken name gets a number.
    QString destination;
    bool separateAudioTracks = false;
    // Carried for the owner; the editor does not read it.
    bool loggedIn = false;
};

} // namespace tavrix
