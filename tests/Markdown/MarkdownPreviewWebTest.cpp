#include "DAVev/Markdown/MarkdownPageEdit.h"
#include "DAVev/Markdown/MarkdownPreviewView.h"
#include "Platform/Runtime/QtScheduler.h"
#include "tests/Support/FakePasteboard.h"
#include "tests/Support/FakeWorkspace.h"
#include "tests/Support/Snapshot.h"
#include "tests/Support/TestHome.h"
#include "tests/Support/TestPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace tavrix::test {

namespace {

constexpr int pageWaitMs = 30000;

// The page's blocks, in order, as HTML.
constexpr const char *blocksHtml = "[...document.querySelectorAll('#content .tb')].map((node) => node.outerHTML).join('')";

// A real preview on the bundle's page, in the one engine of this process; a fresh page per test.
class MarkdownPreviewWebTest : public ::testing::Test {
protected:
    MarkdownPreviewWebTest()
    {
        notes = QFileInfo(TestHome::path()).canonicalFilePath() + QStringLiteral("/Notes");
        QDir().mkpath(notes);
        open(MarkdownPreviewView::webDir());
    }

    // A fresh preview on the page in `folder`.
    void open(const std::optional<QString> &folder)
    {
        preview.reset();
        preview = std::make_unique<MarkdownPreviewView>(scheduler, pasteboard, workspace, &platform::WebEngine::makeView, folder);
        preview->resize(800, 600);
        preview->show();
        preview->setOnPreviewScroll([this](double line) { scrolled.push_back(line); });
        preview->setOnTask([this](int line, bool checked) { tasks.emplace_back(line, checked); });
        web = preview->webView();
    }

    MarkdownPreviewView::Input input(const QString &text, double line = 0, const QString &theme = QStringLiteral("github"))
    {
        return {text, {theme, QStringLiteral("#4EA3FF"), 15.0, 1.6, QStringLiteral("sans-serif")}, notes, line};
    }

    QVariant evaluate(const QString &script)
    {
        std::optional<QVariant> result;
        web->runScript(script, [&](const QVariant &value) { result = value; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, pageWaitMs)) << script.toStdString();
        return result.value_or(QVariant());
    }

    bool waitFor(const QString &condition)
    {
        return QTest::qWaitFor([&] { return evaluate(condition).toBool(); }, pageWaitMs);
    }

    // Shows `text` once the page has loaded and rendered it.
    void show(const QString &text)
    {
        preview->update(input(text));
        ASSERT_TRUE(waitFor(QStringLiteral("document.querySelectorAll('#content .tb').length > 0")));
    }

    int count(const QString &selector)
    {
        return evaluate(QStringLiteral("document.querySelectorAll(%1).length").arg(MarkdownPageScripts::jsonString(selector))).toInt();
    }

    QString notes;
    platform::QtScheduler scheduler;
    FakePasteboard pasteboard;
    FakeWorkspace workspace;
    std::unique_ptr<MarkdownPreviewView> preview;
    platform::WebView *web = nullptr;
    std::vector<double> scrolled;
    std::vector<std::pair<int, bool>> tasks;
};

TEST_F(MarkdownPreviewWebTest, EachSyntaxRendersAsItsElement)
{
    show(QStringLiteral("# Title\n\n[[toc]]\n\n**b** *i* ++u++ ~~s~~ ==m== x^2^ H~2~O and a note[^1]\n\n"
                        "- [ ] open\n- [x] done\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n"
                        "Inline $a^2$ math.\n\n$$\n\\int_0^1 x\\,dx\n$$\n\n"
                        "```mermaid\nflowchart LR\n  A --> B\n```\n\n```cpp\nint main() { return 0; }\n```\n\n[^1]: The note.\n"));
    const std::pair<const char *, int> expected[] = {
        {"#content strong", 1},
        {"#content em", 1},
        {"#content ins", 1},
        {"#content s", 1},
        {"#content mark", 1},
        {"#content sup:not(.footnote-ref)", 1},
        {"#content sub", 1},
        {"#content sup.footnote-ref", 1},
        {"#content .footnotes li", 1},
        {"#content input.task", 2},
        {"#content input.task:checked", 1},
        {"#content table td", 2},
        {"#content .table-of-contents a[href='#title']", 1},
        {"#content p .katex", 1},
        {"#content .katex-display", 1},
        {"#content code.language-cpp .hljs-keyword", 1},
        {"#content code.language-cpp .hljs-number", 1},
    };
    for (const auto &[selector, number] : expected)
        EXPECT_EQ(count(QString::fromLatin1(selector)), number) << selector;
    EXPECT_TRUE(waitFor(QStringLiteral("document.querySelector('#content .mermaid svg') !== null")));
    const QImage shot = web->snapshot();
    Snapshot::keep(shot, QStringLiteral("markdown-preview-syntax"));
    ASSERT_EQ(shot.size(), QSize(800, 600));
    int dark = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 200; ++x)
            dark += qGray(shot.pixel(x, y)) < 100;
    EXPECT_GT(dark, 100) << "the title's pixels";
}

TEST_F(MarkdownPreviewWebTest, BlocksCarryTheirSourceLinesAndKeepTheirNodesWhenLinesMove)
{
    const QString body = QStringLiteral("# A\n\npara\n\n- one\n- two\n\n```\ncode\n```\n");
    show(body);
    const QString lines = QStringLiteral(
        "[...document.querySelectorAll('#content [data-line]')].map(e => e.tagName + e.getAttribute('data-line')).join(' ')");
    EXPECT_EQ(evaluate(lines).toString(), QStringLiteral("H10 P2 UL4 LI4 LI5 PRE7"));
    evaluate(QStringLiteral("document.querySelector('#content pre').tMark = 'kept'"));
    preview->update(input(QStringLiteral("intro\n\n") + body));
    ASSERT_TRUE(waitFor(QStringLiteral("document.querySelector('#content h1').getAttribute('data-line') === '2'")));
    EXPECT_EQ(evaluate(lines).toString(), QStringLiteral("P0 H12 P4 UL6 LI6 LI7 PRE9"));
    EXPECT_EQ(evaluate(QStringLiteral("document.querySelector('#content pre').tMark")).toString(), QStringLiteral("kept"));
}

// A keystroke in a long document re-parses it but rebuilds only the block it touched.
TEST_F(MarkdownPreviewWebTest, AnEditRebuildsOnlyTheBlocksThatChanged)
{
    QString text;
    for (int block = 0; block < 2500; ++block)
        text += QStringLiteral("## Part %1\n\nSome *text* with `code` and $x_%1$.\n\n").arg(block);
    show(text);
    ASSERT_TRUE(waitFor(QStringLiteral("document.querySelectorAll('#content .tb').length === 5000")));
    evaluate(QStringLiteral("document.querySelectorAll('#content .tb').forEach(n => { n.tOld = true; }); window.tMoves = 0; "
                            "window.tObserver = new MutationObserver(records => records.forEach(r => { "
                            "window.tMoves += r.addedNodes.length + r.removedNodes.length; })); "
                            "window.tObserver.observe(document.getElementById('content'), {childList: true, subtree: true})"));
    QString edited = text;
    edited.replace(QStringLiteral("## Part 1200\n"), QStringLiteral("## Part 1200!\n"));
    const QVariant took = evaluate(QStringLiteral("(() => { const t = performance.now(); tRender(%1, {dark:false, baseDir:%2}); "
                                                  "return performance.now() - t; })()")
                                       .arg(MarkdownPageScripts::jsonString(edited), MarkdownPageScripts::jsonString(notes)));
    EXPECT_EQ(count(QStringLiteral("#content .tb")), 5000);
    EXPECT_EQ(evaluate(QStringLiteral("[...document.querySelectorAll('#content .tb')].filter(n => !n.tOld).length")).toInt(), 1);
    EXPECT_EQ(evaluate(QStringLiteral("window.tObserver.takeRecords().forEach(r => { "
                                      "window.tMoves += r.addedNodes.length + r.removedNodes.length; }); window.tMoves")).toInt(), 2)
        << "only the changed block is replaced; the others stay where they are";
    EXPECT_LT(took.toDouble(), 1000.0) << "a keystroke's render took " << took.toDouble() << " ms";
}

// Equal headings get "same", "same-1", "same-2"… in document order, and thousands of them cost
// no more than as many distinct ones.
TEST_F(MarkdownPreviewWebTest, ThousandsOfEqualHeadingsGetTheirIdsQuickly)
{
    show(QStringLiteral("x"));
    const QString text = QStringLiteral("## Same\n\nText.\n\n").repeated(10000);
    const QVariant took = evaluate(QStringLiteral("(() => { const t = performance.now(); tRender(%1, {dark:false, baseDir:%2}); "
                                                  "return performance.now() - t; })()")
                                       .arg(MarkdownPageScripts::jsonString(text), MarkdownPageScripts::jsonString(notes)));
    EXPECT_LT(took.toDouble(), 2000.0) << "the render took " << took.toDouble() << " ms";
    EXPECT_EQ(evaluate(QStringLiteral("[...document.querySelectorAll('#content h2')].slice(0, 3).map(h => h.id).join(' ')")).toString(),
              QStringLiteral("same same-1 same-2"));
    evaluate(QStringLiteral("tSyncToLine(39996)"));
    EXPECT_TRUE(waitFor(QStringLiteral("document.getElementById('same-9999') !== null")));
}

// An edit is parsed again only around itself; the page must show what a render of the whole
// new text shows, also where the edit changes blocks beyond its own lines or the ids of others.
TEST_F(MarkdownPreviewWebTest, AnEditShowsWhatTheWholeTextWould)
{
    show(QStringLiteral("x"));
    const QString tail = QStringLiteral("\n\n## Later\n\nText after.\n\n```\ncode\n```\n\n- a\n- b\n\n$$\nx^2\n$$\n");
    const std::pair<const char *, std::pair<QString, QString>> cases[] = {
        {"a fence opened", {QStringLiteral("Intro\n\nPara"), QStringLiteral("Intro\n\n```\nPara")}},
        {"a fence closed", {QStringLiteral("Intro\n\n```\nPara"), QStringLiteral("Intro\n\n```\nPara\n```")}},
        {"a setext underline", {QStringLiteral("Title\n\nbody"), QStringLiteral("Title\n===\nbody")}},
        {"a blank line removed", {QStringLiteral("one\n\ntwo"), QStringLiteral("one\ntwo")}},
        {"a heading that repeats a later one", {QStringLiteral("# Top\n\nx"), QStringLiteral("## Later\n\nx")}},
        {"a list item joined", {QStringLiteral("- a\n\nPara"), QStringLiteral("- a\n- c")}},
        {"a reference defined", {QStringLiteral("[x][r]\n\nPara"), QStringLiteral("[x][r]\n\n[r]: https://e.org/")}},
        {"a footnote defined", {QStringLiteral("Note[^1]\n\nPara"), QStringLiteral("Note[^1]\n\n[^1]: here")}},
        {"display math opened", {QStringLiteral("Para\n\nmore"), QStringLiteral("$$\nPara\n\nmore")}},
        {"a line made the opening of display math closed far below", {QStringLiteral("Para\n\nmore"), QStringLiteral("$$\n\nmore")}},
        {"display math opened on a paragraph's line", {QStringLiteral("A\n\nB"), QStringLiteral("A\n\n$$ B")}},
        {"a line typed inside a fence", {QStringLiteral("```\none\n\ntwo\n```"), QStringLiteral("```\none\n# x\n\ntwo\n```")}},
        {"a table row added", {QStringLiteral("| a | b |\n|---|---|\n| 1 | 2 |"), QStringLiteral("| a | b |\n|---|---|\n| 1 | 2 |\n| 3 | 4 |")}},
        {"a character at the very start", {QStringLiteral("a\n\nb"), QStringLiteral("#a\n\nb")}},
        {"a comment opened", {QStringLiteral("Para"), QStringLiteral("<!--\nPara")}},
        {"a line typed in the middle", {QStringLiteral("a\n\nb\n\nc"), QStringLiteral("a\n\nb!\n\nc")}},
    };
    // Other options make the page start over: a render of the whole text. The blocks are
    // compared, not the chunks the page holds them in.
    const auto render = [&](const QString &text, bool dark) {
        return evaluate(QStringLiteral("tRender(%1, {dark:%2, baseDir:%3}); %4")
                            .arg(MarkdownPageScripts::jsonString(text), dark ? QStringLiteral("true") : QStringLiteral("false"),
                                 MarkdownPageScripts::jsonString(notes), QString::fromLatin1(blocksHtml)))
            .toString();
    };
    for (const auto &[name, texts] : cases) {
        SCOPED_TRACE(name);
        render(texts.first + tail, false);
        const QString edited = render(texts.second + tail, false);
        EXPECT_EQ(edited, render(texts.second + tail, true));
        EXPECT_EQ(edited, render(texts.second + tail, false)) << "the same text again";
    }
}

// An edit sent as what changed shows what the whole text shows.
TEST_F(MarkdownPreviewWebTest, AnEditShowsWhatTheWholeTextShows)
{
    const QString woman = QString::fromUtf8("\xF0\x9F\x91\xA9");
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("# A\n\nb\n"), QStringLiteral("# A\n\nbc\n")},
        {QStringLiteral("# A\n\nb\n"), QStringLiteral("## A\n\nb\n")},
        {QStringLiteral("one\n\ntwo\n\nthree\n"), QStringLiteral("one\n\nthree\n")},
        {QStringLiteral("x ") + woman + QStringLiteral(" y\n"), QStringLiteral("x ") + QString::fromUtf8("\xF0\x9F\x91\xA8") + QStringLiteral(" y\n")},
        {QStringLiteral("```\ncode\n"), QStringLiteral("```\ncode\n```\n\nafter\n")},
        {QStringLiteral("gone\n"), QString()},
        {QStringLiteral("# A\n\n| x |\n|---|\n| 1 |"), QStringLiteral("# A\n\n| x |\n|---|\n| 1 |\n| 2 |\n")},
        {QStringLiteral("# A\n\ntext[^1]\n\n[^1]: a"), QStringLiteral("# A\n\ntext[^1]\n\n[^1]: a, b\n")},
    };
    const auto html = [&](const QString &script) {
        return evaluate(script + QLatin1Char(' ') + QString::fromLatin1(blocksHtml)).toString();
    };
    show(QStringLiteral("start\n"));
    for (const auto &[before, after] : cases) {
        SCOPED_TRACE(after.toStdString());
        html(MarkdownPageScripts::render(QStringLiteral("unrelated\n"), false, notes));
        const QString whole = html(MarkdownPageScripts::render(after, false, notes));
        for (const qsizetype pieceLength : {qsizetype(2), MarkdownPreviewView::pieceLength}) {
            html(MarkdownPageScripts::render(before, false, notes));
            EXPECT_EQ(html(MarkdownPageEdit(before, after, false, notes, pieceLength).rest().join(u' ')), whole)
                << "in pieces of " << pieceLength;
        }
    }
}

// Parts of eight lines each: a heading (line 8 × part), a paragraph with math, a fenced block.
QString partsDocument(int parts)
{
    QString text;
    for (int part = 0; part < parts; ++part)
        text += QStringLiteral("## Part %1\n\nText of part %1 with $x_{%1}$ math.\n\n```cpp\nint f%1();\n```\n\n").arg(part);
    return text;
}

// A long document draws only the blocks near the view; the others hold their source, cost no
// math or highlighting, and are drawn once the user scrolls to them, while those left far behind
// go back to holding their source.
TEST_F(MarkdownPreviewWebTest, OnlyTheBlocksNearTheViewAreDrawnUntilScrolledTo)
{
    show(partsDocument(1000));
    EXPECT_EQ(count(QStringLiteral("#content .tb")), 3000);
    const int drawn = count(QStringLiteral("#content .tb:not(.tph)"));
    EXPECT_GT(drawn, 3);
    EXPECT_LT(drawn, 150);
    EXPECT_LT(count(QStringLiteral("#content .katex")), 60);
    EXPECT_LT(count(QStringLiteral("#content .hljs-type")), 60);
    EXPECT_TRUE(evaluate(QStringLiteral("document.getElementById('content').textContent")).toString().contains(QStringLiteral("Text of part 999 with")));
    EXPECT_EQ(evaluate(QStringLiteral("document.getElementById('part-999') === null")).toBool(), true);

    // The estimates below the view grow as blocks are drawn: the user scrolls on to the end.
    ASSERT_TRUE(waitFor(QStringLiteral("window.scrollTo(0, document.documentElement.scrollHeight); "
                                       "document.querySelector('#content p[data-line=\"7994\"] .katex') !== null")));
    EXPECT_EQ(evaluate(QStringLiteral("document.getElementById('part-0') === null")).toBool(), true) << "the first part was let go";
    EXPECT_LT(count(QStringLiteral("#content .tb:not(.tph)")), 150);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !scrolled.empty() && scrolled.back() > 7900; }, pageWaitMs))
        << "the user's scroll posted " << (scrolled.empty() ? -1 : scrolled.back());
}

// A keystroke in a document of 150,000 lines is shown, the page laid out and painted, in a
// fraction of a second: only the chunks of blocks near the view are laid out.
TEST_F(MarkdownPreviewWebTest, AKeystrokeInAVeryLongDocumentIsShownQuickly)
{
    const QString text = partsDocument(18750);
    show(text);
    ASSERT_TRUE(waitFor(QStringLiteral("document.querySelectorAll('#content .tb').length === 56250")));
    QString edited = text;
    edited.replace(QStringLiteral("Text of part 3 with"), QStringLiteral("Text of part 3, edited, with"));
    const auto frames = [&](const QString &script) {
        std::optional<double> took;
        web->runAsyncScript(QStringLiteral("const t = performance.now(); %1; "
                                           "await new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn))); "
                                           "return performance.now() - t;")
                                .arg(script),
                            [&](bool ok, const QJsonValue &value) { took = ok ? value.toDouble() : -1; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return took.has_value(); }, pageWaitMs));
        return took.value_or(-1);
    };
    frames(QStringLiteral("void 0"));
    const double took = frames(QStringLiteral("tRender(%1, {dark:false, baseDir:%2})")
                                   .arg(MarkdownPageScripts::jsonString(edited), MarkdownPageScripts::jsonString(notes)));
    EXPECT_TRUE(evaluate(QStringLiteral("document.getElementById('content').textContent.includes('part 3, edited')")).toBool());
    EXPECT_GT(took, 0.0);
    EXPECT_LT(took, 300.0) << "the keystroke took " << took << " ms to the second frame";
}

// The editor's line brings the preview to a part never drawn: it is drawn and stands at the top,
// and the page reports no scroll of its own.
TEST_F(MarkdownPreviewWebTest, TheEditorsLineDrawsThePartItScrollsTo)
{
    const QString text = partsDocument(1000);
    show(text);
    for (const int part : {700, 20, 990}) {
        SCOPED_TRACE(part);
        preview->update(input(text, part * 8 + 2));
        const QString paragraph = QStringLiteral("document.querySelector('#content p[data-line=\"%1\"]')").arg(part * 8 + 2);
        ASSERT_TRUE(waitFor(paragraph + QStringLiteral(" !== null")));
        evaluate(QStringLiteral("new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))"));
        if (part != 990) {
            EXPECT_NEAR(evaluate(paragraph + QStringLiteral(".getBoundingClientRect().top")).toDouble(), 0, 1);
        }
        EXPECT_EQ(evaluate(paragraph + QStringLiteral(".querySelectorAll('.katex').length")).toInt(), 1);
    }
    evaluate(QStringLiteral("new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))"));
    EXPECT_TRUE(scrolled.empty()) << "the page reported its own scroll to line " << scrolled.front();
}

// A keystroke in a part on screen redraws that part's block alone; the blocks around it keep
// their drawn nodes.
TEST_F(MarkdownPreviewWebTest, AnEditRedrawsOnlyItsBlock)
{
    const QString text = partsDocument(1000);
    show(text);
    preview->update(input(text, 500 * 8));
    ASSERT_TRUE(waitFor(QStringLiteral("document.getElementById('part-500') !== null")));
    evaluate(QStringLiteral("document.querySelectorAll('#content .tb:not(.tph) > *').forEach(n => { n.tOld = true; }); "
                            "window.tDrawnBefore = document.querySelectorAll('#content .tb:not(.tph)').length"));
    QString edited = text;
    edited.replace(QStringLiteral("Text of part 500 with"), QStringLiteral("Text of part 500, edited, with"));
    preview->update(input(edited, 500 * 8));
    ASSERT_TRUE(waitFor(QStringLiteral("document.getElementById('content').textContent.includes('part 500, edited')")));
    EXPECT_EQ(evaluate(QStringLiteral("[...document.querySelectorAll('#content .tb:not(.tph) > *')].filter(n => !n.tOld)"
                                      ".map(n => n.tagName + n.getAttribute('data-line')).join(' ')"))
                  .toString(),
              QStringLiteral("P4002"));
    EXPECT_EQ(count(QStringLiteral("#content .tb:not(.tph)")), evaluate(QStringLiteral("window.tDrawnBefore")).toInt());
}

// A link of the table of contents to a heading not drawn yet draws it and brings it into view.
TEST_F(MarkdownPreviewWebTest, ATableOfContentsLinkDrawsItsHeading)
{
    show(QStringLiteral("# Contents\n\n[[toc]]\n\n") + partsDocument(1000));
    ASSERT_EQ(count(QStringLiteral("#content .table-of-contents a")), 1001);
    EXPECT_EQ(evaluate(QStringLiteral("document.getElementById('part-900') === null")).toBool(), true);
    web->runScript(QStringLiteral("document.querySelector('#content .table-of-contents a[href=\"#part-900\"]').click();"));
    ASSERT_TRUE(waitFor(QStringLiteral("document.getElementById('part-900') !== null")));
    EXPECT_NEAR(evaluate(QStringLiteral("document.getElementById('part-900').getBoundingClientRect().top")).toDouble(), 0, 1);
}

// The same text in another folder points its links there: what a block showed before is not kept.
TEST_F(MarkdownPreviewWebTest, AnotherFolderReaddressesTheSameText)
{
    const QString text = QStringLiteral("[a](x.md)\n\nmore\n");
    show(text);
    const auto address = [&](const QString &folder) {
        return evaluate(QStringLiteral("tRender(%1, {dark:false, baseDir:%2}); document.querySelector('#content a').getAttribute('href')")
                            .arg(MarkdownPageScripts::jsonString(text), MarkdownPageScripts::jsonString(folder)))
            .toString();
    };
    EXPECT_EQ(address(notes), QStringLiteral("file://%1/x.md").arg(notes));
    EXPECT_EQ(address(notes + QStringLiteral("/sub")), QStringLiteral("file://%1/sub/x.md").arg(notes));
}

// The pulse marks the last element that starts at or before its line, also once lines moved.
TEST_F(MarkdownPreviewWebTest, APulseMarksTheElementAtItsLine)
{
    QString text;
    for (int paragraph = 0; paragraph < 50; ++paragraph)
        text += QStringLiteral("Paragraph %1\n\n").arg(paragraph);
    text += QStringLiteral("- one\n- two\n");
    show(text);
    const auto pulsed = [&](double line) {
        return evaluate(QStringLiteral("document.querySelectorAll('#content .tpulse').forEach(e => e.classList.remove('tpulse')); "
                                       "tPulse(%1); [...document.querySelectorAll('#content .tpulse')]"
                                       ".map(e => e.tagName + e.getAttribute('data-line')).join(' ')")
                                .arg(line))
            .toString();
    };
    EXPECT_EQ(pulsed(0), QStringLiteral("P0"));
    EXPECT_EQ(pulsed(41), QStringLiteral("P40"));
    EXPECT_EQ(pulsed(100), QStringLiteral("LI100"));
    EXPECT_EQ(pulsed(101.5), QStringLiteral("LI101"));
    EXPECT_EQ(pulsed(5000), QStringLiteral("LI101"));
    preview->update(input(QStringLiteral("intro\n\n") + text));
    ASSERT_TRUE(waitFor(QStringLiteral("document.querySelectorAll('#content p')[1].getAttribute('data-line') === '2'")));
    EXPECT_EQ(pulsed(43), QStringLiteral("P42"));
    EXPECT_EQ(pulsed(1), QStringLiteral("P0"));
}

TEST_F(MarkdownPreviewWebTest, OnlyTheUsersScrollIsReported)
{
    QString text;
    for (int line = 0; line < 200; ++line)
        text += QStringLiteral("Paragraph %1\n\n").arg(line);
    show(text);
    web->runScript(QStringLiteral("tSyncToLine(40.5);"));
    ASSERT_TRUE(waitFor(QStringLiteral("window.scrollY > 0")));
    web->runScript(QStringLiteral("requestAnimationFrame(() => requestAnimationFrame(() => { window.tFrames = true; }));"));
    ASSERT_TRUE(waitFor(QStringLiteral("window.tFrames === true")));
    EXPECT_TRUE(scrolled.empty());
    web->runScript(QStringLiteral("window.scrollBy(0, 2);"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !scrolled.empty(); }, pageWaitMs));
    EXPECT_EQ(scrolled.size(), 1u);
    EXPECT_NEAR(scrolled.front(), 40.5, 0.5);
}

TEST_F(MarkdownPreviewWebTest, TaskBoxesAndCopyButtonsPostTheirMessages)
{
    show(QStringLiteral("Tasks\n\n- [ ] first\n- [ ] second\n\n```js\nlet x = 1;\n```\n"));
    web->runScript(QStringLiteral("document.querySelectorAll('#content input.task')[1].click();"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tasks.empty(); }, pageWaitMs));
    EXPECT_EQ(tasks, (std::vector<std::pair<int, bool>>{{3, true}}));
    web->runScript(QStringLiteral("document.querySelector('#content button.tcopy').click();"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pasteboard.writes > 0; }, pageWaitMs));
    EXPECT_EQ(pasteboard.text(), QStringLiteral("let x = 1;\n"));
}

TEST_F(MarkdownPreviewWebTest, LinksOpenOutsideAndThePreviewStays)
{
    show(QStringLiteral("[local](sub/other%20file.md#part) and [web](HTTPS://example.com/page) and [top](#local)\n"));
    EXPECT_EQ(evaluate(QStringLiteral("document.querySelector('#content a').getAttribute('href')")).toString(),
              QStringLiteral("file://%1/sub/other%20file.md#part").arg(notes));
    web->runScript(QStringLiteral("document.querySelectorAll('#content a').forEach(a => a.click());"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return workspace.journal.size() >= 2; }, pageWaitMs));
    EXPECT_EQ(workspace.journal, QStringList({QStringLiteral("open %1/sub/other file.md").arg(notes),
                                              QStringLiteral("open url https://example.com/page")}));
    EXPECT_TRUE(evaluate(QStringLiteral("document.getElementById('content').textContent")).toString().startsWith(QStringLiteral("local")));
}

TEST_F(MarkdownPreviewWebTest, EachThemeAppliesAndABadAccentKeepsTheDefault)
{
    const QString text = QStringLiteral("# Theme\n\nA [link](https://example.com) and `code`.\n\n> quoted\n\n```cpp\nint x = 1;\n```\n");
    show(text);
    QStringList backgrounds;
    for (const QString &theme : {QStringLiteral("github"), QStringLiteral("dark"), QStringLiteral("sepia"), QStringLiteral("paper")}) {
        preview->update(input(text, 0, theme));
        ASSERT_TRUE(waitFor(QStringLiteral("document.body.getAttribute('data-theme') === '%1'").arg(theme)));
        backgrounds << evaluate(QStringLiteral("getComputedStyle(document.body).backgroundColor")).toString();
        Snapshot::keep(web->snapshot(), QStringLiteral("markdown-preview-theme-") + theme);
    }
    backgrounds.removeDuplicates();
    EXPECT_EQ(backgrounds.size(), 4);
    const QString linkColour = QStringLiteral("getComputedStyle(document.querySelector('#content a')).color");
    EXPECT_EQ(evaluate(linkColour).toString(), QStringLiteral("rgb(78, 163, 255)"));
    web->runScript(QStringLiteral("tSetTheme('paper', 'red; background: url(x)', 15, 1.6, 'serif');"));
    ASSERT_TRUE(waitFor(QStringLiteral("document.body.style.getPropertyValue('--accent') === ''")));
}

// The document's own markup runs nothing and reaches nothing outside the page folder.
TEST_F(MarkdownPreviewWebTest, AHostileDocumentHasNoEffect)
{
    show(QStringLiteral("Hostile\n\n<script>window.tHacked = 1</script>\n\n<img src=\"x.png\" onerror=\"window.tHacked = 2\">\n\n"
                        "<iframe src=\"https://example.com/\"></iframe>\n\n[js](javascript:window.tHacked=3)\n\n"
                        "<img src=\"https://example.com/a.png\" alt=\"web image\">\n\n<img src=\"file:///etc/hostname\">\n\n"
                        "<div style=\"background:url(https://example.com/bg.png)\">bg</div>\n\n"
                        "<style>#content { background: url(https://example.com/style.png); }</style>\n\n<base href=\"https://example.com/\">\n\n"
                        "<a href=\"javascript:window.tHacked=4\" id=\"bad\">bad</a>\n"));
    std::optional<bool> ready;
    web->runAsyncScript(QStringLiteral("await tExportReady(); return true;"),
                        [&](bool settled, const QJsonValue &) { ready = settled; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.has_value(); }, pageWaitMs));
    web->runScript(QStringLiteral("document.querySelectorAll('#content a').forEach(a => a.click());"));
    for (const char *selector : {"#content script", "#content iframe", "#content base", "#content [onerror]",
                                 "#content a[href^='javascript']"})
        EXPECT_EQ(count(QString::fromLatin1(selector)), 0) << selector;
    EXPECT_EQ(evaluate(QStringLiteral("String(window.tHacked)")).toString(), QStringLiteral("undefined"));
    for (const QUrl &url : web->requestLog().passed) {
        EXPECT_NE(url.scheme(), QStringLiteral("https")) << url.toString().toStdString();
        EXPECT_FALSE(url.toString().contains(QStringLiteral("hostname"))) << url.toString().toStdString();
    }
    EXPECT_TRUE(workspace.journal.isEmpty());
}

TEST_F(MarkdownPreviewWebTest, ABenignDocumentLoadsOnlyThePageFolderAndItsAssets)
{
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(notes + QStringLiteral("/my pic.png")));
    show(QStringLiteral("Math $e^{i\\pi}$\n\n```cpp\nint x;\n```\n\n```mermaid\nflowchart LR\n  A --> B\n```\n\n![pic](my%20pic.png)\n"));
    std::optional<bool> ready;
    web->runAsyncScript(QStringLiteral("await tExportReady(); return true;"),
                        [&](bool settled, const QJsonValue &) { ready = settled; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.has_value(); }, pageWaitMs));
    EXPECT_EQ(ready, true);
    EXPECT_EQ(evaluate(QStringLiteral("document.querySelector('#content img').naturalWidth")).toInt(), 8);
    EXPECT_EQ(count(QStringLiteral("#content .mermaid svg")), 1);
    const QString pageFolder = QFileInfo(*MarkdownPreviewView::webDir()).canonicalFilePath();
    for (const QUrl &url : web->requestLog().passed) {
        const bool inPage = url.isLocalFile() && QFileInfo(url.toLocalFile()).canonicalFilePath().startsWith(pageFolder + u'/');
        EXPECT_TRUE(inPage || url.scheme() == QStringLiteral("tvasset") || url.scheme() == QStringLiteral("data"))
            << url.toString().toStdString();
    }
    EXPECT_TRUE(web->requestLog().blocked.isEmpty());
}

// A large image still arrives in pieces after the render has returned: the export's readiness
// waits for its last byte, and the image has its size when it settles.
TEST_F(MarkdownPreviewWebTest, ExportReadinessWaitsForASlowImage)
{
    QImage picture(640, 640, QImage::Format_RGB888);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(notes + QStringLiteral("/large.png"), "PNG", 100)) << "stored without compression";
    ASSERT_GT(QFileInfo(notes + QStringLiteral("/large.png")).size(), 1'000'000);
    show(QStringLiteral("Before"));
    std::optional<bool> settled;
    QJsonObject facts;
    web->runAsyncScript(
        QStringLiteral("tRender(%1, {dark:false, baseDir:%2}); const image = document.querySelector('#content img'); "
                       "const pending = !image.complete, order = [], start = performance.now(); "
                       "image.addEventListener('load', () => order.push('load')); "
                       "image.addEventListener('error', () => order.push('error')); "
                       "await tExportReady(); order.push('ready'); "
                       "return {pending, order: order.join(' '), width: image.naturalWidth, ms: performance.now() - start};")
            .arg(MarkdownPageScripts::jsonString(QStringLiteral("# Photo\n\n![large](large.png)\n")),
                 MarkdownPageScripts::jsonString(notes)),
        [&](bool ok, const QJsonValue &value) {
            settled = ok;
            facts = value.toObject();
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled.has_value(); }, pageWaitMs));
    ASSERT_EQ(settled, true);
    EXPECT_TRUE(facts[QStringLiteral("pending")].toBool()) << "the image had not arrived when the wait began";
    EXPECT_EQ(facts[QStringLiteral("order")].toString().toStdString(), "load ready");
    EXPECT_EQ(facts[QStringLiteral("width")].toInt(), 640);
    RecordProperty("imageMs", std::to_string(facts[QStringLiteral("ms")].toDouble()));
}

TEST_F(MarkdownPreviewWebTest, AnEndedRendererRendersAgainOnTheNextUpdate)
{
    show(QStringLiteral("before"));
    const qint64 pid = web->renderProcessPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return web->renderProcessPid() != pid; }, pageWaitMs));
    preview->update(input(QStringLiteral("after the crash")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return evaluate(QStringLiteral("document.getElementById('content').textContent")).toString().contains(QStringLiteral("after the crash")); },
        pageWaitMs));
}

TEST_F(MarkdownPreviewWebTest, DestroyingThePreviewEndsItsRenderer)
{
    show(QStringLiteral("x"));
    const qint64 pid = web->renderProcessPid();
    ASSERT_GT(pid, 0);
    preview.reset();
    // Gone, or a zombie that Chromium's launcher has not reaped yet.
    const auto ended = [pid] {
        QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            return true;
        const QByteArray line = status.readAll();
        return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
    };
    EXPECT_TRUE(QTest::qWaitFor(ended, pageWaitMs));
}

// A copy of the bundle's page whose index.html runs `probe.js` before the page's own scripts.
QString probedPage(const QString &into, const QString &probe)
{
    const QString bundle = *MarkdownPreviewView::webDir();
    QDirIterator files(bundle, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString from = files.next();
        const QString to = into + from.mid(bundle.size());
        QDir().mkpath(QFileInfo(to).absolutePath());
        EXPECT_TRUE(QFile::copy(from, to)) << to.toStdString();
    }
    QFile index(into + QStringLiteral("/index.html"));
    EXPECT_TRUE(index.open(QIODevice::ReadOnly));
    QByteArray html = index.readAll();
    index.close();
    EXPECT_TRUE(html.contains("<script src=\"preview.js\">"));
    html.replace("<script src=\"preview.js\">", "<script src=\"probe.js\"></script><script src=\"preview.js\">");
    QFile probeFile(into + QStringLiteral("/probe.js"));
    EXPECT_TRUE(index.open(QIODevice::WriteOnly | QIODevice::Truncate) && index.write(html) == html.size());
    EXPECT_TRUE(probeFile.open(QIODevice::WriteOnly) && probeFile.write(probe.toUtf8()) > 0);
    return into;
}

// Counts the page's interval timers, pending timeouts, animation frames and ended animations,
// keeping the engine's own frame request for the test's waits.
constexpr const char *timerProbe = R"js((() => {
  const setI = window.setInterval, clearI = window.clearInterval, setT = window.setTimeout, clearT = window.clearTimeout;
  const raf = window.requestAnimationFrame.bind(window), caf = window.cancelAnimationFrame.bind(window);
  const intervals = new Set(), timeouts = new Set(), frames = new Set();
  let framesRun = 0, animationsEnded = 0;
  document.addEventListener('animationend', () => ++animationsEnded, true);
  const clear = (id) => { intervals.delete(id); timeouts.delete(id); };
  window.setInterval = (...a) => { const id = setI(...a); intervals.add(id); return id; };
  window.setTimeout = (f, ...a) => { const id = setT((...b) => { timeouts.delete(id); typeof f === 'function' && f(...b); }, ...a); timeouts.add(id); return id; };
  window.clearInterval = (id) => { clear(id); clearI(id); };
  window.clearTimeout = (id) => { clear(id); clearT(id); };
  window.requestAnimationFrame = (f) => { const id = raf((t) => { frames.delete(id); ++framesRun; f(t); }); frames.add(id); return id; };
  window.cancelAnimationFrame = (id) => { frames.delete(id); caf(id); };
  window.tProbe = { raf, state: () => [intervals.size, timeouts.size, frames.size, framesRun].join(' '), framesRun: () => framesRun,
                   animationsEnded: () => animationsEnded };
})();
)js";

// After a render with math, code and a diagram, a sync, the user's scroll and a pulse, the
// page stands still: no interval, no timeout waiting and no animation frame asking for more.
TEST_F(MarkdownPreviewWebTest, TheIdlePageRunsNoTimerAndNoFrameLoop)
{
    open(probedPage(QFileInfo(TestHome::path()).canonicalFilePath() + QStringLiteral("/ProbedPage"), QString::fromLatin1(timerProbe)));
    QString text = QStringLiteral("Math $e^{i\\pi}$\n\n```cpp\nint x;\n```\n\n```mermaid\nflowchart LR\n  A --> B\n```\n\n");
    for (int line = 0; line < 100; ++line)
        text += QStringLiteral("Paragraph %1\n\n").arg(line);
    show(text);
    ASSERT_EQ(evaluate(QStringLiteral("typeof window.tProbe")).toString(), QStringLiteral("object")) << "the probe ran first";
    ASSERT_TRUE(waitFor(QStringLiteral("document.querySelector('#content .mermaid svg') !== null")));
    preview->update(input(text, 40.5));
    ASSERT_TRUE(waitFor(QStringLiteral("window.scrollY > 0")));
    web->runScript(QStringLiteral("window.scrollBy(0, 2);"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !scrolled.empty(); }, pageWaitMs));
    preview->update(input(text + QStringLiteral("More.\n"), 40.5));
    ASSERT_TRUE(waitFor(QStringLiteral("window.tProbe.animationsEnded() > 0 && document.querySelector('#content .tpulse') === null")))
        << "the pulse ends by itself";
    EXPECT_GT(evaluate(QStringLiteral("window.tProbe.framesRun()")).toInt(), 0) << "the user's scroll asked for a frame";
    const std::string before = evaluate(QStringLiteral("window.tProbe.state()")).toString().toStdString();
    evaluate(QStringLiteral("window.tFramesSeen = 0; (function next() { if (++window.tFramesSeen < 5) window.tProbe.raf(next); })()"));
    ASSERT_TRUE(waitFor(QStringLiteral("window.tFramesSeen >= 5")));
    const std::string after = evaluate(QStringLiteral("window.tProbe.state()")).toString().toStdString();
    EXPECT_EQ(after, before) << "intervals, timeouts, frames pending, frames run";
    EXPECT_EQ(after.rfind("0 0 0 ", 0), 0u) << after;
}

// Counts the resize-loop errors the engine reports to the page.
constexpr const char *resizeLoopProbe = R"js(window.tResizeLoops = 0;
window.addEventListener('error', (event) => { if (String(event.message).includes('ResizeObserver')) ++window.tResizeLoops; });
)js";

// The chunks of a long document keep their heights away from the view without the engine
// watching each for resizes: synced here and there, scrolled and edited whole, the page meets
// no resize loop.
TEST_F(MarkdownPreviewWebTest, ALongDocumentSyncedScrolledAndEditedWholeMeetsNoResizeLoop)
{
    open(probedPage(QFileInfo(TestHome::path()).canonicalFilePath() + QStringLiteral("/ProbedPage"), QString::fromLatin1(resizeLoopProbe)));
    const QString text = partsDocument(3000);
    show(text);
    const QString twoFrames = QStringLiteral("new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))");
    for (const int part : {2000, 20, 2990, 1500}) {
        preview->update(input(text, part * 8 + 2));
        ASSERT_TRUE(waitFor(QStringLiteral("document.querySelector('#content p[data-line=\"%1\"] .katex') !== null").arg(part * 8 + 2)));
        evaluate(twoFrames);
    }
    for (int step = 0; step < 20; ++step) {
        web->runScript(QStringLiteral("window.scrollBy(0, window.innerHeight * 3);"));
        evaluate(twoFrames);
    }
    QString edited = text;
    edited.replace(u'e', u'E');
    preview->update(input(edited, 1500 * 8 + 2));
    ASSERT_TRUE(waitFor(QStringLiteral("document.getElementById('content').textContent.includes('TExt of part 2999')")));
    preview->update(input(text, 100 * 8 + 2));
    ASSERT_TRUE(waitFor(QStringLiteral("document.getElementById('content').textContent.includes('Text of part 2999')")));
    for (int frame = 0; frame < 5; ++frame)
        evaluate(twoFrames);
    EXPECT_EQ(evaluate(QStringLiteral("window.tResizeLoops")).toInt(), 0);
}

// The page's packages are fetched once per lock file: a second bootstrap leaves them alone.
TEST(MarkdownPagePackages, ASecondBootstrapLeavesThePackagesUntouched)
{
    const QString root = QFileInfo(testsDir()).absolutePath();
    const QString modules = root + QStringLiteral("/build/npm/MarkdownWeb/node_modules");
    ASSERT_TRUE(QFileInfo(modules).isDir()) << "scripts/bootstrap has not run";
    const QDateTime before = QFileInfo(modules).lastModified();
    QProcess bootstrap;
    bootstrap.start(root + QStringLiteral("/scripts/bootstrap"), {});
    ASSERT_TRUE(bootstrap.waitForFinished(120000));
    EXPECT_EQ(bootstrap.exitCode(), 0) << bootstrap.readAllStandardError().toStdString();
    EXPECT_FALSE(bootstrap.readAllStandardOutput().contains("npm packages"));
    EXPECT_EQ(QFileInfo(modules).lastModified(), before);
}

} // namespace

} // namespace tavrix::test
