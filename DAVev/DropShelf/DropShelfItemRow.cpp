#include "DAVev/DropShelf/DropShelfItemRow.h"

#include "DAVev/Core/Graphemes.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/FileIcon.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/PointingCursor.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QApplication>
#include <QDrag>
#include <QHBoxLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QToolButton>

namespace tavrix {

namespace {

QString lastComponent(const QString &path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

QString parentName(const QString &path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? (slash == 0 ? QStringLiteral("/") : QString()) : lastComponent(trimmed.left(slash));
}

QImage glyphImage(const QString &name, double dpr)
{
    QImage image(QSize(DropShelfItemRow::thumbnailSize, DropShelfItemRow::thumbnailSize) * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(0, 0, DropShelfItemRow::thumbnailSize, DropShelfItemRow::thumbnailSize);
    painter.fillPath(PanelShape::continuousRect(tile, 6), PanelInk::white(0.06));
    const QImage symbol = SymbolIcon::render(name, 14, PanelInk::secondary(), dpr);
    const QSizeF size = QSizeF(symbol.size()) / dpr;
    painter.drawImage(QRectF(tile.center() - QPointF(size.width(), size.height()) / 2, size), symbol);
    return image;
}

QImage roundedPicture(const QImage &picture, double dpr)
{
    const int side = DropShelfItemRow::thumbnailSize;
    QImage image(QSize(side, side) * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipPath(PanelShape::continuousRect(QRectF(0, 0, side, side), 6));
    // Aspect fill: the shorter side fills the tile, the longer one is cut.
    const QSizeF filled = QSizeF(picture.size()).scaled(QSizeF(side, side), Qt::KeepAspectRatioByExpanding);
    painter.drawImage(QRectF(QPointF((side - filled.width()) / 2, (side - filled.height()) / 2), filled), picture);
    return image;
}

} // namespace

DropShelfItemRow::DropShelfItemRow(const ShelfItem &item, const DropShelfStore::DiskState &state, bool copied, Actions actions,
                                   QWidget *parent)
    : QWidget(parent), m_item(item), m_copied(copied), m_actions(std::move(actions)), m_cursor(std::make_unique<PointingCursor>(*this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_Hover);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(10);
    row->addWidget(makeThumbnail(state));

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = new PanelLabel(fontMetrics().elidedText(title(item), Qt::ElideMiddle, 220), PanelText::font(12.5, QFont::Medium),
                                      PanelInk::primary());
    titleLabel->setToolTip(title(item));
    texts->addWidget(titleLabel);
    m_present = state.present;
    m_subtitle = new PanelLabel(subtitle(item, state), PanelText::font(10.5, QFont::Normal), PanelInk::tertiary());
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    row->addSpacing(4);

    const double dpr = devicePixelRatioF();
    m_check = new QLabel;
    m_check->setPixmap(QPixmap::fromImage(SymbolIcon::render(QStringLiteral("checkmark"), 11, PanelInk::rgb(0.37, 0.79, 0.65), dpr)));
    m_check->setVisible(copied);
    row->addWidget(m_check);
    auto *remove = new QToolButton;
    remove->setAutoRaise(true);
    remove->setFocusPolicy(Qt::NoFocus);
    remove->setToolTip(L("dropshelf.remove"));
    remove->setIcon(QPixmap::fromImage(SymbolIcon::render(QStringLiteral("xmark.circle.fill"), 13, PanelInk::tertiary(), dpr)));
    remove->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    remove->hide();
    connect(remove, &QToolButton::clicked, this, [this] {
        if (m_actions.remove)
            m_actions.remove();
    });
    m_remove = remove;
    row->addWidget(remove);
}

DropShelfItemRow::~DropShelfItemRow() = default;

QWidget *DropShelfItemRow::makeThumbnail(const DropShelfStore::DiskState &state)
{
    const double dpr = devicePixelRatioF();
    m_thumbnail = new QLabel;
    m_thumbnail->setFixedSize(thumbnailSize, thumbnailSize);
    switch (m_item.kind) {
    case ShelfItem::Kind::file:
        m_thumbnail->setPixmap(FileIcon::forPath(m_item.value).pixmap(QSize(thumbnailSize, thumbnailSize), dpr));
        break;
    case ShelfItem::Kind::text: m_glyph = QStringLiteral("text.alignleft"); break;
    case ShelfItem::Kind::image:
        if (state.picture.isNull())
            m_glyph = QStringLiteral("photo");
        else
            m_thumbnail->setPixmap(QPixmap::fromImage(roundedPicture(state.picture, dpr)));
        break;
    }
    if (!m_glyph.isEmpty())
        m_thumbnail->setPixmap(QPixmap::fromImage(glyphImage(m_glyph, dpr)));
    return m_thumbnail;
}

QString DropShelfItemRow::firstLine(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("[\\n\\x{000B}\\f\\r\\x{0085}\\x{2028}\\x{2029}]"));
    for (const QString &piece : text.split(breaks, Qt::SkipEmptyParts))
        return piece;
    return text;
}

QString DropShelfItemRow::title(const ShelfItem &item)
{
    switch (item.kind) {
    case ShelfItem::Kind::file: return lastComponent(item.value);
    case ShelfItem::Kind::text: return firstLine(item.value);
    case ShelfItem::Kind::image: return L("dropshelf.image");
    }
    return {};
}

QString DropShelfItemRow::subtitle(const ShelfItem &item, const DropShelfStore::DiskState &state)
{
    switch (item.kind) {
    case ShelfItem::Kind::file: return state.present ? parentName(item.value) : L("dropshelf.missing");
    case ShelfItem::Kind::text: return Lp("dropshelf.textCount", Graphemes::split(item.value).size());
    case ShelfItem::Kind::image: return QStringLiteral("PNG");
    }
    return {};
}

void DropShelfItemRow::setHovering(bool hovering)
{
    m_hovering = hovering;
    m_remove->setVisible(hovering && !m_copied);
    update();
}

void DropShelfItemRow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setHovering(true);
}

void DropShelfItemRow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHovering(false);
}

// A file deleted or brought back since the list was read shows as it is now.
void DropShelfItemRow::checkPresence()
{
    if (m_item.kind != ShelfItem::Kind::file)
        return;
    const bool present = DropShelfStore::filePresent(m_item.value);
    if (present == m_present)
        return;
    m_present = present;
    m_subtitle->setText(subtitle(m_item, {present, {}}));
}

void DropShelfItemRow::paintEvent(QPaintEvent *)
{
    checkPresence();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = rect();
    painter.fillPath(PanelShape::continuousRect(card, 10), m_hovering ? PanelInk::surfaceHover() : PanelInk::surface());
    PanelShape::strokeInside(painter, card, 10, PanelInk::hairline());
}

void DropShelfItemRow::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    m_pressedAt = event->position().toPoint();
}

void DropShelfItemRow::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed || (event->position().toPoint() - m_pressedAt).manhattanLength() < QApplication::startDragDistance())
        return;
    m_pressed = false;
    QMimeData *data = m_actions.dragData ? m_actions.dragData() : nullptr;
    if (!data)
        return;
    // Copy only: no drop target may move the user's file away.
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

void DropShelfItemRow::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click && m_actions.copy)
        m_actions.copy();
}

} // namespace tavrix
