#pragma once

#include "DAVev/Markdown/TextBuffer.h"

#include <QList>
#include <QWidget>

#include <optional>

class QAbstractButton;

namespace tavrix {

class MDEditingBridge;

// The symbol popover's content: inline and block math, then sections of symbols and formula
// templates, each inserted as its LaTeX text through the editing bridge. It never closes its
// popover, so several symbols go in one after another.
class MarkdownSymbolPalette : public QWidget {
    Q_OBJECT
public:
    struct Sym {
        QString glyph;
        QString latex;
        // Selected after insertion, from the start of the inserted text; none: caret after it.
        std::optional<TextBuffer::Range> select;
    };
    struct Section {
        QString titleKey;
        QList<Sym> items;
    };

    static constexpr int paletteWidth = 340;
    static constexpr int paletteHeight = 420;
    static constexpr int minimumCellWidth = 40;
    static constexpr int cellSpacing = 4;

    explicit MarkdownSymbolPalette(MDEditingBridge &bridge, QWidget *parent = nullptr);

    static const QList<Section> &sections();
    // max(1, ⌊(width + spacing) / (minimum + spacing)⌋)
    static int columns(int gridWidth);

    QAbstractButton &inlineButton() const { return *m_inline; }
    QAbstractButton &blockButton() const { return *m_block; }
    // The cell showing `glyph`, or none.
    QAbstractButton *cell(const QString &glyph) const;

private:
    QWidget *makeHeader();
    QWidget *makeSections();

    MDEditingBridge &m_bridge;
    QAbstractButton *m_inline = nullptr;
    QAbstractButton *m_block = nullptr;
};

} // namespace tavrix
