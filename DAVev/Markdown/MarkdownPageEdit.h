#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tavrix {

// The calls that render `text` on a page that last rendered `previous` (a new page holds the
// empty text): only the stretch between their common start and common end, in pieces of at most
// `pieceLength` code units, never half of a surrogate pair. Each call is written as it is taken,
// so that a long document is never quoted whole in one turn; the last renders, followed by
// `after`.
class MarkdownPageEdit {
public:
    MarkdownPageEdit(QStringView previous, const QString &text, bool dark, const std::optional<QString> &baseDir,
                     qsizetype pieceLength, const QString &after = QString());

    bool done() const { return m_done; }
    QString next();
    // Every call not yet taken.
    QStringList rest();

private:
    // Shared with the caller's copy: const, since reading a character of a shared string through
    // a non-const reference copies it whole.
    const QString m_text;
    qsizetype m_start = 0;
    qsizetype m_removed = 0;
    qsizetype m_from = 0; // the next code unit of the insertion to send
    qsizetype m_to = 0;
    bool m_dark = false;
    std::optional<QString> m_baseDir;
    qsizetype m_pieceLength;
    QString m_after;
    bool m_done = false;
};

} // namespace tavrix
