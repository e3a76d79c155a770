#include "DAVev/Markdown/MarkdownSymbolPalette.h"
#include "tests/Markdown/MarkdownEditorFixture.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/Snapshot.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

#include <map>

using namespace tavrix;

namespace {

TEST(MarkdownSymbolPaletteData, SectionsHoldTheirItemsInOrder)
{
    const QList<MarkdownSymbolPalette::Section> &sections = MarkdownSymbolPalette::sections();
    QStringList keys;
    QList<qsizetype> counts;
    qsizetype total = 0;
    for (const auto &section : sections) {
        keys.append(section.titleKey);
        counts.append(section.items.size());
        total += section.items.size();
    }
    EXPECT_EQ(keys, QStringList({"md.sym.greek", "md.sym.op", "md.sym.rel", "md.sym.bigop", "md.sym.arrow", "md.sym.set", "md.sym.tmpl"}));
    EXPECT_EQ(counts, QList<qsizetype>({27, 10, 11, 8, 8, 16, 9}));
    EXPECT_EQ(total, 89);
    EXPECT_EQ(sections[0].items.first().glyph, QStringLiteral("α"));
    EXPECT_EQ(sections[0].items.last().latex, QStringLiteral("\\Omega"));
    EXPECT_EQ(sections[5].items.last().latex, QStringLiteral("\\mathbb{R}"));
}

TEST(MarkdownSymbolPaletteData, OnlyOperatorsAndTemplatesSelectTheirFirstPlaceholder)
{
    const std::map<QString, QString> selected{
        {"\\sum_{i=1}^{n}", "i=1"}, {"\\prod_{i=1}^{n}", "i=1"}, {"\\int_{a}^{b}", "a"}, {"\\oint_{C}", "C"}, {"\\iint_{D}", "D"},
        {"\\bigcup_{i=1}^{n}", "i=1"}, {"\\bigcap_{i=1}^{n}", "i=1"}, {"\\lim_{x \\to 0}", "x"}, {"\\frac{1}{2}", "1"},
        {"\\sqrt{x}", "x"}, {"\\sqrt[n]{x}", "n"}, {"x^{2}", "2"}, {"x_{i}", "i"}, {"\\vec{v}", "v"}, {"\\bar{x}", "x"},
        {"\\left(x\\right)", "x"}, {"\\begin{pmatrix} a & b \\\\ c & d \\end{pmatrix}", "a"},
    };
    std::size_t selecting = 0;
    for (const auto &section : MarkdownSymbolPalette::sections()) {
        for (const auto &item : section.items) {
            const auto expected = selected.find(item.latex);
            if (expected == selected.end()) {
                EXPECT_FALSE(item.select.has_value()) << item.latex.toStdString();
                continue;
            }
            ++selecting;
            ASSERT_TRUE(item.select.has_value()) << item.latex.toStdString();
            EXPECT_EQ(item.latex.mid(item.select->location, item.select->length), expected->second) << item.latex.toStdString();
        }
    }
    EXPECT_EQ(selecting, selected.size());
    const auto &matrix = MarkdownSymbolPalette::sections().last().items.last();
    EXPECT_EQ(matrix.latex.size(), 44);
    EXPECT_EQ(matrix.select, (TextBuffer::Range{16, 1}));
}

TEST(MarkdownSymbolPaletteData, ColumnsOfAtLeastFortyFitTheWidth)
{
    const std::pair<int, int> cases[] = {{0, 1}, {39, 1}, {83, 1}, {84, 2}, {292, 6}, {304, 7}};
    for (const auto &[width, columns] : cases)
        EXPECT_EQ(MarkdownSymbolPalette::columns(width), columns) << width;
}

class MarkdownSymbolPaletteTest : public ::testing::Test, public test::MarkdownEditorFixture {
protected:
    MarkdownSymbolPaletteTest()
    {
        palette = new MarkdownSymbolPalette(bridge);
        column->addWidget(palette);
        column->addWidget(edit);
        window.show();
    }
    void click(const QString &glyph)
    {
        QAbstractButton *cell = palette->cell(glyph);
        ASSERT_NE(cell, nullptr) << glyph.toStdString();
        cell->click();
    }
    MarkdownSymbolPalette *palette;
};

TEST_F(MarkdownSymbolPaletteTest, ButtonsInsertTheirLatex)
{
    struct Case {
        const char *name;
        const char16_t *before;
        std::function<void()> press;
        const char16_t *after;
    };
    const Case cases[] = {
        {"inline math then alpha", u"«»", [&] { palette->inlineButton().click(), click(QStringLiteral("α")); }, u"$\\alpha«»$"},
        {"sum selects its lower bound", u"«»", [&] { click(QStringLiteral("∑")); }, u"\\sum_{«i=1»}^{n}"},
        {"the matrix selects its first cell", u"«»", [&] { click(QStringLiteral("[ ]")); }, u"\\begin{pmatrix} «a» & b \\\\ c & d \\end{pmatrix}"},
        {"a selection is replaced", u"a«bcd»e", [&] { click(QStringLiteral("→")); }, u"a\\to«»e"},
        {"a block in mid-line starts on a new line", u"ab«»cd", [&] { palette->blockButton().click(); }, u"ab\n$$\n«»\n$$\ncd"},
        {"inline math keeps a trailing line break outside", u"«ab\n»c", [&] { palette->inlineButton().click(); }, u"$«ab»$\nc"},
    };
    for (const Case &c : cases) {
        put(QString::fromUtf16(c.before));
        c.press();
        EXPECT_EQ(marked(), QString::fromUtf16(c.after)) << c.name;
    }
}

TEST_F(MarkdownSymbolPaletteTest, CellsShowTheirLatexAsTooltip)
{
    EXPECT_EQ(palette->size(), QSize(340, 420));
    EXPECT_EQ(palette->cell(QStringLiteral("lim"))->toolTip(), QStringLiteral("\\lim_{x \\to 0}"));
    EXPECT_GE(palette->cell(QStringLiteral("α"))->width(), 38);
    test::Snapshot::onDark(*palette, QStringLiteral("md-symbol-palette"));
}

} // namespace
