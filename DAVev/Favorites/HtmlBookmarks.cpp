#include "DAVev/Favorites/HtmlBookmarks.h"

#include "DAVev/Core/IcuRegex.h"

#include <QStringDecoder>

#include <unicode/uregex.h>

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
    static const IcuRegex link(QStringLiteral(R"re(<a\s+[^>]*href="([^"]+)"[^>]*>(.*?)</a>)re"), UREGEX_DOTALL | UREGEX_CASE_INSENSITIVE);
    QList<ImportedBookmark> out;
    for (const IcuRegex::Match &match : link.allMatches(text)) {
        const QString url = decodeReferences(match.captured(text, 1));
        if (url.startsWith(QStringLiteral("http")))
            out << ImportedBookmark{url, decodeReferences(match.captured(text, 2)), QString()};
    }
    return out;
}

} // namespace tavrix
