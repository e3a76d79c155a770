#include "DAVev/Panel/PanelCardView.h"

#include "DAVev/Panel/PanelCardViewCardProxy.h"
#include "DAVev/Panel/PanelGlass.h"
#include "DAVev/Panel/PanelImageCache.h"
#include "DAVev/Panel/PanelPop.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/SceneChangeWatch.h"
#include "DAVev/Panel/ThemeStore.h"
#include "Platform/Desktop/FloatingWindow.h"
#include "Platform/Desktop/StillPresenter.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsSceneDragDropEvent>
#include <QKeyEvent>
#include <QPaintEngine>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tavrix {

PanelCardView::PanelCardView(ThemeStore &themeStore, PanelPresentation &presentation, platform::Scheduler &scheduler, QWidget *content,
                             Options options, QWidget *parent)
    : QGraphicsView(parent), m_themeStore(themeStore), m_cornerRadius(options.cornerRadius)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    setBackgroundBrush(Qt::NoBrush);
    setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);

    auto *scene = new QGraphicsScene(this);
    scene->setBackgroundBrush(Qt::NoBrush);
    setScene(scene);

    QWidget *card = content;
    if (options.glassSize) {
        m_glass = new PanelGlass(content, *options.glassSize, panel_theme::tint(themeStore.theme()), options.cornerRadius);
        card = m_glass;
        connect(&themeStore, &ThemeStore::themeChanged, this, [this](PanelTheme theme) { m_glass->setTint(panel_theme::tint(theme)); });
    }
    connect(&themeStore, &ThemeStore::themeChanged, this, [this] {
        m_shadow = {};
        m_stillStale = true;
        PanelImageCache::shared().clear();
        outlineWindow(shown().scale);
        // The shadow as well, which follows the card's alpha.
        viewport()->update();
    });
    card->setAttribute(Qt::WA_TranslucentBackground);
    m_card = new CardProxy;
    m_card->shownIn = viewport();
    m_card->setWidget(card);
    // The windows its widgets open themselves (Qt's edit menus, above all) show over the desktop
    // like every other window of a panel, not inside the scene, cut off at the card's edge.
    card->overrideWindowFlags(card->windowFlags() | Qt::BypassGraphicsProxyWidget);
    // It hands a drag to whichever of the content's widgets takes drops, not to its root alone.
    m_card->setAcceptDrops(true);
    scene->addItem(m_card);
    // Every repaint the content asks for arrives at its root as an update request.
    card->installEventFilter(this);
    if (options.mendsStill)
        m_changes = std::make_unique<SceneChangeWatch>(*scene, *m_card);

    auto reduceMotion = options.reduceMotion ? options.reduceMotion : [] { return false; };
    m_pop = new PanelPop(presentation, scheduler, std::move(reduceMotion), this);
    connect(m_pop, &PanelPop::frameChanged, this, &PanelCardView::frame);
    connect(&themeStore, &ThemeStore::panelScaleChanged, this, [this] {
        m_stillStale = true;
        place();
        viewport()->update();
    });
    place();
}

PanelCardView::~PanelCardView() = default;

QWidget *PanelCardView::hostWindow(QWidget &widget)
{
    QWidget *top = widget.window();
    const QGraphicsProxyWidget *proxy = top->graphicsProxyWidget();
    if (!proxy || !proxy->scene() || proxy->scene()->views().isEmpty())
        return top;
    return proxy->scene()->views().constFirst()->window();
}

QGraphicsProxyWidget *PanelCardView::card() const
{
    return m_card;
}

bool PanelCardView::drawsStill() const
{
    return m_card->suppressed;
}

bool PanelCardView::event(QEvent *event)
{
    // The view has no frame and its viewport covers it: a paint of its own would only start a
    // painter on every frame.
    if (event->type() == QEvent::Paint)
        return true;
    return QGraphicsView::event(event);
}

void PanelCardView::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    place();
}

void PanelCardView::hideEvent(QHideEvent *event)
{
    QGraphicsView::hideEvent(event);
    releaseServerStill();
    m_drawn.reset();
}

void PanelCardView::frame()
{
    if (!m_pop->isAnimating() && !awaitsLayers()) {
        // Drawn opaque, a card faded out would leave the bare ground in its outline until the
        // window goes: the last frame stays on screen instead.
        if (m_drawn && m_pop->opacity() <= 0 && drawsOpaque())
            return;
        m_drawn = DrawnFrame{m_pop->scale(), m_pop->opacity()};
        // The last frame is drawn from the still when it is current; the live widgets then
        // take over without drawing again, as they look the same.
        if (m_card->suppressed && !m_stillCard.isNull() && (!m_stillStale || (m_pop->opacity() > 0 && mendStill())))
            m_releaseStill = true;
        else
            goLive();
        // The still's last frame is the live widgets' picture: the window takes its resting
        // outline in it, and they draw nothing when they take over.
        if (m_releaseStill)
            place();
        setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
        viewport()->update();
        return;
    }
    // A fade-out is drawn from the still, also after input interrupted the pop-in it reverses.
    if (fadingOut())
        m_interrupted = false;
    // A frame drawn from another picture than the last one shows all of it anew.
    bool renewed = !m_drawn;
    // The parts of the card drawn anew in the still.
    std::optional<QRegion> mended;
    if (!m_interrupted) {
        renewed = renewed || !m_card->suppressed;
        // A fade-out keeps the still it began from: what changes under it as it goes (a key's
        // hover fading under the leaving pointer) took the whole card anew at every frame, and
        // shows at the next show, which takes the still again.
        const bool keepsStill = fadingOut() && m_card->suppressed;
        const bool entering = !m_card->suppressed;
        m_releaseStill = false;
        m_card->suppressed = true;
        // Taken as soon as a pop-in starts, so that its first visible frame only draws; kept
        // from the last show while the content has asked for no repaint since.
        const bool seen = m_pop->opacity() > 0 || m_pop->targetOpacity() > 0;
        if (seen)
            QCoreApplication::sendPostedEvents(m_card->widget(), QEvent::UpdateRequest);
        const bool renew = m_stillCard.isNull() || m_stillCard.devicePixelRatio() != devicePixelRatioF() || m_stillOnGround != drawsOpaque();
        if (seen && (renew || (m_stillStale && !keepsStill))) {
            if (!renew)
                mended = mendStill();
            if (!mended) {
                takeStill();
                renewed = true;
            }
        }
        // Laid over the still from its first frame on, which draws them.
        if (entering) {
            m_framing = true;
            emit stillShownChanged(true);
            m_framing = false;
        }
    }
    // Late in the spring the card moves by a fraction of a pixel a frame: such a frame would
    // draw and cut the window the same, so it is left out (the spring runs on all the same), and
    // only what changed in the still is shown.
    if (!renewed && !movesVisibly()) {
        if (mended && !mended->isEmpty())
            showMended(*mended);
        return;
    }
    const std::optional<DrawnFrame> last = std::exchange(m_drawn, DrawnFrame{m_pop->scale(), m_pop->opacity()});
    // Sent before the window takes this frame's outline, which then repaints nothing the server
    // draws.
    if (m_card->suppressed)
        sendStill();
    const QRegion outline = window()->mask();
    place();
    // Meanwhile the scene does not repaint (the card's new place, content changed under the
    // still), so that Qt's backing store is not flushed over the server's frames.
    const bool byServer = m_card->suppressed && (awaitsGrownOutline(outline) || presentInServer());
    setViewportUpdateMode(byServer ? QGraphicsView::NoViewportUpdate : QGraphicsView::MinimalViewportUpdate);
    if (byServer)
        return;
    // Only where the last frame and this one draw: the card's margin stays as it is.
    if (renewed)
        viewport()->update();
    else
        viewport()->update(frameArea(last->scale).united(frameArea(m_pop->scale())).toAlignedRect().adjusted(-1, -1, 1, 1));
}

bool PanelCardView::movesVisibly() const
{
    const double ratio = devicePixelRatioF();
    const QRectF before = drawnCard(m_drawn->scale);
    const QRectF now = drawnCard(m_pop->scale());
    const double moved = std::max({std::abs(now.left() - before.left()), std::abs(now.top() - before.top()), std::abs(now.right() - before.right()),
                                   std::abs(now.bottom() - before.bottom())});
    const double faded = std::abs(shownOpacity(m_pop->opacity()) - shownOpacity(m_drawn->opacity));
    return moved * ratio >= 1 || faded * 255 >= 1;
}

bool PanelCardView::fadingOut() const
{
    return m_pop->isAnimating() && m_pop->targetOpacity() <= 0;
}

PanelCardView::DrawnFrame PanelCardView::shown() const
{
    return m_drawn.value_or(DrawnFrame{m_pop->scale(), m_pop->opacity()});
}

QRectF PanelCardView::drawnCard(double pop) const
{
    const QRectF resting = restingRect();
    const QSizeF size = resting.size() * pop;
    return {resting.center() - QPointF(size.width() / 2, size.height() / 2), size};
}

QRectF PanelCardView::frameArea(double pop) const
{
    const QRectF card = drawnCard(pop);
    const QRectF cast = m_shadow.image.isNull() ? m_stillRect : m_shadow.rect;
    if (drawsOpaque() || cast.isEmpty())
        return card;
    const QRectF resting = restingRect();
    const QPointF centre = resting.center();
    const QRectF shadow = cast.translated(resting.topLeft());
    return card.united(QRectF(centre + (shadow.topLeft() - centre) * pop, shadow.size() * pop));
}

void PanelCardView::goLive()
{
    // The still is kept for the next show; what the server holds of it is not. Qt leaves out the
    // repaints of a card faded out: the watch would hear of no change until the next show.
    if (m_pop->opacity() <= 0) {
        releaseServerStill();
        if (m_changes)
            m_changes->stop();
    }
    m_releaseStill = false;
    m_interrupted = m_pop->isAnimating();
    const bool wasStill = std::exchange(m_card->suppressed, false);
    // Otherwise the change watch goes on: what the live widgets draw anew is mended into the
    // still as the card fades out, not drawn whole.
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    place();
    if (wasStill)
        handOverLayers();
}

void PanelCardView::interrupt()
{
    // The card is going: the key that hid it, say, changes nothing drawn from now on. Drawn live,
    // each frame of the fade-out drew the whole card anew at its passing scale.
    if (fadingOut())
        return;
    goLive();
    // The server's last frame may reach beyond what the card's move repaints.
    viewport()->update();
}

QRectF PanelCardView::restingRect() const
{
    const QSizeF size = m_card->size() * m_themeStore.panelScale();
    const QPointF centre = QRectF(viewport()->rect()).center();
    return {QPointF(std::round(centre.x() - size.width() / 2), std::round(centre.y() - size.height() / 2)), size};
}

void PanelCardView::place()
{
    const QRectF area(QPointF(0, 0), QSizeF(viewport()->size()));
    scene()->setSceneRect(area);
    setSceneRect(area);
    // While the still is drawn the live card waits where the animation ends, so that its
    // handing over moves nothing.
    const bool still = m_card->suppressed && !m_releaseStill;
    const double pop = still ? m_pop->targetScale() : shown().scale;
    const double opacity = shownOpacity(still ? m_pop->targetOpacity() : shown().opacity);
    const QSizeF size = m_card->size();
    const double scale = m_themeStore.panelScale() * pop;
    const QRectF resting = restingRect();
    const QPointF centre = resting.center();
    // Qt repaints the whole item on a new origin or scale even when it equals the old one, which
    // would draw the live card once more after every animation.
    const QPointF origin(size.width() / 2, size.height() / 2);
    const bool moves = m_card->transformOriginPoint() != origin || m_card->pos() != centre - origin || m_card->scale() != scale
                       || m_card->opacity() != opacity || (m_changes && m_changes->sceneRect() != area);
    if (m_card->transformOriginPoint() != origin)
        m_card->setTransformOriginPoint(origin);
    m_card->setPos(centre - origin);
    if (m_card->scale() != scale)
        m_card->setScale(scale);
    m_card->setOpacity(opacity);
    outlineWindow(shown().scale);
    // The card's repaints in its new place are no change of its content: the watch starts again,
    // unless a change is still to be drawn into the still.
    if (m_changes && moves && m_card->suppressed && !m_stillStale)
        m_changes->start(area);
}

bool PanelCardView::drawsOpaque() const
{
    const auto *floating = qobject_cast<const platform::FloatingWindow *>(window());
    return floating && floating->drawsOpaque();
}

double PanelCardView::shownOpacity(double opacity) const
{
    // The pop-in and fade-out run as scale alone.
    return drawsOpaque() && opacity > 0 ? 1 : opacity;
}

void PanelCardView::outlineWindow(double pop)
{
    auto *floating = qobject_cast<platform::FloatingWindow *>(window());
    if (!floating)
        return;
    const QRectF drawn = drawnCard(pop);
    const QPointF offset = viewport()->mapTo(floating, QPoint(0, 0));
    const double radius = m_cornerRadius * m_themeStore.panelScale() * pop;
    // The still drawn on the ground covers every pixel inside its edges: the ground is painted only
    // in the ring the scaled picture leaves at the outline. The server's frames cover the whole
    // view, the still's edge held out to the outline.
    QRect covered;
    if (m_card->suppressed && m_stillOnGround && !m_stillCard.isNull() && shownOpacity(shown().opacity) > 0)
        covered = m_stillInServer && !m_releaseStill ? QRect(offset.toPoint(), viewport()->size())
                                                      : drawn.translated(offset).adjusted(1, 1, -1, -1).toAlignedRect();
    floating->setOutline(PanelShape::continuousRect(drawn.translated(offset), radius), panel_theme::base(m_themeStore.theme()), covered);
}

void PanelCardView::beginShownFrame(QPainter &painter) const
{
    const QPointF centre = restingRect().center();
    painter.save();
    painter.setOpacity(shownOpacity(shown().opacity));
    painter.translate(centre);
    painter.scale(shown().scale, shown().scale);
    painter.translate(-centre);
}

void PanelCardView::drawBackground(QPainter *painter, const QRectF &)
{
    const bool still = m_card->suppressed && !m_stillCard.isNull();
    if (!still || shownOpacity(shown().opacity) <= 0)
        return;
    // Once the server shows frames it draws this one over what an expose paints into a
    // translucent window; before (a show's first paint) and in a grab, the client draws it. An
    // opaque window's paint would show the bare ground until then, a frame or two under load.
    QBackingStore *store = window()->backingStore();
    if (!drawsOpaque() && m_serverFrameShown && !m_releaseStill && store && painter->paintEngine()->paintDevice() == store->paintDevice())
        return;
    const QRectF resting = restingRect();
    beginShownFrame(*painter);
    // At rest the pictures drawn one over the other give the still's very pixels.
    if (drawsOpaque()) {
        PanelShape::drawImageInBands(*painter, QRectF(resting.topLeft(), m_stillCard.deviceIndependentSize()), m_stillCard);
    } else if (shown().opacity < 1 || shown().scale != 1 || !m_still.isNull()) {
        PanelShape::drawImageInBands(*painter, m_stillRect.translated(resting.topLeft()), composedStill());
    } else {
        const Shadow &cast = shadow();
        PanelShape::drawImageInBands(*painter, cast.rect.translated(resting.topLeft()), cast.image);
        PanelShape::drawImageInBands(*painter, QRectF(resting.topLeft(), m_stillCard.deviceIndependentSize()), m_stillCard);
    }
    drawLayers(*painter, resting);
    painter->restore();
}

// The live card's shadow goes under the card drawn already, as the still's card goes over its
// shadow: both then blend the same two pictures. A card drawn over its shadow came out a level
// off the still's where both are translucent (8-bit rounding), and a part of it repainted after a
// pop-in stood out.
void PanelCardView::drawForeground(QPainter *painter, const QRectF &)
{
    if (m_card->suppressed || drawsOpaque() || shownOpacity(shown().opacity) <= 0)
        return;
    const Shadow &cast = shadow();
    beginShownFrame(*painter);
    painter->setCompositionMode(QPainter::CompositionMode_DestinationOver);
    PanelShape::drawImageInBands(*painter, cast.rect.translated(restingRect().topLeft()), cast.image);
    painter->restore();
}

void PanelCardView::paintEvent(QPaintEvent *event)
{
    QGraphicsView::paintEvent(event);
    if (m_releaseStill) {
        goLive();
    } else if (m_stillInServer && m_card->suppressed && !drawsOpaque() && !std::exchange(m_flushedOverFrame, true)) {
        // Qt flushes what it painted (an expose's paint, say) over the server's frame: the frame
        // is drawn again once the flush is sent, unless the next one is drawn by then. An opaque
        // window's paint draws the frame itself.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (std::exchange(m_flushedOverFrame, false) && m_card->suppressed && !m_releaseStill)
                    presentInServer();
            },
            Qt::QueuedConnection);
    }
}

bool PanelCardView::eventFilter(QObject *watched, QEvent *event)
{
    // Exposed (a frame that grew the window's outline waits for this), the window shows the
    // server's frame, not the stale backing store Qt would flush there.
    if (event->type() == QEvent::Expose && watched == m_presenterWindow && m_presenterWindow->isExposed() && m_serverFrameShown
        && m_card->suppressed && !m_releaseStill)
        return presentInServer();
    if (event->type() == QEvent::UpdateRequest && watched == m_card->widget())
        m_stillStale = true;
    // The card keeps the size bounds it read from its content when it took it: a content that
    // sets a new fixed size would be cut to the old one.
    if (event->type() == QEvent::Resize && watched == m_card->widget()) {
        m_stillStale = true;
        m_card->setMinimumSize(m_card->widget()->minimumSize());
        m_card->setMaximumSize(m_card->widget()->maximumSize());
    }
    return QGraphicsView::eventFilter(watched, event);
}

bool PanelCardView::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        if (m_card->suppressed)
            interrupt();
        break;
    default:
        break;
    }
    const bool handled = QGraphicsView::viewportEvent(event);
    // After the scene has handled the press, which focuses the card again. A press that no
    // control took (a button takes its press, a field its focus) lands on the card's ground.
    // A right press asks for a context menu instead, which the card's proxy hands on to the
    // control under the pointer only while it holds the focus.
    if (event->type() == QEvent::MouseButtonPress && !event->isAccepted()
        && static_cast<QMouseEvent *>(event)->button() != Qt::RightButton)
        endEditing();
    return handled;
}

// A press on the card's ground ends a field's editing, as on a native panel: Escape then
// reaches the panel again.
void PanelCardView::endEditing()
{
    QWidget *content = m_card->widget();
    if (!content)
        return;
    if (QWidget *focus = content->focusWidget())
        focus->clearFocus();
    // The view takes typed text while the card's proxy holds the scene's focus.
    scene()->setFocusItem(nullptr);
}

void PanelCardView::keyPressEvent(QKeyEvent *event)
{
    if (m_card->suppressed)
        interrupt();
    QGraphicsView::keyPressEvent(event);
}

} // namespace tavrix
