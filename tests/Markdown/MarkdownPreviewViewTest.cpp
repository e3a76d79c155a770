#include "DAVev/Markdown/MarkdownPreviewView.h"
#include "tests/Support/FakePasteboard.h"
#include "tests/Support/FakeWebView.h"
#include "tests/Support/FakeWorkspace.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace tavrix::test {

namespace {

const QString fontList = QStringLiteral("Inter, sans-serif");

// A preview over a fake web view, with a page folder holding an index.html.
class MarkdownPreviewViewTest : public ::testing::Test {
protected:
    MarkdownPreviewViewTest()
    {
        pageFolder = TestHome::path() + QStringLiteral("/MarkdownWeb");
        QDir().mkpath(pageFolder);
        QFile page(pageFolder + QStringLiteral("/index.html"));
        page.open(QIODevice::WriteOnly);
        page.write("<!DOCTYPE html>");
        page.close();
        preview = std::make_unique<MarkdownPreviewView>(scheduler, pasteboard, workspace, [this] { return makeView(); }, pageFolder);
        preview->setOnPreviewScroll([this](double line) { scrolled.push_back(line); });
        preview->setOnTask([this](int line, bool checked) { tasks.emplace_back(line, checked); });
    }

    platform::WebEngine::Outcome makeView()
    {
        auto fake = std::make_unique<FakeWebView>();
        web = fake.get();
        return std::unique_ptr<platform::WebView>(std::move(fake));
    }

    static MarkdownPreviewView::Input input(const QString &text, double line = 12.35,
                                            const QString &theme = QStringLiteral("github"))
    {
        return {text, {theme, QStringLiteral("#4EA3FF"), 15.0, 1.7, fontList}, std::nullopt, line};
    }

    // Loaded with `first` and its scripts taken.
    void loadWith(const MarkdownPreviewView::Input &first)
    {
        preview->update(first);
        web->finishLoad();
        web->scripts.clear();
    }

    QString pageFolder;
    ManualScheduler scheduler;
    FakePasteboard pasteboard;
    FakeWorkspace workspace;
    FakeWebView *web = nullptr;
    std::unique_ptr<MarkdownPreviewView> preview;
    std::vector<double> scrolled;
    std::vector<std::pair<int, bool>> tasks;
};

TEST_F(MarkdownPreviewViewTest, TheFirstLoadSendsTheAppearanceThenOneRenderWithSyncAndPulse)
{
    EXPECT_EQ(web->loadedFolder, pageFolder);
    EXPECT_EQ(web->loadedPage, QStringLiteral("index.html"));
    preview->update(input(QStringLiteral("# Old")));
    preview->update(input(QStringLiteral("# A/B \"q\"")));
    EXPECT_TRUE(web->scripts.isEmpty());
    web->finishLoad();
    EXPECT_EQ(web->scripts, QStringList({
                                QStringLiteral(R"(tSetTheme("github", "#4EA3FF", 15.0, 1.7, "Inter, sans-serif");)"),
                                QStringLiteral(R"(tRender("# A\/B \"q\"", {dark:false, baseDir:null}); tSyncToLine(12.35); tPulse(12.35);)"),
                            }));
}

TEST_F(MarkdownPreviewViewTest, EachUpdateSendsOnlyWhatChanged)
{
    const QString text = QStringLiteral("text");
    MarkdownPreviewView::Input typed = input(QStringLiteral("text!"), 2.0);
    MarkdownPreviewView::Input dark = input(text, 2.0, QStringLiteral("dark"));
    MarkdownPreviewView::Input accent = input(text, 2.0);
    accent.appearance.accent = QStringLiteral("#FF0000");
    MarkdownPreviewView::Input folder = input(text, 2.5);
    folder.baseDir = QStringLiteral("/home/me/Notes");
    const struct {
        const char *name;
        MarkdownPreviewView::Input next;
        QStringList scripts;
    } cases[] = {
        {"same values", input(text, 2.0), {}},
        {"moved by 0.01", input(text, 2.01), {}},
        {"moved by 0.011", input(text, 2.011), {QStringLiteral("tSyncToLine(2.011);")}},
        {"typing", typed, {QStringLiteral(R"(tRenderEdit(4, 0, "!", {dark:false, baseDir:null}); tPulse(2.0);)")}},
        {"theme to dark", dark,
         {QStringLiteral(R"(tSetTheme("dark", "#4EA3FF", 15.0, 1.7, "Inter, sans-serif");)"),
          QStringLiteral(R"(tRenderEdit(4, 0, "", {dark:true, baseDir:null}); tSyncToLine(2.0);)")}},
        {"accent alone", accent, {QStringLiteral(R"(tSetTheme("github", "#FF0000", 15.0, 1.7, "Inter, sans-serif");)")}},
        {"folder and line", folder,
         {QStringLiteral(R"(tRenderEdit(4, 0, "", {dark:false, baseDir:"\/home\/me\/Notes"}); tSyncToLine(2.5); tPulse(2.5);)")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        preview = std::make_unique<MarkdownPreviewView>(scheduler, pasteboard, workspace, [this] { return makeView(); }, pageFolder);
        loadWith(input(text, 2.0));
        preview->update(c.next);
        EXPECT_EQ(web->scripts, c.scripts);
    }
}

// A long text goes in pieces, one a turn, so that no turn carries it all; what is sent meanwhile
// waits its turn, and a new page drops what the old one was still to get.
TEST_F(MarkdownPreviewViewTest, ALongTextGoesInPiecesOneATurnAndWhatFollowsWaits)
{
    const QString longText(MarkdownPreviewView::pieceLength * 2 + 5, u'x');
    loadWith(input(QStringLiteral("short"), 2.0));
    preview->update(input(longText, 2.0));
    ASSERT_EQ(web->scripts.size(), 1);
    EXPECT_TRUE(web->scripts[0].startsWith(QStringLiteral("tPiece(\"xxx")));
    preview->update(input(longText, 7.0));
    EXPECT_EQ(web->scripts.size(), 1) << "the scroll waits for the render";
    scheduler.runPending();
    scheduler.runPending();
    ASSERT_EQ(web->scripts.size(), 4);
    EXPECT_TRUE(web->scripts[1].startsWith(QStringLiteral("tPiece(\"xxx")));
    EXPECT_TRUE(web->scripts[2].startsWith(QStringLiteral("tRenderEdit(0, 5, \"xxx")));
    EXPECT_TRUE(web->scripts[2].endsWith(QStringLiteral("tPulse(2.0);")));
    EXPECT_EQ(web->scripts[3], QStringLiteral("tSyncToLine(7.0);"));
    qsizetype sent = 0;
    for (const QString &script : web->scripts.first(3))
        sent += script.count(u'x');
    EXPECT_EQ(sent, longText.size());

    preview->update(input(longText + QStringLiteral("y") + longText, 7.0));
    EXPECT_EQ(web->scripts.size(), 5);
    web->scripts.clear();
    web->endRenderer();
    preview->update(input(QStringLiteral("after"), 7.0));
    web->finishLoad();
    scheduler.advance(1);
    ASSERT_EQ(web->scripts.size(), 2) << web->scripts.join(u'\n').left(200).toStdString();
    EXPECT_TRUE(web->scripts[1].startsWith(QStringLiteral(R"(tRender("after")")));
}

TEST_F(MarkdownPreviewViewTest, TheAssetRootFollowsTheDocumentBeforeAnythingIsSent)
{
    std::vector<std::optional<QString>> rootsAtSend;
    web->beforeScript = [&](const QString &) { rootsAtSend.push_back(preview->assetHandler().allowedRoot); };
    MarkdownPreviewView::Input saved = input(QStringLiteral("x"));
    saved.baseDir = QStringLiteral("/home/me/Notes");
    preview->update(saved);
    web->finishLoad();
    ASSERT_EQ(rootsAtSend.size(), 2u);
    EXPECT_EQ(rootsAtSend.front(), QStringLiteral("/home/me/Notes"));
    preview->update(input(QStringLiteral("x")));
    EXPECT_EQ(rootsAtSend.back(), std::nullopt);
    EXPECT_EQ(preview->assetHandler().allowedRoot, std::nullopt);
}

TEST_F(MarkdownPreviewViewTest, TextThatCannotBeEncodedSendsTheAppearanceAlone)
{
    preview->update(input(QString(QChar(0xDC00))));
    web->finishLoad();
    EXPECT_EQ(web->scripts.size(), 1);
    EXPECT_TRUE(web->scripts.front().startsWith(QStringLiteral("tSetTheme(")));
}

// A reload is a new document: it gets everything again.
TEST_F(MarkdownPreviewViewTest, EveryFinishedLoadStartsFromNothing)
{
    loadWith(input(QStringLiteral("kept")));
    web->finishLoad();
    ASSERT_EQ(web->scripts.size(), 2);
    EXPECT_TRUE(web->scripts[0].startsWith(QStringLiteral("tSetTheme(")));
    EXPECT_EQ(web->scripts[1], QStringLiteral(R"(tRender("kept", {dark:false, baseDir:null}); tSyncToLine(12.35); tPulse(12.35);)"));
}

TEST_F(MarkdownPreviewViewTest, AnEndedRendererIsReloadedOnTheNextUpdateOnce)
{
    loadWith(input(QStringLiteral("before")));
    web->endRenderer();
    web->endRenderer();
    EXPECT_EQ(web->loads, 1);
    preview->update(input(QStringLiteral("after")));
    EXPECT_EQ(web->loads, 2);
    EXPECT_TRUE(web->scripts.isEmpty());
    preview->update(input(QStringLiteral("after")));
    EXPECT_EQ(web->loads, 2);
    web->finishLoad();
    ASSERT_EQ(web->scripts.size(), 2);
    EXPECT_TRUE(web->scripts[1].startsWith(QStringLiteral(R"(tRender("after")")));
}

TEST_F(MarkdownPreviewViewTest, MessagesOfTheRightShapeAreHeard)
{
    loadWith(input(QStringLiteral("x")));
    EXPECT_EQ(web->messageNames, QStringList({QStringLiteral("tscroll"), QStringLiteral("tcopy"), QStringLiteral("ttask")}));
    const QJsonObject task{{QStringLiteral("line"), 4}, {QStringLiteral("checked"), true}};
    const QJsonObject numericFlag{{QStringLiteral("line"), 7.9}, {QStringLiteral("checked"), 0}};
    const QJsonObject lineOnly{{QStringLiteral("line"), 4}};
    const QJsonObject textLine{{QStringLiteral("line"), QStringLiteral("4")}, {QStringLiteral("checked"), true}};
    const std::pair<QString, QJsonValue> messages[] = {
        {QStringLiteral("tscroll"), QStringLiteral("3")},
        {QStringLiteral("tscroll"), 3},
        {QStringLiteral("ttask"), task},
        {QStringLiteral("ttask"), numericFlag},
        {QStringLiteral("ttask"), lineOnly},
        {QStringLiteral("ttask"), textLine},
        {QStringLiteral("ttask"), QJsonValue(4)},
        {QStringLiteral("tcopy"), 42},
        {QStringLiteral("tcopy"), QStringLiteral("copied code")},
        {QStringLiteral("TSCROLL"), 5},
        {QStringLiteral("tunknown"), 5},
    };
    for (const auto &[name, body] : messages)
        web->post(name, body);
    EXPECT_EQ(scrolled, std::vector<double>{3.0});
    EXPECT_EQ(tasks, (std::vector<std::pair<int, bool>>{{4, true}, {7, false}}));
    EXPECT_EQ(pasteboard.writes, 1);
    EXPECT_EQ(pasteboard.text(), QStringLiteral("copied code"));
}

TEST_F(MarkdownPreviewViewTest, LinksOpenOutsideAndThePreviewStays)
{
    const struct {
        const char *url;
        const char *opened;
    } cases[] = {
        {"HTTPS://example.com/a", "open url https://example.com/a"},
        {"http://example.com", "open url http://example.com"},
        {"mailto:me@example.com", "open url mailto:me@example.com"},
        {"file:///home/me/Notes/other.md", "open /home/me/Notes/other.md"},
        {"data:text/html,<b>x</b>", nullptr},
        {"javascript:alert(1)", nullptr},
        {"tvasset://a/home/me/a.png", nullptr},
        {"about:blank", nullptr},
    };
    for (const auto &c : cases) {
        workspace.journal.clear();
        EXPECT_FALSE(web->navigationPolicy(QUrl(QString::fromLatin1(c.url)))) << c.url;
        EXPECT_EQ(workspace.journal, c.opened ? QStringList{QString::fromLatin1(c.opened)} : QStringList()) << c.url;
    }
}

// A local file that cannot be opened is said, with the system's reason; an address that opens
// says nothing.
TEST_F(MarkdownPreviewViewTest, ALocalFileThatDoesNotOpenIsSaid)
{
    std::vector<std::pair<QString, QString>> failed;
    preview->setOnOpenFailed([&](const QString &path, const QString &reason) { failed.emplace_back(path, reason); });
    EXPECT_FALSE(web->navigationPolicy(QUrl(QStringLiteral("file:///home/me/Notes/other.md"))));
    EXPECT_TRUE(failed.empty());
    workspace.openSucceeds = false;
    for (const char *url : {"file:///home/me/Notes/gone.md", "https://example.com"})
        EXPECT_FALSE(web->navigationPolicy(QUrl(QString::fromLatin1(url))));
    EXPECT_EQ(failed, (std::vector<std::pair<QString, QString>>{{"/home/me/Notes/gone.md", "no application"}}));
}

TEST_F(MarkdownPreviewViewTest, WithoutItsPageThePreviewSaysSoAndStartsNoEngine)
{
    bool asked = false;
    const auto neverAsked = [&]() -> platform::WebEngine::Outcome {
        asked = true;
        return QStringLiteral("unused");
    };
    LogCapture log;
    MarkdownPreviewView missing(scheduler, pasteboard, workspace, neverAsked, TestHome::path() + QStringLiteral("/nowhere"));
    EXPECT_TRUE(missing.unavailable());
    EXPECT_FALSE(asked);
    EXPECT_EQ(missing.webView(), nullptr);
    MarkdownPreviewView noModule(scheduler, pasteboard, workspace, [] { return platform::WebEngine::Outcome(QStringLiteral("no module")); },
                                 pageFolder);
    EXPECT_TRUE(noModule.unavailable());
    noModule.update(input(QStringLiteral("x")));
    EXPECT_EQ(log.errors(), QStringList({QStringLiteral("md: preview unavailable: the preview page is missing from the resource bundle"),
                                         QStringLiteral("md: preview unavailable: no module")}));
}

} // namespace

} // namespace tavrix::test
