#include "DAVev/Markdown/MarkdownPreviewView.h"
#include "tests/Support/FakePasteboard.h"
#include "tests/Support/FakeWorkspace.h"
#include "tests/Support/TestHome.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace tavrix::test {

namespace {

constexpr int pageWaitMs = 30000;

// A real preview on the bundle's page, in the one engine of this process; a fresh page per test.
class MarkdownPreviewWebTest : public ::testing::Test {
protected:
    MarkdownPreviewWebTest()
    {
        notes = QFileInfo(TestHome::path()).canonicalFilePath() + QStringLiteral("/Notes");
        QDir().mkpath(notes);
        preview = std::make_unique<MarkdownPreviewView>(pasteboard, workspace, &platform::WebEngine::makeView,
                                                        MarkdownPreviewView::webDir());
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
}

} // namespace

} // namespace tavrix::test
