#include "DAVev/Favorites/FavoritesPanelView.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Favorites/FavoritesList.h"
#include "DAVev/Favorites/FavoritesPanelModel.h"
#include "DAVev/Favorites/FavoritesStore.h"
#include "DAVev/Favorites/HeaderIconButton.h"
#include "DAVev/Panel/LineFieldBound.h"
#include "DAVev/Panel/PaintedButton.h"
#include "DAVev/Panel/PanelAlert.h"
#include "DAVev/Panel/PanelCardView.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelMenu.h"
#include "DAVev/Panel/PanelRule.h"
#include "DAVev/Panel/PanelSurface.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/PanelTween.h"
#include "DAVev/Panel/SymbolIcon.h"
#include "DAVev/Panel/ToolField.h"
#include "Platform/Desktop/DesktopSettings.h"
#include "Platform/Runtime/Scheduler.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace tavrix {

using favorites::HeaderIconButton;

namespace {

QFont tabFont(bool selected)
{
    return PanelText::font(12, selected ? QFont::Medium : QFont::Normal);
}

// A group tab. It takes the secondary press too, which leaves the card the focus its context
// menu needs.
class FavoritesTab : public PaintedButton {
public:
    using PaintedButton::PaintedButton;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::RightButton)
            event->accept();
        else
            PaintedButton::mousePressEvent(event);
    }
};

} // namespace

FavoritesPanelView::FavoritesPanelView(FavoritesStore &store, FavoritesPanelModel &model, FavoriteRow::Services services,
                                       std::function<void()> onClose, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_model(model)
    , m_services(std::move(services))
    , m_onClose(std::move(onClose))
    , m_tabTween(new PanelTween(m_services.scheduler, this))
{
    setFixedSize(contentSize);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    column->addWidget(makeSearchBar());
    column->addWidget(makeTabBar());
    column->addWidget(PanelRule::horizontal(PanelInk::white(0.08)));
    m_list = new FavoritesList(m_services, this);
    m_empty = makeEmptyState();
    m_body = new QStackedLayout;
    m_body->addWidget(m_list);
    m_body->addWidget(m_empty);
    column->addLayout(m_body, 1);
    connect(&m_store, &FavoritesStore::favoritesChanged, this, &FavoritesPanelView::refresh);
    connect(&m_store, &FavoritesStore::groupsChanged, this, &FavoritesPanelView::refresh);
    connect(&m_model, &FavoritesPanelModel::searchChanged, this, [this] {
        if (m_search->text() != m_model.search())
            m_search->setText(m_model.search());
        refresh();
    });
    connect(m_tabTween, &PanelTween::changed, this, [this] {
        for (QWidget *tab : std::as_const(m_tabs))
            tab->update();
    });
    refresh();
}

FavoritesPanelView::~FavoritesPanelView() = default;

QStringList FavoritesPanelView::groupKeys(const QList<Favorite> &favorites, const QStringList &groups)
{
    QSet<QString> used;
    for (const Favorite &fav : favorites)
        used.insert(fav.group);
    QStringList keys;
    for (const QString &key : QStringList{QString()} + groups)
        if (used.contains(key) && !keys.contains(key))
            keys << key;
    return keys;
}

QList<Favorite> FavoritesPanelView::displayedItems(const QList<Favorite> &favorites, const std::optional<QString> &group,
                                                   const QString &search)
{
    const QString query = search.trimmed().toLower();
    QList<Favorite> shown;
    for (const Favorite &fav : favorites) {
        if (group && fav.group != *group)
            continue;
        if (!query.isEmpty() && !fav.title.toLower().contains(query) && !fav.url.toLower().contains(query)
            && !fav.group.toLower().contains(query))
            continue;
        shown << fav;
    }
    std::stable_sort(shown.begin(), shown.end(), [](const Favorite &a, const Favorite &b) {
        if (a.pinned != b.pinned)
            return a.pinned;
        return a.createdAt > b.createdAt;
    });
    return shown;
}

std::optional<QString> FavoritesPanelView::effectiveSelection() const
{
    if (m_selectedGroup && groupKeys(m_store.favorites(), m_store.groups()).contains(*m_selectedGroup))
        return m_selectedGroup;
    return std::nullopt;
}

void FavoritesPanelView::selectGroup(const std::optional<QString> &group)
{
    m_selectedGroup = group;
    if (platform::DesktopSettings::reduceMotion())
        m_tabTween->finish();
    else
        m_tabTween->start(PanelTween::Curve::easeOut(0.15));
    refresh();
}

QString FavoritesPanelView::subtitleText() const
{
    const qsizetype total = m_store.favorites().size();
    const QStringList keys = groupKeys(m_store.favorites(), m_store.groups());
    const qsizetype groups = keys.size() - (keys.contains(QString()) ? 1 : 0);
    if (groups > 0)
        return L("bookmark.panel.countGroups", int(total), int(groups));
    return Lp("bookmark.panel.count", std::int64_t(total));
}

QStringList FavoritesPanelView::tabTitles() const
{
    QStringList titles;
    for (const QWidget *tab : m_tabs)
        titles << static_cast<const QAbstractButton *>(tab)->text();
    return titles;
}

QWidget *FavoritesPanelView::makeHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 14, 16, 10);
    row->setSpacing(8);
    row->addWidget(new PanelLabel(L("bookmark.panel.title"), PanelText::font(13.5, QFont::Medium), Qt::white, header), 0, Qt::AlignBottom);
    m_counts = new PanelLabel(QString(), PanelText::font(10.5, QFont::Normal), PanelInk::white(0.35), header);
    row->addWidget(m_counts, 0, Qt::AlignBottom);
    row->addStretch(1);
    m_clear = new HeaderIconButton(QStringLiteral("trash"), L("bookmark.action.clear"), [this] { confirmClearAll(); },
                                   m_services.scheduler, header);
    row->addWidget(m_clear);
    return header;
}

QWidget *FavoritesPanelView::makeSearchBar()
{
    auto *outer = new QWidget(this);
    auto *outerRow = new QHBoxLayout(outer);
    outerRow->setContentsMargins(14, 0, 14, 10);
    auto *ground = new PanelSurface({PanelInk::white(0.06)}, 8, outer);
    auto *row = new QHBoxLayout(ground);
    row->setContentsMargins(10, 7, 10, 7);
    row->setSpacing(7);
    auto *glass = new QLabel(ground);
    glass->setPixmap(QPixmap::fromImage(SymbolIcon::render(QStringLiteral("magnifyingglass"), 12, PanelInk::white(0.4), 2)));
    glass->setFixedSize(12, 12);
    glass->setScaledContents(true);
    row->addWidget(glass);
    m_search = new QLineEdit(ground);
    LineFieldBound::apply(*m_search);
    m_search->setFrame(false);
    m_search->setFont(PanelText::font(12.5, QFont::Normal));
    m_search->setPlaceholderText(L("bookmark.search"));
    m_search->setStyleSheet(QStringLiteral("background: transparent;"));
    ToolField::applyInk(*m_search);
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString &text) { m_model.setSearch(text); });
    row->addWidget(m_search, 1);
    outerRow->addWidget(ground);
    return outer;
}

QWidget *FavoritesPanelView::makeTabBar()
{
    m_tabBar = new QWidget(this);
    auto *outer = new QHBoxLayout(m_tabBar);
    outer->setContentsMargins(0, 0, 0, 8);
    auto *scroll = new QScrollArea(m_tabBar);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *strip = new QWidget;
    m_tabRow = new QHBoxLayout(strip);
    m_tabRow->setContentsMargins(16, 0, 16, 0);
    m_tabRow->setSpacing(16);
    scroll->setWidget(strip);
    scroll->setFixedHeight(int(std::ceil(QFontMetricsF(tabFont(true)).height() + 3 + 1.5)));
    outer->addWidget(scroll);
    return m_tabBar;
}

QWidget *FavoritesPanelView::makeTab(const QString &title, const std::optional<QString> &key)
{
    const QFontMetricsF metrics(tabFont(true));
    auto *tab = new FavoritesTab(
        QSize(int(std::ceil(metrics.horizontalAdvance(title))) + 1, int(std::ceil(metrics.height() + 3 + 1.5))),
        [this, key](QPainter &painter, const QRectF &area, const QString &text) {
            const bool selected = effectiveSelection() == key;
            const double shown = selected ? m_tabTween->progress() : 1 - m_tabTween->progress();
            const double emphasis = (selected && !m_tabTween->isAnimating()) ? 1 : (selected ? shown : 0);
            painter.setFont(tabFont(selected));
            painter.setPen(PanelInk::white(0.45 + 0.55 * (selected ? std::max(emphasis, 0.0) : 0)));
            painter.drawText(QRectF(area.left(), area.top(), area.width(), area.height() - 4.5), Qt::AlignLeft | Qt::AlignVCenter, text);
            if (selected)
                painter.fillRect(QRectF(area.left(), area.bottom() - 1.5, area.width(), 1.5),
                                 PanelInk::withOpacity(PanelInk::accent(), emphasis));
        },
        [this, key] { selectGroup(key); });
    tab->setText(title);
    if (key && !key->isEmpty()) {
        tab->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(tab, &QWidget::customContextMenuRequested, this,
                [this, tab, group = *key](const QPoint &at) { showTabMenu(group, tab->mapToGlobal(at)); });
    }
    return tab;
}

void FavoritesPanelView::showTabMenu(const QString &group, const QPoint &at)
{
    auto *menu = new PanelMenu;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(this, &QObject::destroyed, menu, &QWidget::close);
    m_tabMenu = menu;
    menu->addAction(L("bookmark.group.rename"), this, [this, group] { askRename(group); });
    menu->addDestructiveAction(L("bookmark.group.delete"), [this, group] { askDelete(group); });
    menu->popup(at);
}

QWidget *FavoritesPanelView::makeEmptyState()
{
    auto *empty = new QWidget(this);
    auto *column = new QVBoxLayout(empty);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);
    column->addStretch(1);
    auto *mark = new QLabel(empty);
    mark->setPixmap(QPixmap::fromImage(SymbolIcon::render(QStringLiteral("bookmark"), 30, PanelInk::white(0.35), 2)));
    mark->setFixedSize(30, 30);
    mark->setScaledContents(true);
    column->addWidget(mark, 0, Qt::AlignHCenter);
    auto *title = new PanelLabel(L("bookmark.empty.title"), PanelText::font(13, QFont::Medium), PanelInk::white(0.85), empty);
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto *body = new PanelLabel(L("bookmark.empty.body"), PanelText::font(11.5, QFont::Normal), PanelInk::white(0.5), empty);
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignHCenter);
    column->addWidget(body);
    column->addStretch(1);
    return empty;
}

void FavoritesPanelView::rebuildTabs()
{
    for (QWidget *tab : std::as_const(m_tabs)) {
        tab->hide();
        tab->deleteLater();
    }
    m_tabs.clear();
    while (QLayoutItem *item = m_tabRow->takeAt(0))
        delete item;
    m_tabs << makeTab(L("bookmark.tab.all"), std::nullopt);
    for (const QString &key : groupKeys(m_store.favorites(), m_store.groups()))
        m_tabs << makeTab(key.isEmpty() ? L("bookmark.group.default") : key, key);
    for (QWidget *tab : std::as_const(m_tabs))
        m_tabRow->addWidget(tab);
    m_tabRow->addStretch(1);
}

void FavoritesPanelView::refresh()
{
    const bool any = !m_store.favorites().isEmpty();
    m_counts->setText(any ? subtitleText() : QString());
    m_counts->setVisible(any);
    m_clear->setVisible(any);
    m_tabBar->setVisible(any);
    if (any)
        rebuildTabs();
    m_body->setCurrentWidget(any ? static_cast<QWidget *>(m_list) : m_empty);
    const std::optional<QString> selection = effectiveSelection();
    const QList<Favorite> shown = displayedItems(m_store.favorites(), selection, m_model.search());
    QList<FavoritesList::Entry> entries;
    const auto pinnedEnd = std::find_if(shown.begin(), shown.end(), [](const Favorite &fav) { return !fav.pinned; });
    if (pinnedEnd != shown.begin())
        entries << FavoritesList::Entry{L("bookmark.section.pinned"), {}, false};
    for (auto it = shown.begin(); it != shown.end(); ++it) {
        if (it == pinnedEnd && pinnedEnd != shown.begin())
            entries << FavoritesList::Entry{L("bookmark.section.recent"), {}, true};
        entries << FavoritesList::Entry{std::nullopt, *it, false};
    }
    m_list->setEntries(entries, !selection.has_value());
}

void FavoritesPanelView::appear()
{
    m_services.scheduler.post([self = QPointer(this)] {
        if (self)
            self->m_search->setFocus(Qt::OtherFocusReason);
    });
}

void FavoritesPanelView::confirmClearAll()
{
    QMessageBox *box = PanelAlert::make(*this, L("bookmark.clear.title"));
    box->setInformativeText(L("bookmark.clear.body"));
    QAbstractButton *clear = box->addButton(L("bookmark.action.clear"), QMessageBox::DestructiveRole);
    box->setDefaultButton(box->addButton(L("common.cancel"), QMessageBox::RejectRole));
    connect(box, &QMessageBox::buttonClicked, this, [this, clear](QAbstractButton *button) {
        if (button == clear)
            m_store.clearAll();
    });
    m_clearConfirm = box;
    box->open();
}

void FavoritesPanelView::askRename(const QString &group)
{
    auto *dialog = new QDialog(PanelCardView::hostWindow(*this));
    dialog->setPalette(PanelInk::darkPalette());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(L("bookmark.group.rename"));
    dialog->setMinimumWidth(300);
    auto *column = new QVBoxLayout(dialog);
    // Titled in its body, as the alerts: a sheet shows no title bar.
    auto *title = new QLabel(L("bookmark.group.rename"), dialog);
    title->setFont(PanelText::font(13, QFont::DemiBold));
    column->addWidget(title);
    m_renameField = new QLineEdit(group, dialog);
    m_renameField->setPlaceholderText(L("bookmark.group.name"));
    m_renameField->selectAll();
    column->addWidget(m_renameField);
    auto *buttons = new QDialogButtonBox(dialog);
    buttons->addButton(L("common.save"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(L("common.cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    column->addWidget(buttons);
    QLineEdit *field = m_renameField;
    connect(dialog, &QDialog::accepted, this, [this, group, field] {
        const QString renamed = field->text().trimmed();
        if (!renamed.isEmpty())
            m_store.renameGroup(group, renamed);
    });
    m_rename = dialog;
    dialog->open();
}

QDialog *FavoritesPanelView::renameDialog() const
{
    return m_rename;
}

void FavoritesPanelView::askDelete(const QString &group)
{
    QMessageBox *box = PanelAlert::make(*this, L("bookmark.group.delete.title"));
    box->setInformativeText(L("bookmark.group.delete.body", group));
    QAbstractButton *remove = box->addButton(L("bookmark.group.delete"), QMessageBox::DestructiveRole);
    box->setDefaultButton(box->addButton(L("common.cancel"), QMessageBox::RejectRole));
    connect(box, &QMessageBox::buttonClicked, this, [this, remove, group](QAbstractButton *button) {
        if (button == remove)
            m_store.deleteGroupAndBookmarks(group);
    });
    m_deleteConfirm = box;
    box->open();
}

void FavoritesPanelView::closeTransient()
{
    for (QDialog *dialog : {static_cast<QDialog *>(m_clearConfirm.data()), m_rename.data(), static_cast<QDialog *>(m_deleteConfirm.data())})
        if (dialog)
            dialog->reject();
    if (m_tabMenu)
        m_tabMenu->close();
    m_list->closePopovers();
}

} // namespace tavrix
