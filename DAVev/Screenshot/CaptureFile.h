#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>
#include <variant>

namespace tavrix {

// Where a capture's file goes and how it gets there: it is written whole into a hidden partial
// file beside its place and only then moved under the first free name, never over another
// file, so no one ever sees it empty or half-written and two captures in one second never
// share a file. Callable from any thread.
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
    // `prefix`, the time by the ICU `pattern`, then "." and `extension`, as above.
    static QString fileName(const QString &prefix, const QString &pattern, const QString &extension,
                            double secondsSince1970);

    // Puts `png` in a new 0600 file in `folder` (made 0700 when missing) named as placeNew does.
    static Result writeNew(const QString &folder, const QString &name, const QByteArray &png);
    // `image` as a PNG written by writeNew: its path, or nothing when there is no folder or the
    // file could not be written.
    static std::optional<QString> writeNewImage(const QString &folder, const QString &name, const QImage &image);
    // Moves the finished file at `source` into `folder` (made 0700 when missing) as `name`, else
    // "name (2).ext", " (3)" and so on: the first name free, never replacing a file. A source on
    // another file system is first copied to a hidden 0600 partial file beside its place and
    // removed once the copy is there. When placing fails the source stays where it was.
    static Result placeNew(const QString &source, const QString &folder, const QString &name);
    // The path of `name` in `folder`, else of "name (2).ext", " (3)" and so on: the first not taken.
    static QString firstFreePath(const QString &folder, const QString &name);
    // Replaces the file at `path` atomically.
    static Result replace(const QString &path, const QByteArray &png);

    // Empty when the image cannot be encoded.
    static QByteArray encodePNG(const QImage &image);
};

} // namespace tavrix
