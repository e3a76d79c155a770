#include "DAVev/Markdown/MarkdownExporter.h"
#include "DAVev/Markdown/MarkdownPageScripts.h"
#include "tests/Support/FakeWebView.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tavrix::test {

namespace {

// A PNG by its signature.
const QByteArray pngData = QByteArray("\x89PNG\r\n\x1a\nDATA", 12);

void putFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Exports on virtual time into a temporary home, with a page folder of small style sheets.
class MarkdownExporterTest : public ::testing::Test {
protected:
    MarkdownExporterTest()
    {
        home = QFileInfo(TestHome::path()).canonicalFilePath();
        pageFolder = home + QStringLiteral("/MarkdownWeb");
        putFile(pageFolder + QStringLiteral("/index.html"), "<!DOCTYPE html>");
        putFile(pageFolder + QStringLiteral("/katex.min.css"),
                "@font-face{src:url(fonts/A.woff2) format(\"woff2\"),url(fonts/A.woff) format(\"woff\")}"
                ".b{src:url(\"fonts/A.woff2\")}.c{src:url(fonts/B.WOFF2)}");
        putFile(pageFolder + QStringLiteral("/fonts/A.woff2"), "AAA");
        putFile(pageFolder + QStringLiteral("/fonts/A.woff"), "old");
        putFile(pageFolder + QStringLiteral("/fonts/B.WOFF2"), "BBB");
        putFile(pageFolder + QStringLiteral("/hljs-light.css"), ".hljs{}");
        putFile(pageFolder + QStringLiteral("/editor.css"), "body{}");
        notes = home + QStringLiteral("/Notes");
        putFile(notes + QStringLiteral("/pic.png"), pngData);
    }

    // Every export of the test ends before the next test: the list of running ones is shared.
    ~MarkdownExporterTest() override
    {
        for (int round = 0; round < 4 && !MarkdownExporter::live().empty(); ++round) {
            for (FakeWebView *web : views) {
                if (std::none_of(MarkdownExporter::live().begin(), MarkdownExporter::live().end(),
                                 [web](const auto &exporter) { return exporter->webView() == web; }))
                    continue;
                while (!web->pendingScripts.empty())
                    web->answerScript(QVariant());
                while (!web->pendingAsync.empty())
                    web->settleAsync(false);
                while (!web->pendingPdfs.empty())
                    web->answerPdf({});
            }
            scheduler.advance(MarkdownExporter::loadTimeout + MarkdownExporter::readinessFallback);
        }
        EXPECT_TRUE(MarkdownExporter::live().empty());
    }

    MarkdownExporter::Services services()
    {
        return {scheduler,
                [this] {
                    auto fake = std::make_unique<FakeWebView>();
                    views.push_back(fake.get());
                    return platform::WebEngine::Outcome(std::unique_ptr<platform::WebView>(std::move(fake)));
                },
                pageFolder,
                [this](const QString &title, const QString &text) { notices << title + QStringLiteral(" | ") + text; }};
    }

    // Starts an export to `destination` and returns its web view.
    FakeWebView *start(MarkdownExportFormat format, const QString &destination, const QString &text = QStringLiteral("# Hi"))
    {
        MarkdownExporter::Request request{text, format, QStringLiteral("Notes"), notes, notes};
        MarkdownExporter::exportDocument(services(), request, [&](const QString &, MarkdownExportFormat) {
            return std::optional<QString>(destination);
        });
        return views.empty() ? nullptr : views.back();
    }

    // The page loads, renders and declares itself ready at once.
    static void renderReady(FakeWebView *web)
    {
        web->finishLoad();
        web->answerScript(QVariant());
        web->settleAsync(true);
    }

    QString home;
    QString pageFolder;
    QString notes;
    ManualScheduler scheduler;
    std::vector<FakeWebView *> views;
    QStringList notices;
    LogCapture log;
};

TEST_F(MarkdownExporterTest, TheProposedNameFollowsTheDocumentAndFormat)
{
    using Request = MarkdownExporter::Request;
    EXPECT_EQ(MarkdownExporter::proposedPath(Request{{}, MarkdownExportFormat::html, QStringLiteral("Notes.md"), notes, {}}),
              notes + QStringLiteral("/Notes.html"));
    EXPECT_EQ(MarkdownExporter::proposedPath(Request{{}, MarkdownExportFormat::png, QStringLiteral("Notes"), notes, {}}),
              notes + QStringLiteral("/Notes.png"));
    EXPECT_EQ(MarkdownExporter::proposedPath(Request{{}, MarkdownExportFormat::pdf, std::nullopt, std::nullopt, {}}),
              QStringLiteral("Untitled.pdf"));
    EXPECT_EQ(MarkdownExporter::proposedPath(Request{{}, MarkdownExportFormat::pdf, QString(), std::nullopt, {}}),
              QStringLiteral("Untitled.pdf"));
}

TEST_F(MarkdownExporterTest, ACancelledPanelStartsNothing)
{
    MarkdownExporter::exportDocument(services(), {QStringLiteral("x"), MarkdownExportFormat::pdf, {}, {}, {}},
                                     [](const QString &, MarkdownExportFormat) { return std::optional<QString>(); });
    EXPECT_TRUE(views.empty());
    EXPECT_TRUE(MarkdownExporter::live().empty());
}

TEST_F(MarkdownExporterTest, RendersInTheLightLookThenWaitsForTheDeclaredReadiness)
{
    const QString destination = notes + QStringLiteral("/out.html");
    FakeWebView *web = start(MarkdownExportFormat::html, destination, QStringLiteral("a/b"));
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->loadedPage, QStringLiteral("index.html"));
    ASSERT_NE(MarkdownExporter::live().front()->host(), nullptr);
    EXPECT_TRUE(MarkdownExporter::live().front()->host()->testAttribute(Qt::WA_ShowWithoutActivating));
    web->finishLoad();
    ASSERT_EQ(web->scripts.size(), 1);
    EXPECT_EQ(web->scripts.front(),
              QStringLiteral(R"(tSetTheme(false); tRender("a\/b", {dark:false, baseDir:"%1"});)").arg(QString(notes).replace(u'/', QStringLiteral("\\/"))));
    web->answerScript(QVariant());
    ASSERT_EQ(web->pendingAsync.size(), 1u);
    EXPECT_EQ(web->pendingAsync.front().body, QStringLiteral("await tExportReady(); return true;"));
    scheduler.advance(2.0);
    EXPECT_EQ(web->scripts.size(), 1);
    web->settleAsync(true);
    ASSERT_EQ(web->scripts.size(), 2);
    EXPECT_EQ(web->scripts.back(), QStringLiteral("document.getElementById('content').innerHTML"));
    scheduler.advance(10.0);
    EXPECT_EQ(web->scripts.size(), 2);
}

TEST_F(MarkdownExporterTest, AFailedReadinessProducesAtOnceAndASilentPageAfterTheFallback)
{
    FakeWebView *failing = start(MarkdownExportFormat::pdf, notes + QStringLiteral("/a.pdf"));
    failing->finishLoad();
    failing->answerScript(QVariant());
    failing->settleAsync(false, QStringLiteral("ReferenceError: tExportReady is not defined"));
    EXPECT_EQ(failing->scripts.back(), QStringLiteral("[document.body.scrollWidth, document.body.scrollHeight]"));

    FakeWebView *silent = start(MarkdownExportFormat::pdf, notes + QStringLiteral("/b.pdf"));
    silent->finishLoad();
    scheduler.advance(5.9);
    EXPECT_EQ(silent->scripts.size(), 1);
    scheduler.advance(0.2);
    EXPECT_EQ(silent->scripts.size(), 2);
    silent->answerScript(QVariant());
    silent->settleAsync(true);
    EXPECT_EQ(silent->scripts.size(), 2);
}

TEST_F(MarkdownExporterTest, PageSizesFallBackTo860By1200)
{
    const struct {
        const char *name;
        QVariant result;
        QSize size;
    } cases[] = {
        {"a list", QVariantList{900.0, 3000.0}, {900, 3000}},
        {"not a list", QStringLiteral("900,3000"), {860, 1200}},
        {"empty", QVariantList{}, {860, 1200}},
        {"texts", QVariantList{QStringLiteral("9"), QStringLiteral("9")}, {860, 1200}},
        {"one number", QVariantList{2000.0}, {2000, 2000}},
        {"nothing", QVariant(), {860, 1200}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MarkdownExporter::pageSize(c.result), c.size) << c.name;
}

// A tall document continues on pages of at most 14,400 pt; a short one stays one page.
TEST_F(MarkdownExporterTest, PdfPagesAreTheRenderedWidthAndAtMost14400PointsHigh)
{
    const struct {
        double height;
        QSizeF points;
    } cases[] = {{1000, {645, 750}}, {250000, {645, 14400}}, {0.4, {645, 0.75}}};
    for (const auto &c : cases) {
        const QString destination = notes + QStringLiteral("/%1.pdf").arg(c.height);
        FakeWebView *web = start(MarkdownExportFormat::pdf, destination);
        renderReady(web);
        web->answerScript(QVariantList{860.0, c.height});
        EXPECT_TRUE(web->pendingPdfs.empty());
        scheduler.advance(0.25);
        ASSERT_EQ(web->pendingPdfs.size(), 1u);
        EXPECT_EQ(web->pendingPdfs.front().pointSize, c.points) << c.height;
        web->answerPdf("%PDF-1.4 fake");
        EXPECT_EQ(contents(destination), "%PDF-1.4 fake");
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(destination).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(MarkdownExporterTest, APngTallerThanItsCapIsCutWithANotice)
{
    const struct {
        double height;
        int shot;
        bool notice;
    } cases[] = {{3000, 3000, false}, {250000, 16000, true}};
    for (const auto &c : cases) {
        notices.clear();
        const QString destination = notes + QStringLiteral("/%1.png").arg(c.height);
        FakeWebView *web = start(MarkdownExportFormat::png, destination);
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        web->snapshotImage = image;
        renderReady(web);
        web->answerScript(QVariantList{860.0, c.height});
        EXPECT_EQ(web->widget()->size(), QSize(860, c.shot));
        EXPECT_TRUE(web->scripts.front().startsWith(MarkdownPageScripts::setExportTheme() + u' ' + MarkdownPageScripts::hideScrollbars()))
            << web->scripts.front().toStdString();
        // The picture waits until the page has been drawn at its new size.
        ASSERT_EQ(web->pendingAsync.size(), 1u);
        EXPECT_EQ(web->pendingAsync.front().body, MarkdownPageScripts::awaitDrawnHeight(c.shot));
        scheduler.advance(1);
        EXPECT_FALSE(QFileInfo::exists(destination));
        web->settleAsync(true);
        scheduler.advance(0.25);
        EXPECT_EQ(QImage::fromData(contents(destination), "PNG").pixelColor(0, 0), QColor(Qt::red));
        EXPECT_EQ(notices.size(), c.notice ? 1 : 0);
    }
}

TEST_F(MarkdownExporterTest, TheHtmlExportIsAStandaloneDocument)
{
    const QString destination = notes + QStringLiteral("/out.html");
    FakeWebView *web = start(MarkdownExportFormat::html, destination);
    renderReady(web);
    web->answerScript(QStringLiteral("<p>Hi</p>"));
    const QString css = MarkdownExporter::inlinedCSS(pageFolder);
    EXPECT_EQ(QString::fromUtf8(contents(destination)),
              QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta http-equiv=\"Content-Security-Policy\" "
                             "content=\"default-src 'none'; img-src data:; font-src data:; style-src 'unsafe-inline'\"><style>")
                  + css
                  + QStringLiteral("</style></head><body data-theme=\"light\"><div class=\"markdown-body\"><p>Hi</p></div></body></html>"));
}

TEST_F(MarkdownExporterTest, InlinedCssCarriesOnlyTheWoff2Fonts)
{
    const QString data = QStringLiteral("url(data:font/woff2;base64,") + QString::fromLatin1(QByteArray("AAA").toBase64()) + u')';
    EXPECT_EQ(MarkdownExporter::inlinedCSS(pageFolder),
              QStringLiteral("@font-face{src:") + data + QStringLiteral(" format(\"woff2\"),url(fonts/A.woff) format(\"woff\")}.b{src:")
                  + data + QStringLiteral("}.c{src:url(fonts/B.WOFF2)}\n.hljs{}\nbody{}"));
    EXPECT_EQ(MarkdownExporter::inlinedCSS(std::nullopt), QString());
}

// Only an attribute's own asset URL of an image inside the export's folder is inlined; any other
// file there (notes, keys) is refused like one elsewhere, and a refused reference names no path.
// Text that names a file stays as written.
TEST_F(MarkdownExporterTest, InlinesOnlyContainedImageAttributes)
{
    putFile(notes + QStringLiteral("/my pic.png"), pngData + "SPACE");
    putFile(notes + QStringLiteral("/secret-notes.txt"), "my bank PIN");
    putFile(notes + QStringLiteral("/notes.png"), "not an image");
    putFile(home + QStringLiteral("/.ssh/id_rsa"), "KEY");
    AssetSchemeHandler assets;
    assets.allowedRoot = notes;
    const QString png = QString::fromLatin1(pngData.toBase64());
    const struct {
        QString html;
        QString expected;
    } cases[] = {
        {QStringLiteral("<img src=\"tvasset://a%1/pic.png\">").arg(notes),
         QStringLiteral("<img src=\"data:image/png;base64,%1\">").arg(png)},
        {QStringLiteral("<img src=\"tvasset://a%1/my%20pic.png\">").arg(notes),
         QStringLiteral("<img src=\"data:image/png;base64,%1\">").arg(QString::fromLatin1((pngData + "SPACE").toBase64()))},
        {QStringLiteral("<img src=\"tvasset://a%1/missing.png\">").arg(notes), QStringLiteral("<img src=\"\">")},
        {QStringLiteral("<img alt=\"s\" src=\"tvasset://a%1/secret-notes.txt\">").arg(notes), QStringLiteral("<img alt=\"s\" src=\"\">")},
        {QStringLiteral("<img src=\"tvasset://a%1/notes.png\">").arg(notes), QStringLiteral("<img src=\"\">")},
        {QStringLiteral("<p>tvasset://a%1/.ssh/id_rsa</p>").arg(home), QStringLiteral("<p>tvasset://a%1/.ssh/id_rsa</p>").arg(home)},
        {QStringLiteral("<img src=\"tvasset://a%1/.ssh/id_rsa\">").arg(home), QStringLiteral("<img src=\"\">")},
        {QStringLiteral("<img src=\"tvasset://a%1/../.ssh/id_rsa\">").arg(notes), QStringLiteral("<img src=\"\">")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MarkdownExporter::inlineAssets(c.html, assets), c.expected) << c.html.toStdString();
}

TEST_F(MarkdownExporterTest, FailuresAreLoggedAndShown)
{
    start(MarkdownExportFormat::pdf, notes + QStringLiteral("/never.pdf"));
    scheduler.advance(MarkdownExporter::loadTimeout);

    FakeWebView *badText = start(MarkdownExportFormat::html, notes + QStringLiteral("/bad.html"), QString(QChar(0xD800)));
    badText->finishLoad();

    FakeWebView *noPdf = start(MarkdownExportFormat::pdf, notes + QStringLiteral("/nopdf.pdf"));
    renderReady(noPdf);
    noPdf->answerScript(QVariantList{860.0, 100.0});
    scheduler.advance(0.25);
    noPdf->answerPdf({});

    FakeWebView *noShot = start(MarkdownExportFormat::png, notes + QStringLiteral("/noshot.png"));
    renderReady(noShot);
    noShot->answerScript(QVariantList{860.0, 100.0});
    noShot->settleAsync(true);
    scheduler.advance(0.25);

    FakeWebView *unwritable = start(MarkdownExportFormat::html, home + QStringLiteral("/no/such/folder/x.html"));
    renderReady(unwritable);
    unwritable->answerScript(QStringLiteral("<p>x</p>"));

    EXPECT_EQ(notices.size(), 5);
    for (const QString &notice : notices)
        EXPECT_TRUE(notice.startsWith(QStringLiteral("Export failed | The document was not exported: "))) << notice.toStdString();
    const QStringList errors = log.errors();
    ASSERT_EQ(errors.size(), 5);
    EXPECT_EQ(errors[0], QStringLiteral("md: export failed: the page did not load within 15 seconds"));
    EXPECT_EQ(errors[1], QStringLiteral("md: export failed: the text cannot be encoded"));
    EXPECT_EQ(errors[2], QStringLiteral("md: export failed: the PDF could not be made"));
    EXPECT_EQ(errors[3], QStringLiteral("md: export failed: no snapshot of the page could be taken"));
    EXPECT_TRUE(errors[4].startsWith(QStringLiteral("md: export failed: could not write "))) << errors[4].toStdString();
    for (const QString &path : {QStringLiteral("/never.pdf"), QStringLiteral("/bad.html"), QStringLiteral("/nopdf.pdf"),
                                QStringLiteral("/noshot.png")})
        EXPECT_FALSE(QFileInfo::exists(notes + path)) << path.toStdString();
    scheduler.runPending();
    EXPECT_TRUE(MarkdownExporter::live().empty());
}

TEST_F(MarkdownExporterTest, AMissingPageFolderFailsAtOnce)
{
    QDir(pageFolder).removeRecursively();
    start(MarkdownExportFormat::html, notes + QStringLiteral("/x.html"));
    EXPECT_TRUE(views.empty());
    EXPECT_EQ(log.errors(), QStringList{QStringLiteral("md: export failed: the preview page is missing from the resource bundle")});
    EXPECT_EQ(notices.size(), 1);
    scheduler.runPending();
    EXPECT_TRUE(MarkdownExporter::live().empty());
}

TEST_F(MarkdownExporterTest, TwoExportsAtOnceEachFinishToTheirOwnFile)
{
    FakeWebView *first = start(MarkdownExportFormat::html, notes + QStringLiteral("/one.html"));
    FakeWebView *second = start(MarkdownExportFormat::html, notes + QStringLiteral("/two.html"));
    EXPECT_EQ(MarkdownExporter::live().size(), 2u);
    renderReady(second);
    renderReady(first);
    first->answerScript(QStringLiteral("<p>one</p>"));
    second->answerScript(QStringLiteral("<p>two</p>"));
    EXPECT_TRUE(contents(notes + QStringLiteral("/one.html")).contains("<p>one</p>"));
    EXPECT_TRUE(contents(notes + QStringLiteral("/two.html")).contains("<p>two</p>"));
    scheduler.runPending();
    EXPECT_TRUE(MarkdownExporter::live().empty());
    EXPECT_TRUE(notices.isEmpty());
}

} // namespace

} // namespace tavrix::test
