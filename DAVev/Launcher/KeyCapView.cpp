#include "DAVev/Launcher/KeyCapView.h"

#include "DAVev/Binding/KeyCode.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Launcher/FeatureCatalog.h"
#include "DAVev/Panel/FileIcon.h"
#include "DAVev/Panel/PanelImageCache.h"
#include "DAVev/Panel/PanelCardView.h"
#include "DAVev/Panel/PanelMenu.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScopedValueRollback>

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

constexpr double radiusShare = 0.227;
constexpr double maxRadius = 17;
const RGBAColor webTileColour{0.58, 0.35, 0.92, 1};
const RGBAColor unknownFeatureColour{0, 0.55, 1, 1};

QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(colour.alphaF() * alpha));
    return colour;
}

QColor toColour(const RGBAColor &c, double factor = 1)
{
    return QColor::fromRgbF(float(c.r * factor), float(c.g * factor), float(c.b * factor), float(c.a));
}

// Text with a soft black shadow: the text in black at the shadow's opacity, one pixel off in
// each direction, approximates a blur of one point.
void drawShadowedText(QPainter &painter, const QRectF &rect, int flags, const QString &text, double shadowOpacity)
{
    const QColor textColour = painter.pen().color();
    painter.setPen(QColor::fromRgbF(0, 0, 0, float(shadowOpacity / 2)));
    for (const QPointF offset : {QPointF(-0.75, 0), QPointF(0.75, 0), QPointF(0, -0.75), QPointF(0, 0.75)})
        painter.drawText(rect.translated(offset), flags, text);
    painter.setPen(textColour);
    painter.drawText(rect, flags, text);
}

// Only a plain text counts: files and addresses (which Qt also offers as text) bind nothing.
bool carriesPlainText(const QMimeData &data)
{
    return data.hasFormat(QStringLiteral("text/plain")) && !data.hasUrls();
}

} // namespace

KeyCapView::KeyCapView(KeyCap cap, QSizeF size, PanelPalette palette, std::optional<Binding> binding, Callbacks callbacks,
                       QWidget *parent)
    : QWidget(parent), m_cap(std::move(cap)), m_size(size), m_palette(std::move(palette)), m_binding(std::move(binding)),
      m_callbacks(std::move(callbacks))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAcceptDrops(true);
    resize(size.toSize());
    setAccessibleName(accessibilityText());
}

void KeyCapView::setBinding(std::optional<Binding> binding)
{
    if (binding == m_binding)
        return;
    m_binding = std::move(binding);
    setAccessibleName(accessibilityText());
    refresh();
}

void KeyCapView::setPalette(const PanelPalette &palette)
{
    if (palette == m_palette)
        return;
    m_palette = palette;
    refresh();
}

double KeyCapView::cornerRadius(QSizeF size)
{
    return std::min(std::min(size.width(), size.height()) * radiusShare, maxRadius);
}

QSizeF KeyCapView::hoverScale() const
{
    return scaleAt(m_progress);
}

QSizeF KeyCapView::scaleAt(double progress) const
{
    return {1 + progress * hoverGrowth / m_size.width(), 1 + progress * hoverGrowth / m_size.height()};
}

QString KeyCapView::capLabel(const QString &token)
{
    if (token == KeyboardLayout::spaceToken)
        return L10n::string(QStringLiteral("panel.key.space"));
    return KeyCode::display(token);
}

double KeyCapView::labelFontSize(const QString &label, double height)
{
    return label.size() == 1 ? std::min(height * 0.293, 22.0) : std::min(height * 0.24, 18.0);
}

std::optional<QString> KeyCapView::displayName() const
{
    if (!m_binding)
        return std::nullopt;
    if (m_binding->action.kind() == ActionRef::Kind::feature) {
        if (const auto feature = FeatureCatalog::descriptor(m_binding->action.detail()))
            return feature->name();
    }
    return m_binding->label;
}

QString KeyCapView::accessibilityText() const
{
    const auto name = displayName();
    return name ? m_cap.token + QStringLiteral(", ") + *name : m_cap.token;
}

std::unique_ptr<QMenu> KeyCapView::makeContextMenu()
{
    auto menu = std::make_unique<PanelMenu>();
    const QString token = m_cap.token;
    const auto call = [](const std::function<void(const QString &)> &callback, const QString &argument) {
        if (callback)
            callback(argument);
    };
    if (!m_binding) {
        menu->addAction(L10n::string(QStringLiteral("panel.menu.bind")), [this, token, call] { call(m_callbacks.onBindEmpty, token); });
        return menu;
    }
    menu->addAction(L10n::string(QStringLiteral("panel.menu.rebind")), [this, token, call] { call(m_callbacks.onRebind, token); });
    menu->addDestructiveAction(L10n::string(QStringLiteral("panel.menu.delete")), [this, token, call] { call(m_callbacks.onDelete, token); });
    return menu;
}

std::unique_ptr<QMimeData> KeyCapView::dragPayload() const
{
    auto data = std::make_unique<QMimeData>();
    data->setText(m_cap.token);
    return data;
}

QPixmap KeyCapView::dragPreview() const
{
    const QString text = displayName().value_or(capLabel(m_cap.token));
    const QFont font = PanelText::font(15, QFont::Medium);
    const QSizeF textSize = QFontMetricsF(font).size(Qt::TextSingleLine, text);
    const QSizeF size(textSize.width() + 20, textSize.height() + 12);
    const double ratio = devicePixelRatioF();
    QPixmap pixmap((size * ratio).toSize());
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF rect(QPointF(0, 0), size);
    painter.fillPath(PanelShape::capsule(rect), QColor::fromRgbF(0, 0, 0, 0.8f));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(rect, Qt::AlignCenter, text);
    return pixmap;
}

bool KeyCapView::acceptDrop(const QMimeData &data)
{
    setDropTargeted(false);
    if (!carriesPlainText(data))
        return false;
    const QString dropped = data.text();
    if (dropped.isEmpty() || dropped == m_cap.token)
        return false;
    if (m_callbacks.onSwap)
        m_callbacks.onSwap(dropped, m_cap.token);
    return true;
}

void KeyCapView::paintCap(QPainter &painter, const QRectF &rect) const
{
    if (m_binding)
        paintBound(painter, rect);
    else
        paintEmpty(painter, rect);
}

void KeyCapView::paintEmpty(QPainter &painter, const QRectF &rect) const
{
    const double r = cornerRadius();
    painter.fillPath(PanelShape::continuousRect(rect, r), m_hovering ? withAlpha(m_palette.ring, 0.16) : m_palette.keyBg);
    if (m_hovering)
        PanelShape::strokeInside(painter, rect, r, withAlpha(m_palette.ring, 0.8), 3);
    else
        PanelShape::strokeInside(painter, rect, r, m_palette.keyBorder, 1);
    const QString label = capLabel(m_cap.token);
    painter.setFont(PanelText::font(labelFontSize(label, rect.height()), QFont::Normal));
    painter.setPen(m_palette.keyText);
    painter.drawText(rect, Qt::AlignCenter, label);
}

void KeyCapView::paintBound(QPainter &painter, const QRectF &rect) const
{
    const double r = cornerRadius();
    const QPainterPath shape = PanelShape::continuousRect(rect, r);
    painter.save();
    painter.setClipPath(shape, Qt::IntersectClip);
    painter.fillPath(shape, m_palette.keyBg);
    const ActionRef &action = m_binding->action;
    switch (action.kind()) {
    case ActionRef::Kind::launchApp:
    case ActionRef::Kind::openFile:
    case ActionRef::Kind::openFolder: {
        // The icon fills the tile and then grows by a quarter, so its transparent margin falls outside.
        const double side = std::max(rect.width(), rect.height()) * 1.25;
        const QRectF iconRect(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
        const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
        const QPixmap icon = pathIcon(action.detail()).pixmap(QSize(int(side), int(side)), ratio);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(iconRect, icon, QRectF(icon.rect()));
        break;
    }
    case ActionRef::Kind::openURL:
        paintTile(painter, rect, QStringLiteral("globe"), webTileColour);
        break;
    case ActionRef::Kind::feature:
        if (const auto feature = FeatureCatalog::descriptor(action.detail()))
            paintTile(painter, rect, feature->systemImage, feature->color);
        else
            paintTile(painter, rect, QStringLiteral("app.dashed"), unknownFeatureColour);
        break;
    }
    if (action.kind() == ActionRef::Kind::openFile || action.kind() == ActionRef::Kind::openFolder)
        paintStrip(painter, rect);
    else
        paintBadge(painter, rect);
    painter.restore();
    if (m_dropTargeted)
        PanelShape::strokeInside(painter, rect, r, m_palette.ring, 4);
    else if (m_hovering)
        PanelShape::strokeInside(painter, rect, r, withAlpha(m_palette.ring, 0.8), 3);
    else
        PanelShape::strokeInside(painter, rect, r, m_palette.keyBorder, 1);
}

const QIcon &KeyCapView::pathIcon(const QString &path) const
{
    if (path != m_iconPath || m_icon.isNull()) {
        m_iconPath = path;
        m_icon = FileIcon::forPath(path);
    }
    return m_icon;
}

void KeyCapView::paintTile(QPainter &painter, const QRectF &rect, const QString &systemImage, const RGBAColor &color) const
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, toColour(color));
    gradient.setColorAt(1, toColour(color, 0.78));
    painter.fillRect(rect, gradient);
    const double size = std::min(rect.height() * 0.41, 31.0);
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const QImage symbol = SymbolIcon::render(systemImage, size, Qt::white, ratio);
    const QRectF target(rect.center().x() - size / 2, rect.center().y() - size / 2, size, size);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, symbol);
}

void KeyCapView::paintStrip(QPainter &painter, const QRectF &rect) const
{
    const QFont font = PanelText::font(12, QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const double height = 12 + metrics.height() + 4;
    const QRectF strip(rect.left(), rect.bottom() - height, rect.width(), height);
    QLinearGradient fade(strip.topLeft(), strip.bottomLeft());
    fade.setColorAt(0, Qt::transparent);
    fade.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.7f));
    painter.fillRect(strip, fade);

    const QRectF line = strip.adjusted(7, 12, -7, -4);
    const QString key = capLabel(m_cap.token);
    const double keyWidth = metrics.horizontalAdvance(key);
    const double labelWidth = std::max(0.0, line.width() - keyWidth - 3 - 2);
    const QString label = metrics.elidedText(m_binding->label, Qt::ElideRight, labelWidth);
    painter.setFont(font);
    painter.setPen(Qt::white);
    drawShadowedText(painter, QRectF(line.left(), line.top(), labelWidth, line.height()), Qt::AlignLeft | Qt::AlignVCenter, label, 0.7);
    drawShadowedText(painter, line, Qt::AlignRight | Qt::AlignVCenter, key, 0.7);
}

void KeyCapView::paintBadge(QPainter &painter, const QRectF &rect) const
{
    const double h = rect.height();
    const double padding = std::min(h * 0.053, 4.0);
    painter.setFont(PanelText::font(std::min(h * 0.173, 13.0), QFont::DemiBold));
    painter.setPen(Qt::white);
    drawShadowedText(painter, rect.adjusted(padding, padding, -padding, -padding), Qt::AlignRight | Qt::AlignBottom, capLabel(m_cap.token), 0.55);
}

void KeyCapView::paintEvent(QPaintEvent *)
{
    // The card's still holds every key at rest.
    const PanelCardView *card = PanelCardView::drawing(*this);
    const bool still = card && card->rendersStill();
    if (liftShown() && !still)
        return;
    const QScopedValueRollback atRest(m_hovering, m_hovering && !still);
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), restingImage());
}

QImage KeyCapView::clearPicture(QSizeF size, double ratio)
{
    QImage image((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

QImage KeyCapView::restingImage() const
{
    // Drawn once per look and then copied: a still of the panel and its repaints blit caps
    // instead of filling their shapes again (which also keeps them off Qt's thread pool).
    const double ratio = devicePixelRatioF();
    return PanelImageCache::shared().image(lookKey("keycap", ratio).bytes(), [&] {
        QImage image = clearPicture(m_size, ratio);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF rect(QPointF(0, 0), m_size);
        PanelShape::paintInBands(painter, rect, [&] { paintCap(painter, rect); });
        return image;
    });
}

PanelImageKey KeyCapView::lookKey(const char *kind, double ratio) const
{
    PanelImageKey key(kind);
    key << m_size << ratio << capLabel(m_cap.token) << double(m_hovering) << double(m_dropTargeted) << m_palette.keyBg << m_palette.keyBorder
        << m_palette.keyText << m_palette.ring;
    if (m_binding)
        key << double(m_binding->action.kind()) << m_binding->action.detail() << m_binding->label;
    return key;
}

void KeyCapView::enterEvent(QEnterEvent *)
{
    setHovering(true);
}

void KeyCapView::leaveEvent(QEvent *)
{
    setHovering(false);
}

void KeyCapView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = true;
    m_pressPosition = event->position().toPoint();
}

void KeyCapView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed || (event->position().toPoint() - m_pressPosition).manhattanLength() < QApplication::startDragDistance())
        return;
    m_pressed = false;
    startDrag();
}

void KeyCapView::mouseReleaseEvent(QMouseEvent *event)
{
    const bool clicked = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (clicked)
        click();
}

void KeyCapView::click()
{
    if (m_binding) {
        if (m_callbacks.onRun)
            m_callbacks.onRun(*m_binding);
    } else if (m_callbacks.onBindEmpty) {
        m_callbacks.onBindEmpty(m_cap.token);
    }
}

void KeyCapView::startDrag()
{
    auto *drag = new QDrag(this);
    drag->setMimeData(dragPayload().release());
    const QPixmap preview = dragPreview();
    drag->setPixmap(preview);
    drag->setHotSpot(QPoint(int(preview.width() / preview.devicePixelRatio() / 2), int(preview.height() / preview.devicePixelRatio() / 2)));
    setHovering(false);
    drag->exec(Qt::MoveAction | Qt::CopyAction);
}

void KeyCapView::contextMenuEvent(QContextMenuEvent *event)
{
    const std::unique_ptr<QMenu> menu = makeContextMenu();
    menu->exec(event->globalPos());
}

void KeyCapView::setDropTargeted(bool targeted)
{
    if (targeted == m_dropTargeted)
        return;
    m_dropTargeted = targeted;
    refresh();
}

void KeyCapView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!carriesPlainText(*event->mimeData()))
        return;
    event->acceptProposedAction();
    setDropTargeted(true);
}

void KeyCapView::dragLeaveEvent(QDragLeaveEvent *)
{
    setDropTargeted(false);
}

void KeyCapView::dropEvent(QDropEvent *event)
{
    if (acceptDrop(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

} // namespace tavrix
