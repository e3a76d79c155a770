#include "DAVev/Favorites/HtmlBookmarks.h"

#include <QStringDecoder>

namespace tavrix {

namespace {

struct CharacterReference {
    const char16_t *name;
    QChar character;
};

constexpr CharacterReference characterReferences[] = {
    {u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&#39;", u'\''}, {u"&quot;", u'"'},
};

} // namespace

QString HtmlBookmarks::decodeReferences(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        bool decoded = false;
        if (text.at(i) == u'&') {
            for (const CharacterReference &reference : characterReferences) {
                const QStringView name(reference.name);
                if (QStringView(text).sliced(i).startsWith(name)) {
                    out += reference.character;
                    i += name.size();
                    decoded = true;
                    break;
                }
            }
        }
        if (!decoded)
            out += text.at(i++);
    }
    return out;
}

QList<ImportedBookmark> HtmlBookmarks::read(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return {};
    QList<ImportedBookmark> out;
    for (const Link &link : links(text)) {
        const QString url = decodeReferences(link.url.toString());
        if (url.startsWith(QStringLiteral("http")))
            out << ImportedBookmark{url, decodeReferences(link.title.toString()), QString()};
    }
    return out;
}

namespace {

// The next place of a needle at or after a position that never goes back: searched again only
// once the position has passed the last place found, so the text is read once per needle
// however its tags are left open (a backtracking expression took minutes on unclosed tags).
class Finder {
public:
    Finder(QStringView text, QStringView needle) : m_text(text), m_needle(needle) {}
    qsizetype from(qsizetype at)
    {
        if (m_found != notFound && m_found < at)
            m_found = m_text.indexOf(m_needle, at, Qt::CaseInsensitive);
        return m_found;
    }

private:
    static constexpr qsizetype notFound = -1;
    QStringView m_text;
    QStringView m_needle;
    qsizetype m_found = -2;
};

} // namespace

QList<HtmlBookmarks::Link> HtmlBookmarks::links(QStringView text)
{
    Finder opening(text, u"<a"), tagEnd(text, u">"), href(text, u"href=\""), quote(text, u"\""), closing(text, u"</a>");
    QList<Link> out;
    qsizetype at = 0;
    for (;;) {
        const qsizetype open = opening.from(at);
        if (open < 0 || open + 2 >= text.size())
            return out;
        at = open + 2;
        if (!text.at(at).isSpace())
            continue;
        const qsizetype end = tagEnd.from(at);
        const qsizetype attribute = href.from(at);
        if (end < 0 || attribute < 0)
            return out;
        if (attribute > end)
            continue;
        const qsizetype valueStart = attribute + 6;
        const qsizetype valueEnd = quote.from(valueStart);
        if (valueEnd < 0)
            return out;
        // The address may hold a ">": the tag ends at the first one after it.
        const qsizetype bodyStart = tagEnd.from(valueEnd) + 1;
        const qsizetype close = bodyStart > 0 ? closing.from(bodyStart) : -1;
        if (close < 0)
            return out;
        if (valueEnd > valueStart)
            out << Link{text.sliced(valueStart, valueEnd - valueStart), text.sliced(bodyStart, close - bodyStart)};
        at = close + 4;
    }
}

} // namespace tavrix
