#include "DAVev/Markdown/MarkdownToolbar.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Markdown/FlowLayout.h"
#include "DAVev/Markdown/InstantTooltip.h"
#include "DAVev/Markdown/MDEditingBridge.h"
#include "DAVev/Markdown/MDPopover.h"
#include "DAVev/Markdown/MDTableForm.h"
#include "DAVev/Markdown/MDToolButton.h"
#include "DAVev/Markdown/MarkdownFindBar.h"
#include "DAVev/Markdown/MarkdownOutline.h"
#include "DAVev/Markdown/MarkdownSymbolPalette.h"
#include "DAVev/Markdown/ToolHover.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelRule.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QPixmap>
#include <QToolButton>

namespace tavrix {

namespace {

constexpr MDToolButton::Style stripButton{26, 24, 7, false};

} // namespace

MarkdownToolbar::MarkdownToolbar(MDEditingBridge &bridge, MDLineChannel &scroll, platform::Scheduler &scheduler, std::function<void()> onImage,
                                 QWidget *parent)
    : QWidget(parent), m_bridge(bridge), m_scroll(scroll), m_scheduler(scheduler), m_onImage(std::move(onImage))
{
    auto *flow = new FlowLayout(spacing, lineSpacing, this);
    flow->setContentsMargins(10, 7, 10, 7);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    wrapWith(QStringLiteral("bold"), QStringLiteral("**"), QStringLiteral("**"), QStringLiteral("md.fmt.bold"));
    wrapWith(QStringLiteral("italic"), QStringLiteral("*"), QStringLiteral("*"), QStringLiteral("md.fmt.italic"));
    wrapWith(QStringLiteral("underline"), QStringLiteral("++"), QStringLiteral("++"), QStringLiteral("md.fmt.underline"));
    wrapWith(QStringLiteral("strikethrough"), QStringLiteral("~~"), QStringLiteral("~~"), QStringLiteral("md.fmt.strike"));
    wrapWith(QStringLiteral("highlighter"), QStringLiteral("=="), QStringLiteral("=="), QStringLiteral("md.fmt.highlight"));
    addSeparator();
    addHeadingMenu();
    wrapWith(QStringLiteral("textformat.superscript"), QStringLiteral("^"), QStringLiteral("^"), QStringLiteral("md.fmt.sup"));
    wrapWith(QStringLiteral("textformat.subscript"), QStringLiteral("~"), QStringLiteral("~"), QStringLiteral("md.fmt.sub"));
    addButton(QStringLiteral("text.quote"), QStringLiteral("md.fmt.quote"), [this] { m_bridge.linePrefix([](int) { return QStringLiteral("> "); }); });
    addSeparator();
    wrapWith(QStringLiteral("chevron.left.forwardslash.chevron.right"), QStringLiteral("`"), QStringLiteral("`"), QStringLiteral("md.fmt.code"));
    addButton(QStringLiteral("curlybraces"), QStringLiteral("md.fmt.codeblock"), [this] { m_bridge.insertBlock(QStringLiteral("```\n\n```\n"), 4); });
    wrapWith(QStringLiteral("link"), QStringLiteral("["), QStringLiteral("](url)"), QStringLiteral("md.fmt.link"));
    addButton(QStringLiteral("photo"), QStringLiteral("md.fmt.image"), [this] { m_onImage(); });
    addButton(QStringLiteral("tablecells"), QStringLiteral("md.fmt.table"), [this] {
        togglePopover(m_table, QStringLiteral("md.fmt.table"), [this]() -> QWidget * {
            return new MDTableForm(m_tableRows, m_tableCols,
                                   {[this](int rows, int cols) {
                                        m_tableRows = rows;
                                        m_tableCols = cols;
                                    },
                                    [this](int rows, int cols) {
                                        m_bridge.table(rows, cols, L(QStringLiteral("md.fmt.table.head")));
                                        if (m_table)
                                            m_table->close();
                                    }});
        });
    });
    addSeparator();
    addButton(QStringLiteral("list.bullet"), QStringLiteral("md.fmt.ul"), [this] { m_bridge.linePrefix([](int) { return QStringLiteral("- "); }); });
    addButton(QStringLiteral("list.number"), QStringLiteral("md.fmt.ol"), [this] { m_bridge.linePrefix([](int i) { return QString::number(i + 1) + QStringLiteral(". "); }); });
    addButton(QStringLiteral("checklist"), QStringLiteral("md.fmt.task"), [this] { m_bridge.linePrefix([](int) { return QStringLiteral("- [ ] "); }); });
    addButton(QStringLiteral("minus"), QStringLiteral("md.fmt.hr"), [this] { m_bridge.insertBlock(QStringLiteral("---\n")); });
    addSeparator();
    wrapWith(QStringLiteral("function"), QStringLiteral("$"), QStringLiteral("$"), QStringLiteral("md.fmt.math"));
    addButton(QStringLiteral("x.squareroot"), QStringLiteral("md.fmt.palette"), [this] {
        togglePopover(m_palette, QStringLiteral("md.fmt.palette"), [this]() -> QWidget * { return new MarkdownSymbolPalette(m_bridge); });
    });
    addButton(QStringLiteral("a.square"), QStringLiteral("md.fmt.footnote"), [this] { m_bridge.footnote(L(QStringLiteral("md.fmt.footnote"))); });
    addButton(QStringLiteral("point.3.connected.trianglepath.dotted"), QStringLiteral("md.fmt.mermaid"),
              [this] { m_bridge.insertBlock(QStringLiteral("```mermaid\nflowchart LR\n  A --> B\n```\n")); });
    addButton(QStringLiteral("list.bullet.rectangle"), QStringLiteral("md.fmt.toc"), [this] { m_bridge.insertBlock(QStringLiteral("[[toc]]\n")); });
    addSeparator();
    addButton(QStringLiteral("list.bullet.indent"), QStringLiteral("md.fmt.outline"), [this] {
        togglePopover(m_outline, QStringLiteral("md.fmt.outline"), [this]() -> QWidget * {
            return new MarkdownOutline(m_bridge, m_scroll, [this] {
                if (m_outline)
                    m_outline->close();
            });
        });
    });
    addButton(QStringLiteral("magnifyingglass"), QStringLiteral("md.fmt.find"), [this] { openFind(); });

    addShortcut(QStringLiteral("md.fmt.bold"), QKeySequence(Qt::CTRL | Qt::Key_B));
    addShortcut(QStringLiteral("md.fmt.italic"), QKeySequence(Qt::CTRL | Qt::Key_I));
    addShortcut(QStringLiteral("md.fmt.underline"), QKeySequence(Qt::CTRL | Qt::Key_U));
    addShortcut(QStringLiteral("md.fmt.find"), QKeySequence(Qt::CTRL | Qt::Key_F));
}

MarkdownToolbar::~MarkdownToolbar()
{
    for (MDPopover *popover : {m_table.data(), m_palette.data(), m_outline.data()})
        delete popover;
}

void MarkdownToolbar::setFindBar(MarkdownFindBar *findBar)
{
    m_findBar = findBar;
}

MDPopover *MarkdownToolbar::tablePopover() const
{
    return m_table;
}

MDPopover *MarkdownToolbar::palettePopover() const
{
    return m_palette;
}

MDPopover *MarkdownToolbar::outlinePopover() const
{
    return m_outline;
}

int MarkdownToolbar::heightForWidth(int width) const
{
    return layout()->heightForWidth(width);
}

QList<QWidget *> MarkdownToolbar::items() const
{
    return m_items;
}

MDToolButton *MarkdownToolbar::button(const QString &key) const
{
    for (QWidget *item : m_items) {
        if (item->objectName() == key)
            return qobject_cast<MDToolButton *>(item);
    }
    return nullptr;
}

void MarkdownToolbar::addButton(const QString &symbol, const QString &key, std::function<void()> action)
{
    auto *button = new MDToolButton(stripButton, symbol, m_scheduler, this);
    button->setObjectName(key);
    new InstantTooltip(*button, L(key));
    connect(button, &QAbstractButton::clicked, this, std::move(action));
    layout()->addWidget(button);
    m_items.append(button);
}

void MarkdownToolbar::wrapWith(const QString &symbol, const QString &left, const QString &right, const QString &key)
{
    addButton(symbol, key, [this, left, right, key] { m_bridge.wrap(left, right, L(key)); });
}

void MarkdownToolbar::addSeparator()
{
    // A 1 x 15 rule of white 0.08 with 4 on each side.
    auto *separator = new QWidget(this);
    separator->setFixedSize(9, 15);
    auto *padding = new QHBoxLayout(separator);
    padding->setContentsMargins(4, 0, 4, 0);
    padding->addWidget(PanelRule::vertical(PanelInk::white(0.08), 15));
    layout()->addWidget(separator);
    m_items.append(separator);
}

void MarkdownToolbar::addHeadingMenu()
{
    auto *menuButton = new QToolButton(this);
    menuButton->setObjectName(QStringLiteral("md.fmt.heading"));
    menuButton->setFixedSize(int(stripButton.width), int(stripButton.height));
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menuButton->setAutoRaise(true);
    menuButton->setFocusPolicy(Qt::NoFocus);
    menuButton->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; } QToolButton::menu-indicator { image: none; width: 0; }"));
    const double ratio = devicePixelRatioF();
    menuButton->setIcon(QIcon(QPixmap::fromImage(SymbolIcon::render(QStringLiteral("number"), MDToolButton::symbolSize, PanelInk::white(0.6), ratio))));
    menuButton->setIconSize(QSize(int(MDToolButton::symbolSize), int(MDToolButton::symbolSize)));
    auto *menu = new QMenu(menuButton);
    menu->setPalette(PanelInk::darkPalette());
    for (int level = 1; level <= 6; ++level)
        menu->addAction(L(QStringLiteral("H%lld"), qint64(level)), this, [this, level] { m_bridge.heading(level); });
    menuButton->setMenu(menu);
    new ToolHover(*menuButton, stripButton.corner, m_scheduler);
    new InstantTooltip(*menuButton, L(QStringLiteral("md.fmt.heading")));
    layout()->addWidget(menuButton);
    m_items.append(menuButton);
    m_headingMenu = menuButton;
}

void MarkdownToolbar::addShortcut(const QString &key, const QKeySequence &sequence)
{
    auto *action = new QAction(this);
    action->setShortcut(sequence);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [this, key] {
        if (MDToolButton *target = button(key))
            target->click();
    });
    addAction(action);
    m_shortcuts.append(action);
}

void MarkdownToolbar::togglePopover(QPointer<MDPopover> &popover, const QString &key, const std::function<QWidget *()> &content)
{
    if (popover && popover->isVisible()) {
        popover->close();
        return;
    }
    popover = new MDPopover(content(), window());
    popover->popUpUnder(*button(key));
}

void MarkdownToolbar::openFind()
{
    if (m_findBar)
        m_findBar->open();
}

} // namespace tavrix
