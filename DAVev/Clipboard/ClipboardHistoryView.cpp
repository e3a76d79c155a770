#include "DAVev/Clipboard/ClipboardHistoryView.h"

#include "DAVev/Binding/LauncherModifier.h"
#include "DAVev/Clipboard/ClipChip.h"
#include "DAVev/Clipboard/ClipClearButton.h"
#include "DAVev/Clipboard/ClipHistoryList.h"
#include "DAVev/Clipboard/ClipboardStore.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/PanelEmptyState.h"
#include "DAVev/Panel/PanelHeader.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelRule.h"
#include "Platform/Runtime/Scheduler.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tavrix {

namespace {

// A hairline across the panel under the header.
QWidget *divider()
{
    return PanelRule::horizontal(PanelInk::withOpacity(PanelInk::hairline(), 0.4));
}

} // namespace

ClipboardHistoryView::ClipboardHistoryView(ClipboardHistoryModel &model, ClipThumbnails &thumbnails, platform::Scheduler &scheduler,
                                           std::function<void(const ClipboardItem &)> onChoose, QWidget *parent)
    : QWidget(parent), m_model(model), m_scheduler(scheduler)
{
    setFixedSize(contentSize);
    setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    column->addSpacing(10);
    column->addWidget(divider());

    m_content = new QStackedWidget;
    m_list = new ClipHistoryList(model, thumbnails, scheduler, std::move(onChoose));
    m_emptyRecords = new PanelEmptyState({QStringLiteral("clipboard"), L("clip.empty.records"), {}, {}, {}, {}}, scheduler);
    m_emptyImages = new PanelEmptyState({QStringLiteral("clipboard"), L("clip.empty.image"), {}, {}, {}, {}}, scheduler);
    for (QWidget *page : {static_cast<QWidget *>(m_list), static_cast<QWidget *>(m_emptyRecords), static_cast<QWidget *>(m_emptyImages)})
        m_content->addWidget(page);
    column->addWidget(m_content, 1);

    connect(&model.store(), &ClipboardStore::itemsChanged, this, &ClipboardHistoryView::refresh);
    connect(&model, &ClipboardHistoryModel::categoryChanged, this, &ClipboardHistoryView::refresh);
    refresh();
}

QWidget *ClipboardHistoryView::makeHeader()
{
    auto *header = new QWidget;
    auto *stack = new QVBoxLayout(header);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    stack->addWidget(new PanelHeader(L("clip.history.title"), {QStringLiteral("clipboard"), LauncherModifier::chordHint(std::nullopt, QStringLiteral("H")), std::nullopt, nullptr}));

    auto *row = new QHBoxLayout;
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(6);
    for (const ClipCategory category : ClipboardHistoryModel::categories) {
        auto *chip = new ClipChip(L(QStringLiteral("clip.cat.") + rawValue(category)));
        connect(chip, &QAbstractButton::clicked, this, [this, category] { m_model.setCategory(category); });
        m_chips << chip;
        row->addWidget(chip);
    }
    row->addStretch(1);
    auto *clear = new ClipClearButton;
    connect(clear, &QAbstractButton::clicked, this, &ClipboardHistoryView::pressClear);
    m_clear = clear;
    row->addWidget(clear);
    stack->addLayout(row);
    return header;
}

QAbstractButton &ClipboardHistoryView::chip(ClipCategory category) const
{
    return *m_chips.at(ClipboardHistoryModel::categories.indexOf(category));
}

PanelEmptyState *ClipboardHistoryView::shownEmptyState() const
{
    return m_content->currentWidget() == m_list ? nullptr : static_cast<PanelEmptyState *>(m_content->currentWidget());
}

void ClipboardHistoryView::refresh()
{
    for (const ClipCategory category : ClipboardHistoryModel::categories)
        static_cast<ClipChip &>(chip(category)).setCurrent(category == m_model.category());
    const QList<ClipboardItem> &items = m_model.store().items();
    m_clear->setVisible(std::any_of(items.cbegin(), items.cend(), [](const ClipboardItem &item) { return !item.pinned; }));
    m_list->reload();
    if (!m_list->lines().isEmpty())
        m_content->setCurrentWidget(m_list);
    else
        m_content->setCurrentWidget(m_model.category() == ClipCategory::image ? m_emptyImages : m_emptyRecords);
}

void ClipboardHistoryView::pressClear()
{
    if (!m_confirmingClear) {
        setConfirmingClear(true);
        return;
    }
    m_model.store().clearUnpinned();
    m_model.selectFirst();
    setConfirmingClear(false);
}

void ClipboardHistoryView::setConfirmingClear(bool confirming)
{
    m_confirmingClear = confirming;
    static_cast<ClipClearButton *>(m_clear)->setArmed(confirming);
    m_disarm.cancel();
    if (confirming) {
        m_disarm = m_scheduler.after(confirmDuration, [self = QPointer(this)] {
            if (self)
                self->setConfirmingClear(false);
        });
    }
}

} // namespace tavrix
