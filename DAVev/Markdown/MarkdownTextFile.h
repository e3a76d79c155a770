#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tavrix {

// A document's text on disk. What a file keeps that the text does not (its encoding, a
// byte-order mark and its line-break style) is read off the file and put back when it is
// written, so an unedited document is saved byte for byte. The text in between always breaks
// lines with "\n" and never starts with a mark.
class MarkdownTextFile {
public:
    enum class LineBreak { lf, crlf, cr };

    struct Form {
        QString encoding = QStringLiteral("UTF-8"); // an ICU converter name
        bool byteOrderMark = false;
        LineBreak lineBreak = LineBreak::lf; // of the file's first break

        bool operator==(const Form &) const = default;
    };

    struct Contents {
        QString text;
        Form form;
        // Neither a mark nor strict UTF-8 read it: the encoding was guessed from the fallback list.
        bool decodedViaFallback = false;
    };

    // Nothing when the path is not a regular file (after symbolic links), cannot be read, or
    // decodes in none of the encodings tried: the one a mark names or else strict UTF-8, then
    // UTF-8, GB 18030, Windows-1252 and Mac OS Roman. Never blocks on a FIFO or a device.
    static std::optional<Contents> read(const QString &path);
    // The bytes of a regular file, with the same rules.
    static std::optional<QByteArray> readBytes(const QString &path, QString *error = nullptr);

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
