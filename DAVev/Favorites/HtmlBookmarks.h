#pragma once

#include "DAVev/Favorites/ImportedBookmark.h"

#include <QByteArray>
#include <QList>
#include <QStringView>

namespace tavrix {

// The links of an HTML bookmark export whose address begins with "http", all without a group.
// Address and title have "&amp;", "&lt;", "&gt;", "&#39;" and "&quot;" decoded in one pass
// (exports escape the "&" of every query); other markup stays. Text that is not UTF-8 gives none.
class HtmlBookmarks {
public:
    static QList<ImportedBookmark> read(const QByteArray &bytes);
    static QString decodeReferences(const QString &text);

private:
    // An "<a …href="…"…>…</a>" of the text, its address and its body as they stand.
    struct Link {
        QStringView url;
        QStringView title;
    };
    static QList<Link> links(QStringView text);
};

} // namespace tavrix
