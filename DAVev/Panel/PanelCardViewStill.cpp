#include "DAVev/Panel/PanelCardView.h"

#include "DAVev/Panel/PanelCardViewCardProxy.h"
#include "DAVev/Panel/PanelGlow.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/SceneChangeWatch.h"
#include "DAVev/Panel/ThemeStore.h"
#include "Platform/Desktop/StillPresenter.h"

#include <QCoreApplication>
#include <QGraphicsProxyWidget>
#include <QPainter>
#include <QScopedValueRollback>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <optional>

// The still picture of a panel card: taken, kept up to date, and sent to the display server.
namespace tavrix {

namespace {

constexpr double shadowOpacity = 0.4;
// A blur radius as drawing tools give one: the Gaussian's standard deviation is half of it. Taken
// whole, the shadow reached past the window's margin and was cut there in a visible rectangle.
constexpr double shadowBlur = 26;
constexpr double shadowSigma = shadowBlur / 2;
constexpr double shadowDrop = 10;
// The shadow is blurred at a quarter of the card's resolution: a blur this wide loses nothing.
constexpr int shadowReduction = 4;

// A card is rendered this many device rows at a time: Qt's raster painter hands a blend of more
// than about 96 spans to its global thread pool, whose threads then linger for half a minute.
constexpr int renderRows = 64;

// Draws `part` of `content` (in its own points) with `painter`, which maps a point to `device`
// pixels, a band of rows at a time; over `ground` where given, in place of what was there.
void renderPart(QWidget &content, QPainter &painter, const QRect &part, double device, const std::optional<QColor> &ground = std::nullopt)
{
    const int rows = std::max(1, int(renderRows / device));
    for (int top = part.top(); top <= part.bottom(); top += rows) {
        const QRect band(part.left(), top, part.width(), std::min(rows, part.bottom() + 1 - top));
        if (ground) {
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(band, *ground);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        content.render(&painter, band.topLeft(), QRegion(band));
    }
}

bool opaque(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        if (!std::all_of(row, row + image.width(), [](QRgb pixel) { return qAlpha(pixel) == 255; }))
            return false;
    }
    return true;
}

// The alpha of `card` averaged over blocks of `reduction` pixels, moved down by `drop` device
// pixels, inside a margin of `margin` device pixels.
QImage reducedSilhouette(const QImage &card, int margin, int drop, int reduction)
{
    const QSize size((card.width() + 2 * margin + reduction - 1) / reduction, (card.height() + 2 * margin + reduction - 1) / reduction);
    QImage silhouette(size, QImage::Format_ARGB32);
    silhouette.fill(Qt::transparent);
    const int share = reduction * reduction;
    for (int y = 0; y < size.height(); ++y) {
        auto *out = reinterpret_cast<QRgb *>(silhouette.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            int sum = 0;
            for (int dy = 0; dy < reduction; ++dy) {
                const int sy = y * reduction + dy - margin - drop;
                if (sy < 0 || sy >= card.height())
                    continue;
                const auto *in = reinterpret_cast<const QRgb *>(card.constScanLine(sy));
                for (int dx = 0; dx < reduction; ++dx) {
                    const int sx = x * reduction + dx - margin;
                    if (sx >= 0 && sx < card.width())
                        sum += qAlpha(in[sx]);
                }
            }
            out[x] = qRgba(0, 0, 0, sum / share);
        }
    }
    return silhouette;
}

} // namespace

platform::StillPresenter *PanelCardView::presenter()
{
    QWindow *handle = window()->windowHandle();
    // The window's native handle is made anew when it changes between opaque and translucent.
    if (handle && handle != m_presenterWindow) {
        m_presenterWindow = handle;
        m_presenter = platform::StillPresenter::forWindow(*handle);
        // An expose has Qt flush its backing store, which lies behind the server's frames.
        handle->installEventFilter(this);
    }
    return m_presenter.get();
}

bool PanelCardView::sendStill()
{
    if (m_stillCard.isNull() || m_stillOnGround != drawsOpaque() || !isVisible() || !window()->windowHandle() || !presenter())
        return false;
    // Held by the server, the still shows what the last frame showed until the next frame takes
    // in what changed since (an expose comes between them); a stale one is not sent.
    m_stillInServer = m_stillInServer || (!m_stillStale && uploadStill());
    return m_stillInServer;
}

bool PanelCardView::presentInServer(const QRegion &only)
{
    if (!sendStill())
        return false;
    QWindow *handle = window()->windowHandle();
    // A pop-in's first frame shows nothing on a window that is still clear: not sent. Nor is a
    // frame for a window not yet on screen: it is drawn after the paint of its expose.
    if (shown().opacity <= 0 || !handle->isExposed())
        return true;
    const double ratio = devicePixelRatioF();
    const QPointF offset = viewport()->mapTo(window(), QPoint(0, 0));
    const QRectF resting = restingRect();
    platform::StillPresenter::Frame frame;
    frame.area = QRectF(offset * ratio, QSizeF(viewport()->size()) * ratio).toAlignedRect();
    frame.origin = (offset + resting.topLeft() + m_stillRect.topLeft()) * ratio;
    frame.centre = (offset + resting.center()) * ratio;
    frame.scale = shown().scale;
    frame.opacity = shownOpacity(shown().opacity);
    for (const QRect &rect : only)
        frame.only += QRectF(QPointF(rect.topLeft()) * ratio, QSizeF(rect.size()) * ratio).toAlignedRect();
    m_presenter->present(frame);
    m_serverFrameShown = true;
    m_flushedOverFrame = m_flushedOverFrame && !only.isEmpty();
    return true;
}

bool PanelCardView::awaitsGrownOutline(const QRegion &before)
{
    // Until the window manager's frame takes the grown outline, the window shows only the part
    // inside the old one: drawn now, the frame would be drawn there and again where the outline
    // grew, in as many more rectangles as its rounded edge cuts that ring into.
    return m_serverFrameShown && sendStill() && window()->windowHandle()->isExposed()
           && !window()->mask().subtracted(before).intersected(window()->rect()).isEmpty();
}

bool PanelCardView::uploadStill()
{
    // Taken on the ground, the still is the card alone.
    if (m_stillOnGround)
        return m_presenter->upload(stillArea().size(), {cardLayer()}) && sendLayers();
    // Made again if a theme change dropped it since the still was taken.
    shadow(&m_stillCard);
    return m_presenter->upload(stillArea().size(), {shadowLayer()}) && m_presenter->add(cardLayer()) && sendLayers();
}

void PanelCardView::releaseServerStill()
{
    if (m_presenter)
        m_presenter->release();
    m_stillInServer = false;
    m_serverFrameShown = m_flushedOverFrame = false;
}


void PanelCardView::takeStill()
{
    // Repaints the content has already asked for are in this picture; arriving later, they
    // would have it taken again.
    QCoreApplication::sendPostedEvents(m_card->widget(), QEvent::UpdateRequest);
    if (m_changes)
        m_changes->start(sceneRect());
    m_still = QImage();
    m_stillStale = false;
    m_stillOnGround = drawsOpaque();
    if (m_stillOnGround) {
        // Drawn over a clear picture and laid on the ground, antialiased edges and text came out
        // a level or two off the live widgets' (8-bit premultiplied rounding; Qt blends text
        // gamma-corrected only onto opaque pixels). An opaque window shows no shadow.
        m_stillCard = renderCard(true, panel_theme::base(m_themeStore.theme()));
        m_stillRect = QRectF(QPointF(0, 0), m_stillCard.deviceIndependentSize());
        m_stillInServer = m_serverFrameShown = false;
        return;
    }
    // A shadow known already is sent first: the server lays the still's ground while the card
    // is drawn.
    bool ground = false;
    if (shadowFits() && isVisible() && presenter()) {
        m_stillRect = m_shadow.rect;
        ground = m_presenter->upload(stillArea().size(), {shadowLayer()});
    }
    m_stillCard = renderCard(true);
    m_stillRect = shadow(&m_stillCard).rect;
    m_stillInServer = ground && m_presenter->add(cardLayer()) && sendLayers();
    m_serverFrameShown = false;
}

QRect PanelCardView::stillArea() const
{
    return {QPoint(0, 0), (m_stillRect.size() * devicePixelRatioF()).toSize()};
}

platform::StillPresenter::Layer PanelCardView::shadowLayer() const
{
    return {m_shadow.image, stillArea()};
}

platform::StillPresenter::Layer PanelCardView::cardLayer() const
{
    const QPoint corner = (-m_stillRect.topLeft() * devicePixelRatioF()).toPoint();
    return {m_stillCard, QRect(corner, m_stillCard.size())};
}

const QImage &PanelCardView::composedStill()
{
    if (!m_still.isNull())
        return m_still;
    // The shadow and the card in one picture, so that a frame is a single scaled draw.
    const Shadow &cast = shadow(&m_stillCard);
    const double ratio = m_stillCard.devicePixelRatio();
    const QSize size = (cast.rect.size() * ratio).toSize();
    QImage still(size, QImage::Format_ARGB32_Premultiplied);
    still.setDevicePixelRatio(ratio);
    still.fill(Qt::transparent);
    QPainter painter(&still);
    painter.setRenderHints(renderHints());
    painter.translate(-cast.rect.topLeft());
    PanelShape::drawImageInBands(painter, cast.rect, cast.image);
    PanelShape::drawImageInBands(painter, QRectF(QPointF(0, 0), m_stillCard.deviceIndependentSize()), m_stillCard);
    painter.end();
    m_still = still;
    return m_still;
}

QImage PanelCardView::renderCard(bool forServer, const QColor &ground)
{
    const double scale = m_themeStore.panelScale();
    const double ratio = devicePixelRatioF();
    QWidget *content = m_card->widget();
    const QSizeF logical = QSizeF(content->size()) * scale * ratio;
    const QSize size(int(std::ceil(logical.width())), int(std::ceil(logical.height())));
    // The card then reaches the server without a copy.
    QImage image = forServer && isVisible() && presenter() ? m_presenter->canvas(size) : QImage();
    // A canvas comes clear.
    const bool clear = !image.isNull();
    if (!clear)
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    if (!clear || ground.alpha() > 0)
        image.fill(ground);
    image.setDevicePixelRatio(ratio);
    QPainter painter(&image);
    painter.setRenderHints(renderHints());
    painter.scale(scale, scale);
    const QScopedValueRollback atRest(m_rendersStill, true);
    renderPart(*content, painter, content->rect(), scale * ratio);
    return image;
}

const PanelCardView::Shadow &PanelCardView::shadow(const QImage *rendered)
{
    const double scale = m_themeStore.panelScale();
    const double ratio = devicePixelRatioF();
    if (shadowFits())
        return m_shadow;
    const QImage card = rendered ? *rendered : renderCard(false);
    const double device = scale * ratio;
    const int margin = int(std::ceil((3 * shadowSigma + shadowDrop) * device));
    QImage silhouette = reducedSilhouette(card, margin, int(std::lround(shadowDrop * device)), shadowReduction);
    QImage image = PanelGlow::blurAlpha(silhouette, shadowSigma * device / shadowReduction);
    QImage tinted(image.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        auto *out = reinterpret_cast<QRgb *>(tinted.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            out[x] = qRgba(0, 0, 0, int(std::lround(qAlpha(in[x]) * shadowOpacity)));
    }
    const double logical = double(shadowReduction) / ratio;
    m_shadow = {tinted, QRectF(-margin / ratio, -margin / ratio, image.width() * logical, image.height() * logical), m_card->size(), scale, ratio};
    return m_shadow;
}

bool PanelCardView::shadowFits() const
{
    return !m_shadow.image.isNull() && m_shadow.cardSize == m_card->size() && m_shadow.scale == m_themeStore.panelScale()
           && m_shadow.ratio == devicePixelRatioF();
}


std::optional<QRegion> PanelCardView::mendStill()
{
    if (!m_changes || m_stillCard.isNull())
        return std::nullopt;
    QCoreApplication::sendPostedEvents(m_card->widget(), QEvent::UpdateRequest);
    const std::optional<QRegion> changed = m_changes->take();
    if (!m_stillStale)
        return QRegion();
    QWidget &content = *m_card->widget();
    const QRegion parts = changed ? *changed & content.rect() : QRegion();
    qint64 area = 0;
    for (const QRect &part : parts)
        area += qint64(part.width()) * part.height();
    const double scale = m_themeStore.panelScale();
    const double device = scale * devicePixelRatioF();
    // Parts drawn at a scale off whole device pixels would not meet the rest of the picture
    // exactly; past half the card, the whole is drawn.
    if (!changed || device != std::round(device) || area * 2 > qint64(content.width()) * content.height())
        return std::nullopt;
    QPainter painter(&m_stillCard);
    painter.setRenderHints(renderHints());
    painter.scale(scale, scale);
    const QColor ground = m_stillOnGround ? panel_theme::base(m_themeStore.theme()) : QColor(Qt::transparent);
    {
        const QScopedValueRollback atRest(m_rendersStill, true);
        for (const QRect &part : parts)
            renderPart(content, painter, part, device, ground);
    }
    painter.end();
    m_still = QImage();
    m_stillStale = false;
    if (m_stillInServer)
        m_stillInServer = mendServerStill(parts);
    return parts;
}

bool PanelCardView::mendServerStill(const QRegion &parts)
{
    const double device = m_themeStore.panelScale() * devicePixelRatioF();
    const QPoint corner = (-m_stillRect.topLeft() * devicePixelRatioF()).toPoint();
    for (const QRect &part : parts) {
        const QRect pixels = QRectF(QPointF(part.topLeft()) * device, QSizeF(part.size()) * device).toRect();
        const QImage image = m_stillCard.copy(pixels);
        // Where the card lets its shadow through, the server's still holds both: it is sent whole.
        if (!m_stillOnGround && !opaque(image))
            return uploadStill();
        if (!m_presenter->replace({image, pixels.translated(corner)}))
            return false;
    }
    return true;
}

void PanelCardView::showMended(const QRegion &parts)
{
    const QRectF resting = restingRect();
    const QPointF centre = resting.center();
    const double scale = m_themeStore.panelScale();
    const double pop = shown().scale;
    QRegion shownParts;
    for (const QRect &part : parts) {
        const QPointF atRest = resting.topLeft() + QPointF(part.topLeft()) * scale;
        shownParts += QRectF(centre + (atRest - centre) * pop, QSizeF(part.size()) * scale * pop).toAlignedRect().adjusted(-1, -1, 1, 1);
    }
    if (!presentInServer(shownParts.translated(viewport()->mapTo(window(), QPoint(0, 0)))))
        viewport()->update(shownParts);
}

} // namespace tavrix
