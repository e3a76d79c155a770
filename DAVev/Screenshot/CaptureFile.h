#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <variant>

namespace tavrix {

// Where a capture's PNG goes and how it gets there: a new name is taken on the file system
// with O_EXCL, so two captures in one second never share a file, and the content is put in
// place atomically, so there is never a half-written PNG. Callable from any thread.
class CaptureFile {
public:
    struct Written {
        QString path;
    };
    struct Failed {
        QString reason;
    };
    using Result = std::variant<Written, Failed>;

    // "tavrix_yyyy-MM-dd_HH.mm.ss.png" in local time, Gregorian calendar and ASCII digits,
    // whatever the user's locale.
    static QString fileName(double secondsSince1970);

    // Takes `name` in `folder` (made 0700 when missing), else "name (2).png", " (3)" and so on,
    // as a new 0600 file, and puts `png` in it.
    static Result writeNew(const QString &folder, const QString &name, const QByteArray &png);
    // Replaces the file at `path` atomically.
    static Result replace(const QString &path, const QByteArray &png);

    // Empty when the image cannot be encoded.
    static QByteArray encodePNG(const QImage &image);
};

} // namespace tavrix
