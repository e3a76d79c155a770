#pragma once

#include <QGraphicsView>
#include <QRegion>

#include <functional>
#include <optional>

class QGraphicsItem;

namespace tavrix {

// Where an item of a graphics scene asked to be drawn anew, in the item's own coordinates. It
// is a view of the scene that is never on screen, at a quarter of the scene's size: the scene
// tells a view which part of an item changed only once that view has drawn the item where it
// is now, so the watch draws it too (an item that draws nothing meanwhile costs nothing).
class SceneChangeWatch : public QGraphicsView {
public:
    SceneChangeWatch(QGraphicsScene &scene, QGraphicsItem &item);

    // Watches `area` of the scene from its next drawing of the item on, forgetting what it knew.
    void start(const QRectF &area);
    void stop();
    // The parts changed since the last call, once the scene has handed out the repaints it
    // holds; nothing known before the watch has drawn the item since it started.
    std::optional<QRegion> take();
    // Runs `change`, whose repaints (asked for and handed to the scene within it) are no change.
    void leaveOut(const std::function<void()> &change);

protected:
    bool viewportEvent(QEvent *event) override;

private:
    QGraphicsItem &m_item;
    bool m_drawn = false;
    QRegion m_changed;
};

} // namespace tavrix
