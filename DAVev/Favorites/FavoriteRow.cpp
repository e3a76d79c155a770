#include "DAVev/Favorites/FavoriteRow.h"

#include "DAVev/Core/BrandCatalog.h"
#include "DAVev/Core/Graphemes.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Favorites/AddressSplit.h"
#include "DAVev/Favorites/FavoritesStore.h"
#include "DAVev/Favorites/PopoverMenuRow.h"
#include "DAVev/Favorites/RowActionButton.h"
#include "DAVev/Panel/BrandTile.h"
#include "DAVev/Panel/HoverFade.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelMenu.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/PanelTween.h"
#include "DAVev/Panel/PointingCursor.h"
#include "DAVev/Panel/SymbolIcon.h"
#include "Platform/Desktop/DesktopSettings.h"
#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/Runtime/Scheduler.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace tavrix {

using favorites::FavoriteEditPopover;
using favorites::PopoverMenu;
using favorites::PopoverMenuRow;
using favorites::RowActionButton;

namespace {

constexpr double tileSide = 28;
constexpr double rowPaddingX = 10;
constexpr double rowGap = 10;

QFont rowTitleFont()
{
    return PanelText::font(12.5, QFont::Medium);
}

QFont rowSubtitleFont()
{
    return PanelText::font(10.5, QFont::Normal);
}

} // namespace

FavoriteRow::FavoriteRow(Favorite fav, bool showsGroup, const Services &services, QWidget *parent)
    : QWidget(parent)
    , m_fav(std::move(fav))
    , m_showsGroup(showsGroup)
    , m_services(services)
    , m_host(host(m_fav.url))
    , m_brand(brandSlug(m_fav.url))
    , m_hover(new HoverFade(*this, services.scheduler, platform::DesktopSettings::reduceMotion() ? 0 : 0.12))
    , m_faviconFade(new PanelTween(services.scheduler, this))
    , m_cursor(std::make_unique<PointingCursor>(*this))
    , m_actionBar(new QWidget(this))
{
    setFixedHeight(rowHeight);
    setAttribute(Qt::WA_Hover);
    auto *bar = new QHBoxLayout(m_actionBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(4);
    m_actions = {
        new RowActionButton(QStringLiteral("doc.on.doc"), L("bookmark.action.copy"), [this] { copyAddress(); }, services.scheduler, m_actionBar),
        new RowActionButton(QStringLiteral("arrow.up.right"), L("bookmark.action.open"), [this] { openFavorite(); }, services.scheduler, m_actionBar),
        new RowActionButton(QStringLiteral("ellipsis"), QString(), [this] { openRowMenu(); }, services.scheduler, m_actionBar),
    };
    for (RowActionButton *button : m_actions)
        bar->addWidget(button);
    m_actionBar->adjustSize();
    connect(m_faviconFade, &PanelTween::changed, this, qOverload<>(&QWidget::update));
    connect(m_hover, &HoverFade::changed, this, [this] {
        updateActions();
        update();
    });
    updateActions();
    requestFavicon();
}

FavoriteRow::~FavoriteRow() = default;

std::optional<QString> FavoriteRow::host(const QString &url)
{
    if (const std::optional<QString> written = AddressSplit::host(url))
        return written->isEmpty() ? std::nullopt : written;
    const QString parsed = QUrl(url).host();
    return parsed.isEmpty() ? std::nullopt : std::optional(parsed);
}

QString FavoriteRow::displayHost(const QString &url)
{
    const std::optional<QString> found = host(url);
    if (!found)
        return url;
    return found->startsWith(QLatin1String("www.")) ? found->sliced(4) : *found;
}

std::optional<QString> FavoriteRow::brandSlug(const QString &url)
{
    const QStringList labels = displayHost(url).split(u'.', Qt::SkipEmptyParts);
    if (labels.size() < 2)
        return std::nullopt;
    const QString &label = labels.at(labels.size() - 2);
    if (label.size() < 2)
        return std::nullopt;
    // A slug whose artwork the bundle lacks shows as a site without one: its favicon or initial.
    std::optional<QString> slug = BrandCatalog::slug(label);
    if (slug && !BrandTile::hasLogo(*slug))
        return std::nullopt;
    return slug;
}

QString FavoriteRow::initial(const Favorite &fav)
{
    QString base = fav.title.isEmpty() ? displayHost(fav.url) : fav.title;
    qsizetype from = 0;
    qsizetype to = base.size();
    while (from < to && (base.at(from) == u' ' || base.at(from) == u'\t'))
        ++from;
    while (to > from && (base.at(to - 1) == u' ' || base.at(to - 1) == u'\t'))
        --to;
    if (from == to)
        return QStringLiteral("\u2022");
    const QList<QStringView> graphemes = Graphemes::split(QStringView(base).sliced(from, to - from), 1);
    return graphemes.front().toString().toUpper();
}

QString FavoriteRow::shownTitle() const
{
    return m_fav.title.isEmpty() ? displayHost(m_fav.url) : m_fav.title;
}

QString FavoriteRow::subtitle() const
{
    const QString shown = displayHost(m_fav.url);
    if (m_showsGroup && !m_fav.group.isEmpty())
        return shown + QStringLiteral(" \u00B7 ") + m_fav.group;
    return shown;
}

bool FavoriteRow::showsActions() const
{
    return m_hover->hovering() || m_menu;
}

void FavoriteRow::requestFavicon()
{
    if (m_brand || !m_host || !m_services.icons)
        return;
    m_services.icons(*m_host, [self = QPointer(this), asked = *m_host](std::optional<QImage> image) {
        // A row gone, or showing another host by now, takes nothing.
        if (!self || self->m_host != asked || !image)
            return;
        self->m_favicon = *image;
        if (platform::DesktopSettings::reduceMotion())
            self->m_faviconFade->finish();
        else
            self->m_faviconFade->start(PanelTween::Curve::easeOut(0.2));
        self->update();
    });
}

void FavoriteRow::updateActions()
{
    m_actionBar->setVisible(showsActions());
}

void FavoriteRow::resizeEvent(QResizeEvent *)
{
    m_actionBar->move(width() - int(rowPaddingX) - m_actionBar->width(), (height() - m_actionBar->height()) / 2);
}

void FavoriteRow::paintTile(QPainter &painter, const QRectF &tile)
{
    const double ratio = devicePixelRatioF();
    if (m_brand) {
        painter.fillPath(PanelShape::continuousRect(tile, 7), Qt::white);
        const QImage logo = BrandTile::logo(*m_brand, tileSide - 2 * BrandTile::logoInset, ratio);
        if (!logo.isNull()) {
            painter.drawImage(tile.adjusted(BrandTile::logoInset, BrandTile::logoInset, -BrandTile::logoInset, -BrandTile::logoInset), logo);
            return;
        }
    } else {
        painter.fillPath(PanelShape::continuousRect(tile, 7), PanelInk::white(0.07));
    }
    const double iconShown = m_favicon.isNull() ? 0 : m_faviconFade->progress();
    if (iconShown < 1) {
        painter.setOpacity(1 - iconShown);
        painter.setFont(PanelText::font(12, QFont::Medium));
        painter.setPen(m_brand ? QColor(Qt::black) : PanelInk::white(0.9));
        painter.drawText(tile, Qt::AlignCenter, initial(m_fav));
    }
    if (iconShown > 0) {
        painter.setOpacity(iconShown);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(tile.center() - QPointF(8, 8), QSizeF(16, 16)), m_favicon);
    }
    painter.setOpacity(1);
}

void FavoriteRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    if (m_hover->progress() > 0)
        painter.fillPath(PanelShape::continuousRect(area, 10), PanelInk::white(0.05 * m_hover->progress()));
    const QRectF tile(rowPaddingX, (area.height() - tileSide) / 2, tileSide, tileSide);
    paintTile(painter, tile);

    const double textLeft = tile.right() + rowGap;
    double textRight = area.width() - rowPaddingX;
    if (showsActions()) {
        textRight -= m_actionBar->width() + rowGap;
    } else if (m_fav.pinned) {
        painter.drawImage(QPointF(textRight - 12, area.center().y() - 6),
                          SymbolIcon::render(QStringLiteral("pin"), 12, PanelInk::white(0.35), devicePixelRatioF()));
        textRight -= 12 + rowGap;
    }
    const double width = std::max(0.0, textRight - textLeft);
    const QFontMetricsF titleMetrics(rowTitleFont());
    const QFontMetricsF subtitleMetrics(rowSubtitleFont());
    const double top = (area.height() - titleMetrics.height() - 1 - subtitleMetrics.height()) / 2;
    painter.setFont(rowTitleFont());
    painter.setPen(Qt::white);
    painter.drawText(QRectF(textLeft, top, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(shownTitle(), Qt::ElideRight, width));
    painter.setFont(rowSubtitleFont());
    painter.setPen(PanelInk::white(0.4));
    painter.drawText(QRectF(textLeft, top + titleMetrics.height() + 1, width, subtitleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, subtitleMetrics.elidedText(subtitle(), Qt::ElideRight, width));
}

// Taken, so that the release comes here and not to the window's drag by its background, and
// a secondary press leaves the card the focus its context menu needs.
void FavoriteRow::mousePressEvent(QMouseEvent *event)
{
    event->setAccepted(event->button() == Qt::LeftButton || event->button() == Qt::RightButton);
}

void FavoriteRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        openFavorite();
}

void FavoriteRow::contextMenuEvent(QContextMenuEvent *event)
{
    closePopovers();
    QMenu *menu = makeContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_contextMenu = menu;
    menu->popup(event->globalPos());
}

QMenu *FavoriteRow::makeContextMenu()
{
    // A window of its own, as the popovers.
    auto *menu = new PanelMenu;
    connect(this, &QObject::destroyed, menu, &QWidget::close);
    const QPointer self(this);
    const auto act = [self](void (FavoriteRow::*step)()) {
        return [self, step] {
            if (self)
                (self.data()->*step)();
        };
    };
    menu->addAction(L("bookmark.action.open"), act(&FavoriteRow::openFavorite));
    menu->addAction(L("bookmark.action.copy"), act(&FavoriteRow::copyAddress));
    menu->addAction(L("bookmark.action.edit"), act(&FavoriteRow::startEditing));
    const QUuid id = m_fav.id;
    FavoritesStore &store = m_services.store;
    menu->addAction(L(m_fav.pinned ? QStringLiteral("bookmark.action.unpin") : QStringLiteral("bookmark.action.pin")),
                    [&store, id] { store.togglePin(id); });
    QMenu *move = menu->addMenu(L("bookmark.action.move"));
    move->addAction(L("bookmark.group.default"), [&store, id] { store.move(id, {}); });
    for (const QString &group : store.groups())
        move->addAction(group, [&store, id, group] { store.move(id, group); });
    menu->addSeparator();
    menu->addDestructiveAction(L("bookmark.action.remove"), [&store, id] { store.remove(id); });
    return menu;
}

void FavoriteRow::openFavorite()
{
    m_services.onOpen(m_fav.url);
}

void FavoriteRow::copyAddress()
{
    m_services.pasteboard.write({.text = m_fav.url});
}

void FavoriteRow::later(std::function<void(FavoriteRow &)> step)
{
    m_services.scheduler.post([self = QPointer(this), step = std::move(step)] {
        if (self)
            step(*self);
    });
}

void FavoriteRow::moveTo(const QString &group)
{
    closePopovers();
    const QUuid id = m_fav.id;
    FavoritesStore &store = m_services.store;
    m_services.scheduler.post([&store, id, group] { store.move(id, group); });
}

void FavoriteRow::openRowMenu()
{
    closePopovers();
    auto *menu = new PopoverMenu(220, *this);
    const auto closing = [this](std::function<void()> step) {
        return [this, step = std::move(step)] {
            closePopovers();
            step();
        };
    };
    menu->addRow(new PopoverMenuRow(L("bookmark.action.open"), QStringLiteral("arrow.up.forward.app"), closing([this] { openFavorite(); })));
    menu->addRow(new PopoverMenuRow(L("bookmark.action.copy"), QStringLiteral("doc.on.doc"), closing([this] { copyAddress(); })));
    menu->addRow(new PopoverMenuRow(L("bookmark.action.edit"), QStringLiteral("pencil"),
                                    closing([this] { later([](FavoriteRow &row) { row.startEditing(); }); })));
    const QUuid id = m_fav.id;
    FavoritesStore &store = m_services.store;
    platform::Scheduler &scheduler = m_services.scheduler;
    menu->addRow(new PopoverMenuRow(L(m_fav.pinned ? QStringLiteral("bookmark.action.unpin") : QStringLiteral("bookmark.action.pin")),
                                    m_fav.pinned ? QStringLiteral("pin.slash") : QStringLiteral("pin"),
                                    closing([&store, &scheduler, id] { scheduler.post([&store, id] { store.togglePin(id); }); })));
    menu->addSeparator();
    menu->addHeading(L("bookmark.action.move"));
    auto *groups = new QWidget;
    auto *column = new QVBoxLayout(groups);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    column->addWidget(new PopoverMenuRow(L("bookmark.group.default"), QStringLiteral("tray"), [this] { moveTo({}); }));
    for (const QString &group : store.groups())
        column->addWidget(new PopoverMenuRow(group, QStringLiteral("folder"), [this, group] { moveTo(group); }));
    auto *scroll = new QScrollArea(menu);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll->setWidget(groups);
    scroll->setFixedHeight(std::min(150, groups->sizeHint().height()));
    menu->addWidget(scroll);
    menu->addSeparator();
    menu->addRow(new PopoverMenuRow(L("bookmark.action.remove"), QStringLiteral("trash"),
                                    closing([&store, &scheduler, id] { scheduler.post([&store, id] { store.remove(id); }); }), true));
    m_menu = menu;
    connect(menu, &PanelPopover::dismissed, this, [this] { updateActions(); });
    updateActions();
    menu->openUnder(*m_actions.back());
}

void FavoriteRow::startEditing()
{
    closePopovers();
    const QUuid id = m_fav.id;
    FavoritesStore &store = m_services.store;
    auto *edit = new FavoriteEditPopover(m_fav.title, m_fav.url, [&store, id](QString url, QString title) { store.update(id, url, title); },
                                         *this);
    m_edit = edit;
    edit->popUp(mapToGlobal(QPoint(width() / 2, height())));
}

void FavoriteRow::closePopovers()
{
    if (m_menu)
        m_menu->close();
    if (m_edit)
        m_edit->close();
    if (m_contextMenu)
        m_contextMenu->close();
}

} // namespace tavrix
