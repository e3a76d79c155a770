#include "DAVev/Markdown/MarkdownDialogs.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Markdown/MarkdownTextFile.h"

namespace tavrix {

MarkdownDialogs::AlertTexts MarkdownDialogs::texts(Alert alert)
{
    const QString saveFailedTitle = QStringLiteral("md.saveFailed.title");
    const QString saveFailedBody = QStringLiteral("md.saveFailed.body");
    const QString cancel = QStringLiteral("common.cancel");
    const QString discard = QStringLiteral("md.close.discard");
    switch (alert) {
    case Alert::saveFailed:
        return {saveFailedTitle, saveFailedBody, {}};
    case Alert::externalChange:
        return {QStringLiteral("md.external.title"), QStringLiteral("md.external.body"),
                {QStringLiteral("md.external.reload"), QStringLiteral("md.external.keep"), cancel}};
    case Alert::openFailed:
        return {QStringLiteral("md.openFailed.title"), QStringLiteral("md.openFailed.body"), {}};
    case Alert::openTooLarge:
        return {QStringLiteral("md.openFailed.title"), QStringLiteral("md.openTooLarge.body"), {}};
    case Alert::openLineTooLong:
        return {QStringLiteral("md.openFailed.title"), QStringLiteral("md.openLineTooLong.body"), {}};
    case Alert::close:
        return {QStringLiteral("md.close.title"), QStringLiteral("md.close.body"), {QStringLiteral("common.save"), discard, cancel}};
    case Alert::saveFailedClose:
        return {saveFailedTitle, saveFailedBody, {QStringLiteral("md.saveAs"), discard, cancel}};
    case Alert::keptText:
        // Closed without an answer, the text stays for the next start.
        return {QStringLiteral("md.kept.title"), QStringLiteral("md.kept.body"),
                {QStringLiteral("md.kept.restore"), discard, QStringLiteral("md.kept.later")}};
    case Alert::keptDocument:
        return {QStringLiteral("md.keptDoc.title"), QStringLiteral("md.keptDoc.body"),
                {QStringLiteral("md.kept.restore"), discard, QStringLiteral("md.kept.later")}};
    case Alert::keptUnopenable:
        return {QStringLiteral("md.keptFile.title"), QStringLiteral("md.keptFile.body"),
                {QStringLiteral("md.saveAs"), discard, QStringLiteral("md.kept.later")}};
    }
    return {};
}

QString MarkdownDialogs::title(Alert alert, const QString &detail)
{
    if (alert == Alert::keptDocument)
        return L(texts(alert).titleKey, detail);
    return L10n::string(texts(alert).titleKey);
}

QString MarkdownDialogs::body(Alert alert, const QString &detail)
{
    const bool saveFailed = alert == Alert::saveFailed || alert == Alert::saveFailedClose;
    if (saveFailed && !detail.isEmpty())
        return L(QStringLiteral("md.saveFailed.because"), detail);
    if (alert == Alert::openLineTooLong)
        return Lp(texts(alert).bodyKey, MarkdownTextFile::bound.lineLength);
    if (alert == Alert::keptUnopenable)
        return L(texts(alert).bodyKey, detail);
    return L(texts(alert).bodyKey);
}

} // namespace tavrix
