#include "DAVev/Markdown/MarkdownSymbolPalette.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Markdown/MDEditingBridge.h"
#include "DAVev/Panel/PaintedButton.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelRule.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace tavrix {

namespace {

constexpr int paletteInset = 12;
constexpr int cellHeight = 26;

using Sym = MarkdownSymbolPalette::Sym;

QList<Sym> plainSymbols(std::initializer_list<std::pair<const char16_t *, const char16_t *>> pairs)
{
    QList<Sym> items;
    for (const auto &[glyph, latex] : pairs)
        items.append({QString::fromUtf16(glyph), QString::fromUtf16(latex), std::nullopt});
    return items;
}

Sym selecting(const char16_t *glyph, const char16_t *latex, qsizetype location, qsizetype length)
{
    return {QString::fromUtf16(glyph), QString::fromUtf16(latex), TextBuffer::Range{location, length}};
}

QList<MarkdownSymbolPalette::Section> buildSections()
{
    return {
        {QStringLiteral("md.sym.greek"),
         plainSymbols({{u"α", u"\\alpha"}, {u"β", u"\\beta"}, {u"γ", u"\\gamma"}, {u"δ", u"\\delta"}, {u"ε", u"\\epsilon"},
                       {u"ζ", u"\\zeta"}, {u"η", u"\\eta"}, {u"θ", u"\\theta"}, {u"λ", u"\\lambda"}, {u"μ", u"\\mu"},
                       {u"ξ", u"\\xi"}, {u"π", u"\\pi"}, {u"ρ", u"\\rho"}, {u"σ", u"\\sigma"}, {u"τ", u"\\tau"},
                       {u"φ", u"\\phi"}, {u"χ", u"\\chi"}, {u"ψ", u"\\psi"}, {u"ω", u"\\omega"}, {u"Γ", u"\\Gamma"},
                       {u"Δ", u"\\Delta"}, {u"Θ", u"\\Theta"}, {u"Λ", u"\\Lambda"}, {u"Π", u"\\Pi"}, {u"Σ", u"\\Sigma"},
                       {u"Φ", u"\\Phi"}, {u"Ω", u"\\Omega"}})},
        {QStringLiteral("md.sym.op"),
         plainSymbols({{u"×", u"\\times"}, {u"÷", u"\\div"}, {u"±", u"\\pm"}, {u"∓", u"\\mp"}, {u"·", u"\\cdot"},
                       {u"∗", u"\\ast"}, {u"⋆", u"\\star"}, {u"∘", u"\\circ"}, {u"⊕", u"\\oplus"}, {u"⊗", u"\\otimes"}})},
        {QStringLiteral("md.sym.rel"),
         plainSymbols({{u"≠", u"\\neq"}, {u"≤", u"\\leq"}, {u"≥", u"\\geq"}, {u"≈", u"\\approx"}, {u"≡", u"\\equiv"},
                       {u"∼", u"\\sim"}, {u"≅", u"\\cong"}, {u"∝", u"\\propto"}, {u"≪", u"\\ll"}, {u"≫", u"\\gg"},
                       {u"≜", u"\\triangleq"}})},
        {QStringLiteral("md.sym.bigop"),
         {selecting(u"∑", u"\\sum_{i=1}^{n}", 6, 3), selecting(u"∏", u"\\prod_{i=1}^{n}", 7, 3),
          selecting(u"∫", u"\\int_{a}^{b}", 6, 1), selecting(u"∮", u"\\oint_{C}", 7, 1), selecting(u"∬", u"\\iint_{D}", 7, 1),
          selecting(u"⋃", u"\\bigcup_{i=1}^{n}", 9, 3), selecting(u"⋂", u"\\bigcap_{i=1}^{n}", 9, 3),
          selecting(u"lim", u"\\lim_{x \\to 0}", 6, 1)}},
        {QStringLiteral("md.sym.arrow"),
         plainSymbols({{u"→", u"\\to"}, {u"←", u"\\gets"}, {u"⇒", u"\\Rightarrow"}, {u"⇐", u"\\Leftarrow"},
                       {u"⇔", u"\\Leftrightarrow"}, {u"↦", u"\\mapsto"}, {u"↑", u"\\uparrow"}, {u"↓", u"\\downarrow"}})},
        {QStringLiteral("md.sym.set"),
         plainSymbols({{u"∈", u"\\in"}, {u"∉", u"\\notin"}, {u"⊂", u"\\subset"}, {u"⊆", u"\\subseteq"}, {u"∪", u"\\cup"},
                       {u"∩", u"\\cap"}, {u"∀", u"\\forall"}, {u"∃", u"\\exists"}, {u"¬", u"\\neg"}, {u"∧", u"\\wedge"},
                       {u"∨", u"\\vee"}, {u"∅", u"\\emptyset"}, {u"∞", u"\\infty"}, {u"∇", u"\\nabla"}, {u"∂", u"\\partial"},
                       {u"ℝ", u"\\mathbb{R}"}})},
        {QStringLiteral("md.sym.tmpl"),
         {selecting(u"a/b", u"\\frac{1}{2}", 6, 1), selecting(u"√", u"\\sqrt{x}", 6, 1), selecting(u"ⁿ√", u"\\sqrt[n]{x}", 6, 1),
          selecting(u"xⁿ", u"x^{2}", 3, 1), selecting(u"xₙ", u"x_{i}", 3, 1), selecting(u"x⃗", u"\\vec{v}", 5, 1),
          selecting(u"x̄", u"\\bar{x}", 5, 1), selecting(u"( )", u"\\left(x\\right)", 6, 1),
          selecting(u"[ ]", u"\\begin{pmatrix} a & b \\\\ c & d \\end{pmatrix}", 16, 1)}},
    };
}

QWidget *symbolCell(const Sym &sym, int width, MDEditingBridge &bridge)
{
    auto *cell = new PaintedButton(
        {width, cellHeight},
        [](QPainter &painter, const QRectF &area, const QString &glyph) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillPath(PanelShape::continuousRect(area, 5), PanelInk::withOpacity(PanelInk::secondary(), 0.12));
            painter.setFont(PanelText::font(14, QFont::Normal));
            painter.setPen(PanelInk::primary());
            painter.drawText(area, Qt::AlignCenter, glyph);
        },
        [&bridge, sym] { bridge.insertInline(sym.latex, sym.select); });
    cell->setText(sym.glyph);
    cell->setToolTip(sym.latex);
    return cell;
}

} // namespace

const QList<MarkdownSymbolPalette::Section> &MarkdownSymbolPalette::sections()
{
    static const QList<Section> all = buildSections();
    return all;
}

int MarkdownSymbolPalette::columns(int gridWidth)
{
    return std::max(1, (gridWidth + cellSpacing) / (minimumCellWidth + cellSpacing));
}

MarkdownSymbolPalette::MarkdownSymbolPalette(MDEditingBridge &bridge, QWidget *parent) : QWidget(parent), m_bridge(bridge)
{
    setFixedSize(paletteWidth, paletteHeight);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(makeHeader());
    stack->addWidget(PanelRule::horizontal(PanelInk::hairline()));
    stack->addWidget(makeSections(), 1);
}

QWidget *MarkdownSymbolPalette::makeHeader()
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(paletteInset, 10, paletteInset, 10);
    row->setSpacing(8);
    auto *inlineMath = new QPushButton(L(QStringLiteral("md.sym.inline")));
    auto *blockMath = new QPushButton(L(QStringLiteral("md.sym.block")));
    for (QPushButton *button : {inlineMath, blockMath}) {
        button->setFont(PanelText::font(12, QFont::Normal));
        button->setFocusPolicy(Qt::NoFocus);
        row->addWidget(button);
    }
    row->addStretch();
    connect(inlineMath, &QPushButton::clicked, this, [this] { m_bridge.wrap(QStringLiteral("$"), QStringLiteral("$"), QStringLiteral("x")); });
    connect(blockMath, &QPushButton::clicked, this, [this] { m_bridge.insertBlock(QStringLiteral("$$\n\n$$\n"), 3); });
    m_inline = inlineMath;
    m_block = blockMath;
    return header;
}

QWidget *MarkdownSymbolPalette::makeSections()
{
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(paletteInset, paletteInset, paletteInset, paletteInset);
    stack->setSpacing(10);
    const int gridWidth = paletteWidth - 2 * paletteInset - scroll->verticalScrollBar()->sizeHint().width();
    const int columnCount = columns(gridWidth);
    const int cellWidth = (gridWidth - cellSpacing * (columnCount - 1)) / columnCount;
    for (const Section &section : sections()) {
        stack->addWidget(new PanelLabel(L(section.titleKey), PanelText::font(11, QFont::DemiBold), PanelInk::secondary()));
        auto *grid = new QGridLayout;
        grid->setSpacing(cellSpacing);
        for (qsizetype i = 0; i < section.items.size(); ++i)
            grid->addWidget(symbolCell(section.items[i], cellWidth, m_bridge), int(i / columnCount), int(i % columnCount));
        stack->addLayout(grid);
    }
    stack->addStretch();
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

QAbstractButton *MarkdownSymbolPalette::cell(const QString &glyph) const
{
    const auto cells = findChildren<PaintedButton *>();
    const auto found = std::find_if(cells.begin(), cells.end(), [&](PaintedButton *button) { return button->text() == glyph; });
    return found == cells.end() ? nullptr : *found;
}

} // namespace tavrix
