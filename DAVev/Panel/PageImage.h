#pragma once

#include <QImage>
#include <QSize>

namespace tavrix {

// Images whose pixels lie in pages of their own, all made resident at once, and given back to
// the system when the last copy of the image goes. A large picture from the heap may settle
// inside it, where its pages stay with the process after the picture is dropped.
class PageImage {
public:
    // A clear image of `size` in `format`; null when the memory cannot be had.
    static QImage make(QSize size, QImage::Format format);
};

} // namespace tavrix
