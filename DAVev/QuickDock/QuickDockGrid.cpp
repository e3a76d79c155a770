#include "DAVev/QuickDock/QuickDockGrid.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelPop.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/PanelTween.h"
#include "DAVev/Panel/SymbolIcon.h"
#include "Platform/Runtime/Scheduler.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace tavrix {

namespace {

constexpr double sidePadding = 18;
constexpr double topPadding = 6;
constexpr double bottomPadding = 18;
constexpr double columnSpacing = 14;
constexpr double rowSpacing = 18;
constexpr int columns = 4;
constexpr double tilePadding = 8;
constexpr double iconSide = 62;
constexpr double labelSpacing = 7;
constexpr double badgeSide = 18;
constexpr QPointF badgeOffset(6, -2);
constexpr double addCornerRadius = 14;
constexpr double addBorderWidth = 1.6;
constexpr double plusSide = 24;

QFont labelFont()
{
    return PanelText::font(11, QFont::Normal);
}

} // namespace

QuickDockGrid::QuickDockGrid(FaceProvider faces, platform::Scheduler &scheduler, QWidget *parent)
    : QWidget(parent), m_faces(std::move(faces)), m_scheduler(scheduler)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QuickDockGrid::~QuickDockGrid()
{
    m_longPress.cancel();
    m_wobbleTicker.cancel();
}

void QuickDockGrid::setItems(const QList<QuickDockItem> &items)
{
    m_items = items;
    if (m_editing) {
        for (const QuickDockItem &item : m_items) {
            if (!m_wobbleStarts.contains(item.path))
                m_wobbleStarts.insert(item.path, m_scheduler.now());
        }
    }
    updateGeometry();
    update();
}

void QuickDockGrid::setEditing(bool editing)
{
    if (editing == m_editing)
        return;
    m_editing = editing;
    m_wobbleStarts.clear();
    m_wobbleTicker.cancel();
    if (editing) {
        for (const QuickDockItem &item : m_items)
            m_wobbleStarts.insert(item.path, m_scheduler.now());
        m_wobbleTicker = m_scheduler.every(PanelPop::frameInterval, [this] { update(); });
    }
    emit editingChanged(editing);
    update();
}

double QuickDockGrid::wobbleHalfPeriod(int seed)
{
    return 0.14 + (seed % 3) * 0.015;
}

double QuickDockGrid::wobble(int seed, double elapsed)
{
    // Swings from its start to the opposite angle and back, easing in and out each way.
    const double start = seed % 2 == 1 ? wobbleAngle : -wobbleAngle;
    const double cycle = std::fmod(std::max(0.0, elapsed) / wobbleHalfPeriod(seed), 2.0);
    const double progress = cycle <= 1 ? cycle : 2 - cycle;
    return start + (-2 * start) * PanelTween::easeInOut(progress);
}

double QuickDockGrid::columnWidth(int width) const
{
    return std::max(10.0, (width - 2 * sidePadding - (columns - 1) * columnSpacing) / columns);
}

int QuickDockGrid::tileHeight() const
{
    return int(std::ceil(2 * tilePadding + iconSide + labelSpacing + QFontMetricsF(labelFont()).height()));
}

int QuickDockGrid::heightForWidth(int) const
{
    const int rows = (tileCount() + columns - 1) / columns;
    return int(std::ceil(topPadding + rows * tileHeight() + (rows - 1) * rowSpacing + bottomPadding));
}

QSize QuickDockGrid::sizeHint() const
{
    return {512, heightForWidth(512)};
}

QRect QuickDockGrid::tileRect(int index) const
{
    const double width = columnWidth(this->width());
    const int row = index / columns;
    const int column = index % columns;
    const QRectF rect(sidePadding + column * (width + columnSpacing), topPadding + row * (tileHeight() + rowSpacing), width,
                      tileHeight());
    return rect.toAlignedRect();
}

QRect QuickDockGrid::removeBadgeRect(int index) const
{
    const QRect tile = tileRect(index);
    return QRectF(QPointF(tile.topLeft()) + badgeOffset, QSizeF(badgeSide, badgeSide)).toAlignedRect();
}

int QuickDockGrid::tileAt(const QPointF &point) const
{
    for (int index = 0; index < tileCount(); ++index) {
        if (QRectF(tileRect(index)).contains(point))
            return index;
    }
    return -1;
}

bool QuickDockGrid::isItemTile(int index) const
{
    return index >= 0 && index < int(m_items.size());
}

int QuickDockGrid::badgeAt(const QPointF &point) const
{
    if (!m_editing)
        return -1;
    for (int index = 0; index < int(m_items.size()); ++index) {
        if (QRectF(removeBadgeRect(index)).contains(point))
            return index;
    }
    return -1;
}

void QuickDockGrid::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    for (int index = 0; index < int(m_items.size()); ++index)
        paintTile(painter, index);
    paintAddTile(painter);
    if (m_editing) {
        for (int index = 0; index < int(m_items.size()); ++index)
            paintRemoveBadge(painter, index);
    }
}

void QuickDockGrid::paintTile(QPainter &painter, int index)
{
    const QuickDockItem &item = m_items.at(index);
    const Face &face = faceOf(item);
    const QRectF tile = tileRect(index);
    painter.save();
    if (m_editing) {
        const double elapsed = m_scheduler.now() - m_wobbleStarts.value(item.path, m_scheduler.now());
        painter.translate(tile.center());
        painter.rotate(wobble(index, elapsed));
        painter.translate(-tile.center());
    }
    const QRectF icon(tile.center().x() - iconSide / 2, tile.top() + tilePadding, iconSide, iconSide);
    painter.setOpacity(item.exists() ? 1 : 0.4);
    face.icon.paint(&painter, icon.toAlignedRect());
    painter.setOpacity(1);
    const QFont font = labelFont();
    const QRectF label(tile.left(), icon.bottom() + labelSpacing, tile.width(), QFontMetricsF(font).height());
    painter.setFont(font);
    painter.setPen(PanelInk::white(0.9));
    painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop,
                     QFontMetricsF(font).elidedText(face.name, Qt::ElideMiddle, label.width()));
    painter.restore();
}

const QuickDockGrid::Face &QuickDockGrid::faceOf(const QuickDockItem &item)
{
    auto cached = m_faceCache.find(item.path);
    if (cached == m_faceCache.end()) {
        Face face = m_faces ? m_faces(item) : Face{QFileIconProvider().icon(QFileInfo(item.path)), item.name()};
        cached = m_faceCache.insert(item.path, std::move(face));
    }
    return *cached;
}

void QuickDockGrid::paintAddTile(QPainter &painter)
{
    const QRectF tile = tileRect(int(m_items.size()));
    const QRectF box(tile.center().x() - iconSide / 2, tile.top() + tilePadding, iconSide, iconSide);
    const double inset = addBorderWidth / 2;
    QPen dashed(PanelInk::tertiary(), addBorderWidth);
    dashed.setDashPattern({5 / addBorderWidth, 4 / addBorderWidth});
    painter.setPen(dashed);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(PanelShape::continuousRect(box.adjusted(inset, inset, -inset, -inset), addCornerRadius - inset));

    const QImage plus = SymbolIcon::render(QStringLiteral("plus"), plusSide, PanelInk::secondary(), devicePixelRatioF());
    painter.drawImage(QRectF(box.center() - QPointF(plusSide / 2, plusSide / 2), QSizeF(plusSide, plusSide)), plus);

    const QFont font = labelFont();
    const QRectF label(tile.left(), box.bottom() + labelSpacing, tile.width(), QFontMetricsF(font).height());
    painter.setFont(font);
    painter.setPen(PanelInk::tertiary());
    painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop,
                     QFontMetricsF(font).elidedText(L(QStringLiteral("dock.add")), Qt::ElideRight, label.width()));
}

void QuickDockGrid::paintRemoveBadge(QPainter &painter, int index)
{
    // A filled circle with a cross in two colours (white cross, dark circle) on a faint disc;
    // the symbol's two-colour rendering is drawn here directly.
    const QRectF badge = removeBadgeRect(index);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.15f));
    painter.drawEllipse(badge);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.6f));
    painter.drawEllipse(badge.adjusted(1, 1, -1, -1));
    const double arm = badge.width() * 0.17;
    QPen cross(Qt::white, badge.width() * 0.11, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(cross);
    const QPointF centre = badge.center();
    painter.drawLine(centre + QPointF(-arm, -arm), centre + QPointF(arm, arm));
    painter.drawLine(centre + QPointF(arm, -arm), centre + QPointF(-arm, arm));
}

void QuickDockGrid::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_press = Press{tileAt(event->position()), event->position()};
    m_longPress.cancel();
    if (!isItemTile(m_press->tile) || badgeAt(event->position()) >= 0)
        return;
    m_longPress = m_scheduler.after(longPressDuration, [this] {
        if (!m_press || m_press->moved)
            return;
        m_press->longPressed = true;
        setEditing(true);
    });
}

void QuickDockGrid::mouseMoveEvent(QMouseEvent *event)
{
    updateCursor(event->position());
    if (!m_press || !(event->buttons() & Qt::LeftButton))
        return;
    const double distance = QLineF(m_press->origin, event->position()).length();
    if (distance > longPressMovement) {
        m_press->moved = true;
        m_longPress.cancel();
    }
    if (!m_press->dragging && m_editing && isItemTile(m_press->tile) && distance >= QApplication::startDragDistance()) {
        m_press->dragging = true;
        m_draggingID = m_items.at(m_press->tile).path;
        m_dragOverTile = m_press->tile;
    }
    if (m_press->dragging)
        dragOver(event->position());
}

void QuickDockGrid::dragOver(const QPointF &point)
{
    const int tile = tileAt(point);
    if (tile == m_dragOverTile)
        return;
    m_dragOverTile = tile;
    if (!isItemTile(tile) || !m_draggingID || m_items.at(tile).path == *m_draggingID)
        return;
    emit moveRequested(*m_draggingID, m_items.at(tile).path);
}

void QuickDockGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_press)
        return;
    m_longPress.cancel();
    const Press press = *m_press;
    m_press.reset();
    if (press.dragging) {
        // A drop on a tile ends the drag; one anywhere else leaves it as it was.
        if (isItemTile(tileAt(event->position())))
            m_draggingID.reset();
        m_dragOverTile = -1;
        return;
    }
    if (press.longPressed || press.moved)
        return;
    const int badge = badgeAt(event->position());
    if (badge >= 0 && badge == badgeAt(press.origin)) {
        emit removeRequested(m_items.at(badge).path);
        return;
    }
    const int tile = tileAt(event->position());
    if (tile != press.tile)
        return;
    if (tile == int(m_items.size()))
        emit addRequested();
    else if (tile >= 0 && !m_editing)
        emit openRequested(m_items.at(tile));
    else if (tile < 0)
        setEditing(false);
}

void QuickDockGrid::updateCursor(const QPointF &point)
{
    if (tileAt(point) >= 0 || badgeAt(point) >= 0)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

bool QuickDockGrid::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (badgeAt(help->pos()) >= 0)
            QToolTip::showText(help->globalPos(), L(QStringLiteral("dock.remove")), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

} // namespace tavrix
