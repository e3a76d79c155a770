#include "DAVev/Markdown/MarkdownHighlighter.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <optional>

namespace tavrix::test {
namespace {

using Role = MarkdownHighlighter::Role;
using Range = MarkdownHighlighter::Range;

const QColor base(219, 219, 219);
const QColor accent(10, 20, 30);
const QStringList schemes{QStringLiteral("standard"), QStringLiteral("monokai"), QStringLiteral("eyecare")};

// How a character is coloured: the base, the accent, or a role's scheme colour.
enum class Ink { base, accent, quote, fence, marker, strong, emph, code, strike, highlight };

QColor colourOf(Ink ink, const QString &scheme)
{
    switch (ink) {
    case Ink::base:
        return base;
    case Ink::accent:
        return accent;
    case Ink::quote:
        return MarkdownHighlighter::colour(scheme, Role::quote);
    case Ink::fence:
        return MarkdownHighlighter::colour(scheme, Role::fence);
    case Ink::marker:
        return MarkdownHighlighter::colour(scheme, Role::marker);
    case Ink::strong:
        return MarkdownHighlighter::colour(scheme, Role::strong);
    case Ink::emph:
        return MarkdownHighlighter::colour(scheme, Role::emph);
    case Ink::code:
        return MarkdownHighlighter::colour(scheme, Role::code);
    case Ink::strike:
        return MarkdownHighlighter::colour(scheme, Role::strike);
    case Ink::highlight:
        return MarkdownHighlighter::colour(scheme, Role::highlight);
    }
    return {};
}

QColor colourAt(const QList<MarkdownHighlighter::Span> &spans, qsizetype position)
{
    for (const auto &span : spans)
        if (position >= span.start && position < span.start + span.length)
            return span.colour;
    return {};
}

// Each case: a text, a part of it (its first occurrence) and how every character of that part is coloured.
struct Case {
    QString text;
    QString part;
    Ink ink;
    std::optional<Range> range = std::nullopt;
};

TEST(MarkdownHighlighterSpans, EachSyntaxTakesItsColourInEveryScheme)
{
    const std::vector<Case> cases{
        {"# Title", "# Title", Ink::accent},
        {"#Title", "#Title", Ink::base},
        {"####### Title", "####### Title", Ink::base},
        {"# a **b**", "# a ", Ink::accent},
        {"# a **b**", "**b**", Ink::strong},
        {"> said", "> said", Ink::quote},
        {"  12. item", "12.", Ink::marker},
        {"  12. item", " item", Ink::base},
        {"-item", "-item", Ink::base},
        {"![alt](img.png)", "![alt](img.png)", Ink::accent},
        {"[t](u)", "[t](u)", Ink::accent},
        {"**a**", "**a**", Ink::strong},
        {"__a__", "__a__", Ink::strong},
        {"****", "****", Ink::base},
        {"__init__", "__init__", Ink::strong},
        {"*a*", "*a*", Ink::emph},
        {"a*b*c", "a*b*c", Ink::base},
        {"x * b*", "* b*", Ink::base},
        {"`a *b* c`", "`a ", Ink::code},
        {"`a *b* c`", "*b*", Ink::emph},
        {"~~gone~~ ==lit==", "~~gone~~", Ink::strike},
        {"~~gone~~ ==lit==", "==lit==", Ink::highlight},
        {"```\n# x\n**x**\n```", "# x\n**x**\n", Ink::code},
        {"```\n# x\n```", "```", Ink::fence},
        {"text\n```cpp\nopen to the end", "open to the end", Ink::code},
        {"  ```cpp\ncode\n~~~\n# h", "code\n", Ink::code},
        {"  ```cpp\ncode\n~~~\n# h", "~~~", Ink::base},
        {"  ```cpp\ncode\n~~~\n# h", "# h", Ink::accent},
        {"```a```\nin\n```", "in\n", Ink::code},
        {"```\nx\n**y**\n```", "**y**", Ink::strong, Range{6, 3}},
        {"```\nx\n# y\n```", "# y", Ink::accent, Range{6, 3}},
    };
    for (const QString &scheme : schemes) {
        for (const Case &each : cases) {
            SCOPED_TRACE((scheme + u' ' + each.text + u'/' + each.part).toStdString());
            const auto spans = MarkdownHighlighter::spans(each.text, each.range, scheme, base, accent);
            const qsizetype from = each.text.indexOf(each.part);
            ASSERT_GE(from, 0);
            for (qsizetype at = from; at < from + each.part.size(); ++at)
                EXPECT_EQ(colourAt(spans, at), colourOf(each.ink, scheme)) << "at " << at;
        }
    }
}

TEST(MarkdownHighlighterSpans, AnUnknownSchemeIsTheStandardOne)
{
    for (const Role role : {Role::heading, Role::quote, Role::fence, Role::marker, Role::link, Role::strong, Role::emph, Role::code,
                            Role::strike, Role::highlight})
        EXPECT_EQ(MarkdownHighlighter::colour(QStringLiteral("solarized"), role),
                  MarkdownHighlighter::colour(QStringLiteral("standard"), role));
    EXPECT_EQ(MarkdownHighlighter::colour(QStringLiteral("standard"), Role::strong), QColor(0xF5, 0xCC, 0x75));
    EXPECT_EQ(MarkdownHighlighter::colour(QStringLiteral("monokai"), Role::strong), QColor(0xF9, 0x26, 0x72));
}

TEST(MarkdownHighlighterSpans, ARangeIsWidenedToWholeLinesAndClipped)
{
    const QString text = QStringLiteral("one\ntwo **b**\nthree");
    const auto spans = MarkdownHighlighter::spans(text, Range{6, 100}, QStringLiteral("standard"), base, accent);
    ASSERT_FALSE(spans.isEmpty());
    EXPECT_EQ(spans.first().start, 4);
    EXPECT_EQ(spans.last().start + spans.last().length, text.size());
}

TEST(MarkdownHighlighterDocument, APassAddsNoUndoStepAndTypingShiftsTheColoursAtOnce)
{
    QPlainTextEdit edit;
    edit.setPlainText(QStringLiteral("# Head\nplain"));
    QTextDocument &document = *edit.document();
    document.clearUndoRedoStacks();
    MarkdownHighlighter::apply(document, QStringLiteral("# Head\nplain"), std::nullopt, QStringLiteral("standard"), base, accent);
    EXPECT_FALSE(document.isUndoAvailable()) << "the colours became an undo step";
    const auto colourAt = [&document](int position) {
        const QTextBlock block = document.findBlock(position);
        for (const QTextLayout::FormatRange &format : block.layout()->formats())
            if (format.start <= position - block.position() && position - block.position() < format.start + format.length)
                return format.format.foreground().color();
        return QColor();
    };
    EXPECT_EQ(colourAt(3), accent);
    QObject::connect(&document, &QTextDocument::contentsChange, [&document](int position, int removed, int added) {
        MarkdownHighlighter::shiftAfterEdit(document, position, removed, added, base);
    });
    QTextCursor cursor(&document);
    cursor.setPosition(2);
    cursor.insertText(QStringLiteral("XY"));
    EXPECT_EQ(colourAt(1), accent);
    EXPECT_EQ(colourAt(2), base) << "the typed text took a colour it was not given";
    EXPECT_EQ(colourAt(4), accent) << "the heading's colour stayed where the letters were";
    EXPECT_EQ(colourAt(7), accent);
    cursor.setPosition(0);
    cursor.setPosition(4, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    EXPECT_EQ(colourAt(0), accent);
    EXPECT_EQ(colourAt(3), accent);
}

} // namespace
} // namespace tavrix::test
