#pragma once

#include "DAVev/Core/TextBound.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <limits>
#include <optional>

namespace tavrix {

// A document's text on disk. What a file keeps that the text does not (its encoding, a
// byte-order mark and its line-break style) is read off the file and put back when it is
// written, so an unedited document is saved byte for byte, and an edited one changes only the
// breaks of the lines that were edited. The text in between always breaks
// lines with "\n" and never starts with a mark.
class MarkdownTextFile {
public:
    enum class LineBreak { lf, crlf, cr };

    // The lines of a file whose breaks are not all alike: each line's hash and the break after
    // it, so that lines left as they were keep their own break.
    struct MixedBreaks {
        QList<size_t> lineHashes;
        QList<LineBreak> breaks;

        bool operator==(const MixedBreaks &) const = default;
    };

    struct Form {
        QString encoding = QStringLiteral("UTF-8"); // an ICU converter name
        bool byteOrderMark = false;
        LineBreak lineBreak = LineBreak::lf; // of the file's first break, and of every new one
        std::optional<MixedBreaks> mixed;

        bool operator==(const Form &) const = default;
    };

    struct Contents {
        QString text;
        Form form;
        // Neither a mark nor strict UTF-8 read it: the encoding was guessed from the fallback list.
        bool decodedViaFallback = false;
        QByteArray bytes; // the file as read
    };

    // The largest document the editor opens: a larger one kept the window from answering for
    // most of a minute while it loaded.
    static constexpr qint64 maxDocumentBytes = 4 * 1024 * 1024;
    // What the editor holds: as much text as it opens, and lines it lays out without holding the
    // app (one of 3 MB took it minutes).
    static constexpr TextBound bound{maxDocumentBytes, 10'000};

    // Why a file was not read.
    enum class Refusal { unreadable, tooLarge, lineTooLong };

    // Nothing when the path is not a regular file (after symbolic links), is larger than
    // `maxDocumentBytes`, cannot be read, decodes in none of the encodings tried (the one a mark
    // names or else strict UTF-8, then UTF-8, GB 18030, Windows-1252 and Mac OS Roman), or has a
    // line longer than `bound` takes; `refusal` then says which. Never blocks on a FIFO or a device.
    static std::optional<Contents> read(const QString &path, Refusal *refusal = nullptr);
    // The bytes of a regular file of at most `maxBytes`, with the same rules.
    static std::optional<QByteArray> readBytes(const QString &path, QString *error = nullptr,
                                               qint64 maxBytes = std::numeric_limits<qint64>::max());

    // Nothing when the form's encoding cannot hold every character of `text` (UTF-8 holds all).
    static std::optional<QByteArray> encode(const QString &text, const Form &form);

    // Replaces the file at `path` atomically, at the end of its chain of symbolic links so that a
    // linked document stays a link. An existing file keeps its permission bits; a new one is
    // 0600. The folder must exist. Returns the system's reason on failure.
    static std::optional<QString> replace(const QString &path, const QByteArray &bytes);
    // The path a write to `path` lands on: `path` with its symbolic links followed, as far as
    // they lead (a dangling link gives the missing target).
    static QString resolvedTarget(const QString &path, QString *error = nullptr);
    // The permission bits of the regular file at `path`, following links; nothing when there is none.
    static std::optional<int> modeOf(const QString &path);
};

} // namespace tavrix
