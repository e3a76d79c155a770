#pragma once

#include "DAVev/AirDrop/AirDropService.h"

#include <QString>

namespace tavrix {

// The two lines that say what is about to be sent: its kind ("3 files") and a detail (the
// first file's name, an image's pixel size, the start of a text; dots for a concealed text).
struct AirDropSummary {
    static constexpr int textDetailLength = 40;

    QString kind;
    QString detail;

    static AirDropSummary of(const AirDropService::ClipboardPreview &preview);
    // Of a list of items to send: its files, else its image, else its text.
    static AirDropSummary of(const QVariantList &items);
};

} // namespace tavrix
