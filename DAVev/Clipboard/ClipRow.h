#pragma once

#include "DAVev/Clipboard/ClipboardItem.h"

#include <QImage>
#include <QRectF>

class QPainter;

namespace tavrix {

// One record of the history list, drawn by the list's delegate: thumbnail, preview, time of
// recording, pin mark and kind mark on a rounded row, highlighted when selected.
class ClipRow {
public:
    static constexpr QSize thumbnailSize{52, 38};
    static constexpr double horizontalInset = 10;
    static constexpr double verticalInset = 8;

    // "09:05" on the day of `now`, else "03-07 23:59"; both in local time.
    static QString timeLabel(const QDateTime &created, const QDateTime &now);
    // The preview shown: the record's, or the empty mark.
    static QString shownPreview(const ClipboardItem &item);

    // The row's height at `width`: a text preview takes up to two lines, a picture's one.
    static int height(const ClipboardItem &item, int width);
    // `thumbnail` is the picture already scaled to the thumbnail box (null while loading).
    static void paint(QPainter &painter, const QRectF &rect, const ClipboardItem &item, bool selected, const QImage &thumbnail,
                      const QString &time);

private:
    static QRectF previewRect(const QRectF &row);
};

} // namespace tavrix
