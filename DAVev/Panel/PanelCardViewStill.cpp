#include "DAVev/Panel/PanelCardView.h"

#include "DAVev/Panel/PanelGlow.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/ThemeStore.h"

#include <QCoreApplication>
#include <QGraphicsProxyWidget>
#include <QPainter>

#include <cmath>

// The card's still picture and its drawn drop shadow.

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

void PanelCardView::takeStill()
{
    // Repaints the content has already asked for are in this picture; arriving later, they
    // would have it taken again.
    QCoreApplication::sendPostedEvents(card()->widget(), QEvent::UpdateRequest);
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
    m_stillInServer = ground && m_presenter->add(cardLayer());
    m_serverFrameShown = false;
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
    QWidget *content = card()->widget();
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
    const int rows = std::max(1, int(renderRows / (scale * ratio)));
    for (int top = 0; top < content->height(); top += rows)
        content->render(&painter, QPoint(0, top), QRegion(0, top, content->width(), rows));
    return image;
}

const PanelCardView::Shadow &PanelCardView::shadow(const QImage *rendered)
{
    const double scale = m_themeStore.panelScale();
    const double ratio = devicePixelRatioF();
    if (shadowFits())
        return m_shadow;
    const QImage picture = rendered ? *rendered : renderCard(false);
    const double device = scale * ratio;
    const int margin = int(std::ceil((3 * shadowSigma + shadowDrop) * device));
    QImage silhouette = reducedSilhouette(picture, margin, int(std::lround(shadowDrop * device)), shadowReduction);
    QImage image = PanelGlow::blurAlpha(silhouette, shadowSigma * device / shadowReduction);
    QImage tinted(image.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        auto *out = reinterpret_cast<QRgb *>(tinted.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            out[x] = qRgba(0, 0, 0, int(std::lround(qAlpha(in[x]) * shadowOpacity)));
    }
    const double logical = double(shadowReduction) / ratio;
    m_shadow = {tinted, QRectF(-margin / ratio, -margin / ratio, image.width() * logical, image.height() * logical), card()->size(), scale, ratio};
    return m_shadow;
}

bool PanelCardView::shadowFits() const
{
    return !m_shadow.image.isNull() && m_shadow.cardSize == card()->size() && m_shadow.scale == m_themeStore.panelScale()
           && m_shadow.ratio == devicePixelRatioF();
}

} // namespace tavrix
