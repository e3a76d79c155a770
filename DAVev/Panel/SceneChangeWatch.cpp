#include "DAVev/Panel/SceneChangeWatch.h"

#include <QCoreApplication>
#include <QGraphicsItem>
#include <QPaintEvent>

#include <utility>

namespace tavrix {

namespace {

// A quarter of the scene's size: a few bytes of backing store, and repaints known to 4 points.
constexpr double watchReduction = 4;

} // namespace

SceneChangeWatch::SceneChangeWatch(QGraphicsScene &scene, QGraphicsItem &item) : QGraphicsView(&scene), m_item(item)
{
    setAttribute(Qt::WA_DontShowOnScreen);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setInteractive(false);
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    setTransform(QTransform::fromScale(1 / watchReduction, 1 / watchReduction));
}

void SceneChangeWatch::start(const QRectF &area)
{
    m_drawn = false;
    m_changed = QRegion();
    setSceneRect(area);
    resize((area.size() / watchReduction).toSize() + QSize(1, 1));
    if (isVisible())
        viewport()->update();
    else
        show();
}

void SceneChangeWatch::stop()
{
    hide();
    m_drawn = false;
    m_changed = QRegion();
}

std::optional<QRegion> SceneChangeWatch::take()
{
    // Not drawn since the start, the watch cannot tell the repaints it is about to hear of from
    // its first drawing.
    const bool known = m_drawn;
    // The scene processes the items' repaints on a later turn; its views hear of them then.
    QCoreApplication::sendPostedEvents(scene(), QEvent::MetaCall);
    if (!known)
        return std::nullopt;
    return std::exchange(m_changed, {});
}

void SceneChangeWatch::leaveOut(const std::function<void()> &change)
{
    // The repaints the scene holds before are changes. The watch's own repaint may come on a
    // later turn: it hears of none of the change's instead.
    QCoreApplication::sendPostedEvents(scene(), QEvent::MetaCall);
    const ViewportUpdateMode mode = viewportUpdateMode();
    setViewportUpdateMode(QGraphicsView::NoViewportUpdate);
    change();
    QCoreApplication::sendPostedEvents(scene(), QEvent::MetaCall);
    setViewportUpdateMode(mode);
}

bool SceneChangeWatch::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Paint) {
        // The first drawing since the start shows the item as it is: no change of it.
        if (m_drawn) {
            for (const QRect &rect : static_cast<QPaintEvent *>(event)->region())
                m_changed += m_item.mapFromScene(mapToScene(rect).boundingRect()).boundingRect().toAlignedRect();
        }
        m_drawn = true;
    }
    return QGraphicsView::viewportEvent(event);
}

} // namespace tavrix
