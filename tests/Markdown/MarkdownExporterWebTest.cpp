#include "DAVev/Markdown/MarkdownExporter.h"
#include "DAVev/Markdown/MarkdownPreviewView.h"
#include "Platform/Runtime/QtScheduler.h"
#include "tests/Support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <utility>

namespace tavrix::test {

namespace {

constexpr int exportWaitMs = 60000;

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

int darkPixels(const QImage &image, const QRect &area)
{
    int dark = 0;
    for (int y = area.top(); y <= area.bottom() && y < image.height(); ++y)
        for (int x = area.left(); x <= area.right() && x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    return dark;
}

// Exports through the bundle's page in the real engine, on the application's scheduler.
class MarkdownExporterWebTest : public ::testing::Test {
protected:
    MarkdownExporterWebTest()
    {
        notes = QFileInfo(TestHome::path()).canonicalFilePath() + QStringLiteral("/Notes");
        QDir().mkpath(notes);
    }

    // Exports `text` to `name` in the notes folder and waits until the exporter is gone.
    QString exportTo(const QString &name, MarkdownExportFormat format, const QString &text)
    {
        const QString destination = notes + u'/' + name;
        const MarkdownExporter::Services services{scheduler, &platform::WebEngine::makeView, MarkdownPreviewView::webDir(),
                                                  [this](const QString &title, const QString &text) {
                                                      notices << title + QStringLiteral(" | ") + text;
                                                  }};
        MarkdownExporter::exportDocument(services, {text, format, QStringLiteral("Notes"), notes, notes},
                                         [&](const QString &, MarkdownExportFormat) { return std::optional<QString>(destination); });
        EXPECT_TRUE(QTest::qWaitFor([] { return MarkdownExporter::live().empty(); }, exportWaitMs));
        EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty()) << "a finished exporter leaves no window behind";
        return destination;
    }

    static QString tall(int pixels)
    {
        return QStringLiteral("# Tall\n\n<div style=\"height:%1px\">tall</div>\n").arg(pixels);
    }

    QString notes;
    platform::QtScheduler scheduler;
    QStringList notices;
};

TEST_F(MarkdownExporterWebTest, AShortPdfIsOnePageOfTheRenderedSize)
{
    const QString pdf = exportTo(QStringLiteral("short.pdf"), MarkdownExportFormat::pdf, QStringLiteral("# Heading\n\nShort."));
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << info.toStdString();
    const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info);
    ASSERT_TRUE(size.hasMatch()) << info.toStdString();
    EXPECT_NEAR(size.captured(1).toDouble(), 645, 1);
    EXPECT_GT(size.captured(2).toDouble(), 50);
    EXPECT_LT(size.captured(2).toDouble(), 400);
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("48"), QStringLiteral("-f"),
                                     QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), pdf, notes + QStringLiteral("/page")});
    const QImage page(notes + QStringLiteral("/page-1.png"));
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(darkPixels(page, QRect(0, 0, page.width() / 2, page.height() / 2)), 20) << "the heading's pixels";
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(MarkdownExporterWebTest, AnyShortDocumentIsExactlyOnePage)
{
    const QStringList documents{QStringLiteral("# Hello"), QStringLiteral("Hello"), QStringLiteral("# Hello\n**world**"),
                                QStringLiteral("## Two\n\n- a\n- b"), QStringLiteral("> quoted"),
                                QStringLiteral("```\ncode\n```"), QStringLiteral("| a | b |\n|---|---|\n| 1 | 2 |"),
                                QStringLiteral("$$x^2$$")};
    int index = 0;
    for (const QString &text : documents) {
        const QString pdf = exportTo(QStringLiteral("one-%1.pdf").arg(index++), MarkdownExportFormat::pdf, text);
        const QString info = run(QStringLiteral("pdfinfo"), {pdf});
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << text.toStdString() << "\n" << info.toStdString();
    }
}

TEST_F(MarkdownExporterWebTest, ATallPdfContinuesOnPagesNoneOver14400Points)
{
    const QString pdf = exportTo(QStringLiteral("tall.pdf"), MarkdownExportFormat::pdf, tall(250000));
    const QString info = run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                         QStringLiteral("100"), pdf});
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    ASSERT_TRUE(pages.hasMatch()) << info.toStdString();
    EXPECT_GE(pages.captured(1).toInt(), 13);
    auto sizes = QRegularExpression(QStringLiteral("Page\\s+\\d+ size:\\s+([0-9.]+) x ([0-9.]+) pts")).globalMatch(info);
    int seen = 0;
    while (sizes.hasNext()) {
        const QRegularExpressionMatch size = sizes.next();
        EXPECT_LE(size.captured(2).toDouble(), 14400.0);
        ++seen;
    }
    EXPECT_EQ(seen, pages.captured(1).toInt());
}

TEST_F(MarkdownExporterWebTest, APngIsTheRenderedPageAndATallOneIsCutWithANotice)
{
    const QString shortPath = exportTo(QStringLiteral("short.png"), MarkdownExportFormat::png, tall(2000));
    const QImageReader shortPng(shortPath);
    EXPECT_EQ(shortPng.size().width(), 860);
    EXPECT_GE(shortPng.size().height(), 2000);
    EXPECT_GT(darkPixels(QImage(shortPath), QRect(0, 0, 430, 120)), 20) << "the heading's pixels";
    EXPECT_TRUE(notices.isEmpty());
    const QImageReader tallPng(exportTo(QStringLiteral("tall.png"), MarkdownExportFormat::png, tall(30000)));
    EXPECT_EQ(tallPng.size(), QSize(860, 16000));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.front().contains(QStringLiteral("16,000"))) << notices.front().toStdString();
}

// The page's scrollbars are no part of the picture: along its bottom and right edges lie only
// the page's margins, in the page's white, whether the whole page fits or the picture is cut.
TEST_F(MarkdownExporterWebTest, APngHasNoScrollbarAlongItsEdges)
{
    QString document = QStringLiteral("# Notes\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n```\nint main() { return 0; }\n```\n\n");
    for (int paragraph = 0; paragraph < 40; ++paragraph)
        document += QStringLiteral("A paragraph of the notes, long enough to wrap once or twice in the page's width.\n\n");
    const auto onlyWhite = [](const QImage &image, const QRect &area) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (image.pixel(x, y) != qRgb(255, 255, 255))
                    return false;
        return true;
    };
    for (const auto &[name, text] : {std::pair{QStringLiteral("notes.png"), document}, std::pair{QStringLiteral("cut.png"), tall(30000)}}) {
        const QImage png = QImage(exportTo(name, MarkdownExportFormat::png, text)).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(png.isNull()) << name.toStdString();
        EXPECT_GT(png.height(), 720) << name.toStdString();
        EXPECT_TRUE(onlyWhite(png, QRect(0, png.height() - 20, png.width(), 20))) << name.toStdString() << ": a strip along the bottom";
        EXPECT_TRUE(onlyWhite(png, QRect(png.width() - 20, 0, 20, png.height()))) << name.toStdString() << ": a strip along the right";
    }
}

// A long document exports whole: every part drawn, with its math and highlighting, in order.
TEST_F(MarkdownExporterWebTest, ALongDocumentExportsWhole)
{
    constexpr int parts = 1500;
    QString text;
    for (int part = 0; part < parts; ++part)
        text += QStringLiteral("## Part %1\n\nText of part %1 with $x_{%1}$ math.\n\n```cpp\nint f%1();\n```\n\n").arg(part);
    QFile file(exportTo(QStringLiteral("long.html"), MarkdownExportFormat::html, text));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    EXPECT_EQ(html.count(QStringLiteral("<h2 ")), parts);
    EXPECT_EQ(html.count(QStringLiteral("<span class=\"katex\">")), parts);
    EXPECT_EQ(html.count(QStringLiteral("<span class=\"hljs-type\">int</span>")), parts);
    EXPECT_FALSE(html.contains(QStringLiteral("class=\"tb tph\"")));
    qsizetype at = 0;
    for (int part = 0; part < parts; ++part) {
        at = html.indexOf(QStringLiteral("<h2 id=\"part-%1\"").arg(part), at);
        ASSERT_GE(at, 0) << "part " << part;
        at = html.indexOf(QStringLiteral("Text of part %1 with").arg(part), at);
        ASSERT_GE(at, 0) << "part " << part;
    }
}

TEST_F(MarkdownExporterWebTest, TheHtmlExportStandsWithoutScripts)
{
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(notes + QStringLiteral("/pic.png")));
    const QString path = exportTo(QStringLiteral("doc.html"), MarkdownExportFormat::html,
                                  QStringLiteral("# Doc\n\n$$x^2$$\n\n```mermaid\nflowchart LR\n  A --> B\n```\n\n![p](pic.png)\n\n"
                                                 "tvasset://a/etc/hostname\n"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(html.startsWith(QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta http-equiv=\"Content-Security-Policy\" "
                                               "content=\"default-src 'none'; img-src data:; font-src data:; style-src 'unsafe-inline'\"><style>")));
    EXPECT_TRUE(html.contains(QStringLiteral("class=\"katex-display\"")));
    EXPECT_TRUE(html.contains(QStringLiteral("<svg")));
    EXPECT_TRUE(html.contains(QStringLiteral("url(data:font/woff2;base64,")));
    EXPECT_TRUE(html.contains(QStringLiteral("src=\"data:image/png;base64,")));
    EXPECT_TRUE(html.contains(QStringLiteral("tvasset://a/etc/hostname")));
    EXPECT_FALSE(html.contains(QStringLiteral("<script")));
    EXPECT_FALSE(html.contains(QStringLiteral("class=\"tcopy\"")));
    EXPECT_TRUE(notices.isEmpty());

    // Opened on its own under a policy that lets no script of the document run, it still shows
    // its math and diagram. The canaries prove the policy holds.
    QByteArray locked = html.toUtf8();
    locked.replace("<meta charset=\"utf-8\">",
                   "<meta charset=\"utf-8\"><meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'none'\">");
    locked.replace("</body>", "<script>document.title = 'ran';</script><img src=\"data:,\" onerror=\"document.title = 'ran'\"></body>");
    QFile lockedFile(notes + QStringLiteral("/locked.html"));
    ASSERT_TRUE(lockedFile.open(QIODevice::WriteOnly) && lockedFile.write(locked) == locked.size());
    lockedFile.close();
    platform::WebEngine::Outcome made = platform::WebEngine::makeView();
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<platform::WebView>>(made));
    const std::unique_ptr<platform::WebView> view = std::move(std::get<std::unique_ptr<platform::WebView>>(made));
    view->widget()->resize(860, 600);
    view->widget()->show();
    bool loaded = false;
    view->onLoadFinished([&](bool ok) { loaded = ok; });
    view->loadPage(notes, QStringLiteral("locked.html"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded; }, exportWaitMs));
    std::optional<QVariant> shown;
    view->runScript(QStringLiteral("[document.title, document.querySelector('.katex-display .katex-html').getBoundingClientRect().height, "
                                   "document.querySelectorAll('.mermaid svg').length, document.querySelector('img').naturalWidth, "
                                   "document.querySelector('.mermaid svg').getBoundingClientRect().width]"),
                    [&](const QVariant &value) { shown = value; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.has_value(); }, exportWaitMs));
    const QVariantList facts = shown->toList();
    ASSERT_EQ(facts.size(), 5);
    EXPECT_NE(facts[0].toString().toStdString(), "ran") << "a script of the document ran";
    EXPECT_GT(facts[1].toDouble(), 10.0);
    EXPECT_EQ(facts[2].toInt(), 1);
    EXPECT_EQ(facts[3].toInt(), 4);
    EXPECT_GT(facts[4].toDouble(), 10.0);
    EXPECT_TRUE(view->requestLog().blocked.isEmpty());
}

} // namespace

} // namespace tavrix::test
