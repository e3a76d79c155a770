#include "DAVev/Markdown/MarkdownPageEdit.h"

#include "DAVev/Markdown/MarkdownPageScripts.h"
#include "Platform/Files/JsonWriter.h"

#include <QStringBuilder>

#include <algorithm>

namespace tavrix {

MarkdownPageEdit::MarkdownPageEdit(QStringView previous, const QString &text, bool dark,
                                   const std::optional<QString> &baseDir, qsizetype pieceLength, const QString &after)
    : m_text(text), m_dark(dark), m_baseDir(baseDir), m_pieceLength(std::max<qsizetype>(2, pieceLength)), m_after(after)
{
    const qsizetype shorter = std::min(previous.size(), text.size());
    m_start = std::mismatch(text.begin(), text.begin() + shorter, previous.begin()).first - text.begin();
    if (m_start > 0 && text[m_start - 1].isHighSurrogate())
        --m_start;
    qsizetype end = 0; // code units kept at the end of both
    while (end < shorter - m_start && text[text.size() - 1 - end] == previous[previous.size() - 1 - end])
        ++end;
    if (end > 0 && text[text.size() - end].isLowSurrogate())
        --end;
    m_removed = previous.size() - end - m_start;
    m_from = m_start;
    m_to = text.size() - end;
}

QString MarkdownPageEdit::next()
{
    if (m_to - m_from > m_pieceLength) {
        const qsizetype length = m_text[m_from + m_pieceLength - 1].isHighSurrogate() ? m_pieceLength - 1 : m_pieceLength;
        const QStringView piece = QStringView(m_text).sliced(m_from, length);
        m_from += length;
        return QStringLiteral("tPiece(") % platform::JsonWriter::quoted(piece) % QStringLiteral(");");
    }
    m_done = true;
    const QStringView inserted = QStringView(m_text).sliced(m_from, m_to - m_from);
    QString call = QStringLiteral("tRenderEdit(") % QString::number(m_start) % QStringLiteral(", ") % QString::number(m_removed)
                   % QStringLiteral(", ") % platform::JsonWriter::quoted(inserted) % QStringLiteral(", {dark:")
                   % (m_dark ? QStringLiteral("true") : QStringLiteral("false")) % QStringLiteral(", baseDir:")
                   % MarkdownPageScripts::jsonString(m_baseDir) % QStringLiteral("});");
    return m_after.isEmpty() ? call : call + u' ' + m_after;
}

QStringList MarkdownPageEdit::rest()
{
    QStringList calls;
    while (!m_done)
        calls << next();
    return calls;
}

} // namespace tavrix
