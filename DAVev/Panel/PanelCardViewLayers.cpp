#include "DAVev/Panel/PanelCardView.h"

#include "DAVev/Panel/PanelCardViewCardProxy.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/SceneChangeWatch.h"
#include "DAVev/Panel/ThemeStore.h"
#include "Platform/Desktop/StillPresenter.h"

#include <QCoreApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QPainter>

#include <algorithm>
#include <utility>

// The parts of a panel card kept apart from its still: laid over it as layers while it is shown.
namespace tavrix {

namespace {

// As the still: Qt's raster painter hands a blend of more than about 96 spans to its thread pool.
constexpr int layerBandRows = 64;

} // namespace

PanelCardView *PanelCardView::drawing(QWidget &widget)
{
    const QGraphicsProxyWidget *proxy = widget.window()->graphicsProxyWidget();
    if (!proxy || !proxy->scene())
        return nullptr;
    // The scene's other view is the change watch.
    for (QGraphicsView *view : proxy->scene()->views()) {
        if (auto *card = qobject_cast<PanelCardView *>(view))
            return card;
    }
    return nullptr;
}

void PanelCardView::setLayer(const QObject *owner, const QRectF &area, const std::function<void(QPainter &)> &paint, bool moving)
{
    const double scale = m_themeStore.panelScale();
    const double ratio = devicePixelRatioF();
    const double device = scale * ratio;
    // On the still's own pixels: at rest the layer lands on them one for one.
    const QRect pixels = QRectF(area.topLeft() * device, area.size() * device).toAlignedRect();
    QImage image(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(renderHints());
    for (int top = 0; top < pixels.height(); top += layerBandRows) {
        painter.save();
        painter.setClipRect(QRectF(0, top / ratio, pixels.width() / ratio, layerBandRows / ratio));
        painter.translate(-QPointF(pixels.topLeft()) / ratio);
        painter.scale(scale, scale);
        paint(painter);
        painter.restore();
    }
    painter.end();

    auto [entry, added] = m_layers.try_emplace(owner);
    Layer &layer = entry->second;
    if (added)
        layer.id = m_nextLayerId++;
    const QRect before = layer.pixels;
    layer = {layer.id, image, pixels, moving};
    if (m_stillInServer && !m_presenter->setOverlay(layer.id, serverLayer(layer)))
        releaseServerStill();
    showLayerChange(before, pixels);
}

void PanelCardView::clearLayer(const QObject *owner)
{
    const auto entry = m_layers.find(owner);
    if (entry == m_layers.end())
        return;
    const Layer layer = entry->second;
    m_layers.erase(entry);
    if (m_stillInServer)
        m_presenter->clearOverlay(layer.id);
    showLayerChange(layer.pixels, {});
}

void PanelCardView::showLayerChange(const QRect &before, const QRect &after)
{
    if (!m_card->suppressed || m_framing)
        return;
    const double device = m_themeStore.panelScale() * devicePixelRatioF();
    QRegion parts;
    for (const QRect &pixels : {before, after}) {
        if (!pixels.isEmpty())
            parts += QRectF(QPointF(pixels.topLeft()) / device, QSizeF(pixels.size()) / device).toAlignedRect();
    }
    if (!parts.isEmpty())
        showMended(parts);
    // The last layer come to rest after the pop: the live widgets take over.
    if (!m_pop->isAnimating() && !m_releaseStill && !awaitsLayers())
        frame();
}

bool PanelCardView::awaitsLayers() const
{
    return m_card->suppressed && !m_interrupted && m_pop->opacity() > 0
           && std::any_of(m_layers.begin(), m_layers.end(), [](const auto &entry) { return entry.second.moving; });
}

bool PanelCardView::sendLayers()
{
    return std::all_of(m_layers.begin(), m_layers.end(), [this](const auto &entry) { return m_presenter->setOverlay(entry.second.id, serverLayer(entry.second)); });
}

platform::StillPresenter::Layer PanelCardView::serverLayer(const Layer &layer) const
{
    const QPoint corner = (-m_stillRect.topLeft() * devicePixelRatioF()).toPoint();
    return {layer.image, layer.pixels.translated(corner)};
}

QRectF PanelCardView::layerRect(const Layer &layer) const
{
    const double ratio = devicePixelRatioF();
    return {QPointF(layer.pixels.topLeft()) / ratio, QSizeF(layer.pixels.size()) / ratio};
}

void PanelCardView::drawLayers(QPainter &painter, const QRectF &resting) const
{
    for (const auto &[owner, layer] : m_layers)
        PanelShape::drawImageInBands(painter, layerRect(layer).translated(resting.topLeft()), layer.image);
}

void PanelCardView::handOverLayers()
{
    for (const auto &[owner, layer] : std::exchange(m_layers, {})) {
        if (m_stillInServer)
            m_presenter->clearOverlay(layer.id);
    }
    // What the owners now show live is on screen already: the last frame drew it.
    const auto mode = viewportUpdateMode();
    setViewportUpdateMode(QGraphicsView::NoViewportUpdate);
    changeApartFromStill([this] { emit stillShownChanged(false); });
    setViewportUpdateMode(mode);
}

void PanelCardView::changeApartFromStill(const std::function<void()> &change)
{
    QWidget *content = m_card->widget();
    // The repaints asked for before are changes of the still.
    QCoreApplication::sendPostedEvents(content, QEvent::UpdateRequest);
    const bool stale = m_stillStale;
    const auto apart = [&] {
        change();
        QCoreApplication::sendPostedEvents(content, QEvent::UpdateRequest);
    };
    if (m_changes)
        m_changes->leaveOut(apart);
    else
        apart();
    m_stillStale = stale;
}

} // namespace tavrix
