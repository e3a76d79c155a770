#include "DAVev/Shortcuts/ShortcutCheatSheetView.h"

#include "DAVev/Binding/LauncherModifier.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelPrimaryButton.h"
#include "DAVev/Panel/PanelScrollColumn.h"
#include "DAVev/Panel/PanelSpinner.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolIcon.h"
#include "DAVev/Shortcuts/GroupCard.h"
#include "DAVev/Shortcuts/ShortcutCheatSheetModel.h"

#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QStackedWidget>

#include <algorithm>

namespace tavrix {

namespace {

constexpr double cheatSheetHeaderSymbolSize = 16;
constexpr int cheatSheetHeaderPaddingX = 16;
constexpr int cheatSheetHeaderSpacing = 8;
constexpr int cheatSheetColumnSpacing = 16;
constexpr int cheatSheetCardSpacing = 12;
constexpr int cheatSheetColumnsInset = 16;

QLabel *cheatSheetSymbol(const QString &symbol, double size, QWidget *owner)
{
    auto *label = new QLabel;
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setPixmap(QPixmap::fromImage(SymbolIcon::render(symbol, size, PanelInk::secondary(), owner->devicePixelRatioF())));
    return label;
}

// A column of widgets centred in all the room there is.
QVBoxLayout *cheatSheetCentredColumn(QWidget *page, int spacing)
{
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(spacing);
    column->addStretch(1);
    return column;
}

// A layout gives a wrapped label one line unless told its height: the label keeps its width
// and takes the height its text needs there.
void showWrapped(QLabel &label, const QString &text)
{
    label.setText(text);
    // An empty label has no height for a width (-1).
    label.setFixedHeight(std::max(0, label.heightForWidth(label.width())));
}

PanelLabel *cheatSheetCentredText(const QString &text, const QFont &font, const QColor &colour, int width)
{
    auto *label = new PanelLabel(QString(), font, colour);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    label->setFixedWidth(width);
    showWrapped(*label, text);
    return label;
}

QWidget *cheatSheetDivider()
{
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, PanelInk::withOpacity(PanelInk::hairlineStrong(), PanelInk::hairlineStrong().alphaF() * 0.4));
    line->setPalette(palette);
    return line;
}

} // namespace

ShortcutCheatSheetView::ShortcutCheatSheetView(ShortcutCheatSheetModel &model, platform::Scheduler &scheduler,
                                               std::function<void()> turnOnAccessibility, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    setFixedSize(contentSize);
    setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    column->addWidget(cheatSheetDivider());
    m_pages = new QStackedWidget;
    m_pages->setAttribute(Qt::WA_TranslucentBackground);
    m_pages->addWidget(makeLoading(scheduler));
    m_pages->addWidget(makePermission(scheduler, std::move(turnOnAccessibility)));
    m_pages->addWidget(makeEmpty());
    m_ready = new QWidget;
    m_ready->setAttribute(Qt::WA_TranslucentBackground);
    m_readyLayout = new QVBoxLayout(m_ready);
    m_readyLayout->setContentsMargins(0, 0, 0, 0);
    m_pages->addWidget(m_ready);
    column->addWidget(m_pages, 1);
    connect(&m_model, &ShortcutCheatSheetModel::appNameChanged, this, &ShortcutCheatSheetView::showTitle);
    connect(&m_model, &ShortcutCheatSheetModel::appNameChanged, this, &ShortcutCheatSheetView::showState);
    connect(&m_model, &ShortcutCheatSheetModel::stateChanged, this, &ShortcutCheatSheetView::showState);
    showTitle();
    showState();
}

std::array<QList<ShortcutGroup>, 2> ShortcutCheatSheetView::balance(const QList<ShortcutGroup> &groups)
{
    std::array<QList<ShortcutGroup>, 2> columns;
    std::array<qsizetype, 2> weights{0, 0};
    for (const ShortcutGroup &group : groups) {
        const size_t side = weights[1] < weights[0] ? 1 : 0;
        columns[side].append(group);
        weights[side] += group.entries.size() + 2;
    }
    return columns;
}

QWidget *ShortcutCheatSheetView::makeHeader()
{
    auto *header = new QWidget;
    header->setAttribute(Qt::WA_TranslucentBackground);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(cheatSheetHeaderPaddingX, 12, cheatSheetHeaderPaddingX, 12);
    row->setSpacing(cheatSheetHeaderSpacing);
    row->addWidget(cheatSheetSymbol(QStringLiteral("keyboard"), cheatSheetHeaderSymbolSize, this), 0, Qt::AlignVCenter);
    m_title = new PanelLabel(QString(), PanelText::font(14, QFont::DemiBold), PanelInk::primary());
    row->addWidget(m_title, 0, Qt::AlignVCenter);
    row->addStretch(1);
    m_hint = new PanelLabel(LauncherModifier::chordHint(LauncherModifier::leftOption, QStringLiteral("K")), PanelText::font(11, QFont::Medium), PanelInk::secondary());
    row->addWidget(m_hint, 0, Qt::AlignVCenter);
    return header;
}

QWidget *ShortcutCheatSheetView::makeLoading(platform::Scheduler &scheduler)
{
    m_loading = new QWidget;
    m_loading->setAttribute(Qt::WA_TranslucentBackground);
    QVBoxLayout *column = cheatSheetCentredColumn(m_loading, 10);
    column->addWidget(new PanelSpinner(20, PanelInk::secondary(), scheduler), 0, Qt::AlignHCenter);
    column->addWidget(new PanelLabel(L("shortcut.loading"), PanelText::font(12, QFont::Normal), PanelInk::secondary()), 0, Qt::AlignHCenter);
    column->addStretch(1);
    return m_loading;
}

QWidget *ShortcutCheatSheetView::makePermission(platform::Scheduler &scheduler, std::function<void()> turnOnAccessibility)
{
    m_permission = new QWidget;
    m_permission->setAttribute(Qt::WA_TranslucentBackground);
    QVBoxLayout *column = cheatSheetCentredColumn(m_permission, 12);
    column->addWidget(cheatSheetSymbol(QStringLiteral("lock.shield"), 38, this), 0, Qt::AlignHCenter);
    column->addWidget(new PanelLabel(L("shortcut.ax.title"), PanelText::font(14, QFont::DemiBold), PanelInk::primary()), 0, Qt::AlignHCenter);
    m_permissionBody = cheatSheetCentredText(L("shortcut.ax.body"), PanelText::font(12, QFont::Normal), PanelInk::secondary(), 360);
    column->addWidget(m_permissionBody, 0, Qt::AlignHCenter);
    m_permissionButton = new PanelPrimaryButton(L("shortcut.ax.open"), std::nullopt, PanelInk::accent(), Qt::white,
                                                std::move(turnOnAccessibility), scheduler);
    column->addWidget(m_permissionButton, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return m_permission;
}

QWidget *ShortcutCheatSheetView::makeEmpty()
{
    m_empty = new QWidget;
    m_empty->setAttribute(Qt::WA_TranslucentBackground);
    QVBoxLayout *column = cheatSheetCentredColumn(m_empty, 10);
    column->addWidget(cheatSheetSymbol(QStringLiteral("keyboard.badge.ellipsis"), 30, this), 0, Qt::AlignHCenter);
    m_emptyMessage = cheatSheetCentredText(QString(), PanelText::font(12, QFont::Normal), PanelInk::secondary(), 520);
    column->addWidget(m_emptyMessage, 0, Qt::AlignHCenter);
    m_emptyHint = cheatSheetCentredText(QString(), PanelText::font(11, QFont::Normal), PanelInk::tertiary(), 420);
    column->addWidget(m_emptyHint, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return m_empty;
}

QString ShortcutCheatSheetView::title() const
{
    return m_model.appName().isEmpty() ? L("feature.shortcuts") : L("shortcut.appTitle", m_model.appName());
}

// Names come from other programs: shown as they are, cut at the tail.
void ShortcutCheatSheetView::showTitle()
{
    const double room = contentSize.width() - 2 * cheatSheetHeaderPaddingX - cheatSheetHeaderSymbolSize - 2 * cheatSheetHeaderSpacing
                        - QFontMetricsF(m_hint->font()).horizontalAdvance(m_hint->text());
    m_title->setText(QFontMetricsF(m_title->font()).elidedText(title(), Qt::ElideRight, room));
}

QString ShortcutCheatSheetView::page() const
{
    const QWidget *current = m_pages->currentWidget();
    if (current == m_permission)
        return QStringLiteral("needsPermission");
    if (current == m_empty)
        return QStringLiteral("empty");
    if (current == m_ready)
        return QStringLiteral("ready");
    return QStringLiteral("loading");
}

void ShortcutCheatSheetView::showState()
{
    switch (m_model.state()) {
    case ShortcutCheatSheetModel::State::loading: m_pages->setCurrentWidget(m_loading); break;
    case ShortcutCheatSheetModel::State::needsPermission:
        showWrapped(*m_permissionBody, L(m_model.busMissing() ? "shortcut.ax.missing" : "shortcut.ax.body"));
        m_permissionButton->setVisible(!m_model.busMissing());
        m_pages->setCurrentWidget(m_permission);
        break;
    case ShortcutCheatSheetModel::State::empty: {
        const QString name = m_model.appName().isEmpty() ? L("shortcut.none.app") : m_model.appName();
        showWrapped(*m_emptyMessage, L("shortcut.none.body", name));
        showWrapped(*m_emptyHint, L(m_model.noAnswer() ? "shortcut.none.noAnswer" : "shortcut.none.hint"));
        m_pages->setCurrentWidget(m_empty);
        break;
    }
    case ShortcutCheatSheetModel::State::ready:
        showGroups();
        m_pages->setCurrentWidget(m_ready);
        break;
    }
}

// Every scan makes new groups: all cards are made anew.
void ShortcutCheatSheetView::showGroups()
{
    delete m_scroll;
    m_columns = {};
    m_scroll = new PanelScrollColumn(QMargins(cheatSheetColumnsInset, cheatSheetColumnsInset, cheatSheetColumnsInset, cheatSheetColumnsInset), 0);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *columns = new QWidget;
    columns->setAttribute(Qt::WA_TranslucentBackground);
    auto *row = new QHBoxLayout(columns);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(cheatSheetColumnSpacing);
    const std::array<QList<ShortcutGroup>, 2> balanced = balance(m_model.groups());
    for (size_t side = 0; side < balanced.size(); ++side) {
        auto *stack = new QVBoxLayout;
        stack->setSpacing(cheatSheetCardSpacing);
        for (const ShortcutGroup &group : balanced[side]) {
            auto *card = new GroupCard(group);
            stack->addWidget(card);
            m_columns[side].append(card);
        }
        stack->addStretch(1);
        row->addLayout(stack, 1);
    }
    m_scroll->append(columns);
    m_readyLayout->addWidget(m_scroll);
}

} // namespace tavrix
