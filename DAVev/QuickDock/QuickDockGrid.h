#pragma once

#include "DAVev/QuickDock/QuickDockItem.h"
#include "Platform/Runtime/TimerHandle.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

// The tiles of a quick dock in four columns, the add tile last. Out of edit mode a click
// opens an item; a long press (0.4 s, moving at most 10 points) enters edit mode, where the
// tiles wobble, carry a remove badge and can be dragged: the order changes as the drag enters
// another tile. A click beside the tiles leaves edit mode. It changes no data: every edit is
// reported as an intent.
class QuickDockGrid : public QWidget {
    Q_OBJECT
public:
    struct Face {
        QIcon icon;
        QString name;
    };
    // Without a provider a tile shows the desktop's icon for its path and the item's name.
    using FaceProvider = std::function<Face(const QuickDockItem &)>;

    static constexpr double longPressDuration = 0.4;
    static constexpr double longPressMovement = 10;
    static constexpr double wobbleAngle = 1.5;

    QuickDockGrid(FaceProvider faces, platform::Scheduler &scheduler, QWidget *parent = nullptr);
    ~QuickDockGrid() override;

    void setItems(const QList<QuickDockItem> &items);
    const QList<QuickDockItem> &items() const { return m_items; }

    bool isEditing() const { return m_editing; }
    void setEditing(bool editing);
    const std::optional<QString> &draggingID() const { return m_draggingID; }

    // Tile `index` (items first, then the add tile) and its remove badge, in this widget.
    QRect tileRect(int index) const;
    QRect removeBadgeRect(int index) const;
    int tileCount() const { return int(m_items.size()) + 1; }

    // The wobble's rotation in degrees of tile `seed`, `elapsed` seconds after it started.
    static double wobble(int seed, double elapsed);
    static double wobbleHalfPeriod(int seed);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void openRequested(const tavrix::QuickDockItem &item);
    void removeRequested(const QString &path);
    void moveRequested(const QString &dragged, const QString &target);
    void addRequested();
    void editingChanged(bool editing);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct Press {
        int tile;
        QPointF origin;
        bool longPressed = false;
        bool moved = false;
        bool dragging = false;
    };

    double columnWidth(int width) const;
    int tileHeight() const;
    // The item tile under `point` (-1: none; the add tile is `m_items.size()`).
    int tileAt(const QPointF &point) const;
    int badgeAt(const QPointF &point) const;
    bool isItemTile(int index) const;
    void paintTile(QPainter &painter, int index);
    void paintAddTile(QPainter &painter);
    void paintRemoveBadge(QPainter &painter, int index);
    void dragOver(const QPointF &point);
    void updateCursor(const QPointF &point);
    const Face &faceOf(const QuickDockItem &item);

    FaceProvider m_faces;
    platform::Scheduler &m_scheduler;
    QList<QuickDockItem> m_items;
    // Looked up once per path: tiles repaint at every frame of the wobble.
    QHash<QString, Face> m_faceCache;
    bool m_editing = false;
    std::optional<QString> m_draggingID;
    std::optional<Press> m_press;
    int m_dragOverTile = -1;
    platform::TimerHandle m_longPress;
    platform::TimerHandle m_wobbleTicker;
    // When each tile (by path) started to wobble.
    QHash<QString, double> m_wobbleStarts;
};

} // namespace tavrix
