#include "tests/Support/FakeWebView.h"

#include <gtest/gtest.h>

namespace tavrix::test {

namespace {

template <typename Pending>
Pending takeOldest(std::vector<Pending> &pending)
{
    Pending oldest = std::move(pending.front());
    pending.erase(pending.begin());
    return oldest;
}

} // namespace

void FakeWebView::loadPage(const QString &folder, const QString &page)
{
    ++loads;
    loadedFolder = folder;
    loadedPage = page;
}

void FakeWebView::runScript(const QString &script)
{
    if (beforeScript)
        beforeScript(script);
    scripts << script;
}

void FakeWebView::runScript(const QString &script, ScriptResult done)
{
    runScript(script);
    pendingScripts.push_back({script, std::move(done)});
}

void FakeWebView::runAsyncScript(const QString &body, AsyncResult done)
{
    pendingAsync.push_back({body, std::move(done)});
}

void FakeWebView::setMessageHandler(const QStringList &names, MessageHandler handler)
{
    messageNames = names;
    m_handler = std::move(handler);
}

void FakeWebView::printToPdf(const QSizeF &pointSize, PdfResult done)
{
    pendingPdfs.push_back({pointSize, std::move(done)});
}

void FakeWebView::finishLoad(bool ok)
{
    if (m_loadFinished)
        m_loadFinished(ok);
}

void FakeWebView::endRenderer()
{
    if (m_ended)
        m_ended();
}

void FakeWebView::post(const QString &name, const QJsonValue &body)
{
    if (m_handler && messageNames.contains(name))
        m_handler(name, body);
}

void FakeWebView::answerScript(const QVariant &result)
{
    ASSERT_FALSE(pendingScripts.empty()) << "no script waits for a result";
    takeOldest(pendingScripts).done(result);
}

void FakeWebView::settleAsync(bool settled, const QJsonValue &value)
{
    ASSERT_FALSE(pendingAsync.empty()) << "no async script waits";
    takeOldest(pendingAsync).done(settled, value);
}

void FakeWebView::answerPdf(const QByteArray &pdf)
{
    ASSERT_FALSE(pendingPdfs.empty()) << "no PDF was asked for";
    takeOldest(pendingPdfs).done(pdf);
}

} // namespace tavrix::test
