#pragma once

#include "DAVev/Panel/PanelCardView.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsSceneDragDropEvent>
#include <QPointer>

#include <utility>

namespace tavrix {

// Draws nothing while the card's frames come from its still picture, and keeps its place so
// that hover and focus stay where they are.
//
// A drag reaches the content's widgets as it reaches those of a window: the widget under the
// pointer that takes drops gets the enter, and each move starts as the last answer left it.
// Qt's proxy starts every move refused, so a widget that answers the enter alone lit up and
// never had the drop: the other application saw the drag refused when it was released.
class PanelCardView::CardProxy : public QGraphicsProxyWidget {
public:
    bool suppressed = false;
    // The card view's viewport. The change watch draws the scene too, only to hear where it
    // changes: it gets no picture.
    const QWidget *shownIn = nullptr;

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override
    {
        if (!suppressed && widget == shownIn)
            QGraphicsProxyWidget::paint(painter, option, widget);
    }

protected:
    void dragEnterEvent(QGraphicsSceneDragDropEvent *event) override
    {
        // The moves that follow at once find the widget that answers.
        leaveDropTarget();
        event->setDropAction(event->proposedAction());
        event->accept();
    }

    void dragMoveEvent(QGraphicsSceneDragDropEvent *event) override
    {
        QWidget *target = dropTargetAt(event->pos());
        if (target != m_dropTarget) {
            leaveDropTarget();
            m_dropTarget = target;
            if (target) {
                QDragEnterEvent enter(inTarget(event->pos(), *target).toPoint(), event->possibleActions(), event->mimeData(), event->buttons(),
                                      event->modifiers());
                enter.setDropAction(event->proposedAction());
                QCoreApplication::sendEvent(target, &enter);
                m_dropAction = enter.isAccepted() ? enter.dropAction() : Qt::IgnoreAction;
            }
        }
        if (!m_dropTarget) {
            event->ignore();
            event->setDropAction(Qt::IgnoreAction);
            return;
        }
        QDragMoveEvent move(inTarget(event->pos(), *m_dropTarget).toPoint(), event->possibleActions(), event->mimeData(), event->buttons(), event->modifiers());
        if (m_dropAction != Qt::IgnoreAction && (event->possibleActions() & m_dropAction)) {
            move.setDropAction(m_dropAction);
            move.accept();
        }
        QCoreApplication::sendEvent(m_dropTarget, &move);
        m_dropAction = move.isAccepted() ? move.dropAction() : Qt::IgnoreAction;
        event->setAccepted(move.isAccepted());
        event->setDropAction(move.dropAction());
    }

    void dragLeaveEvent(QGraphicsSceneDragDropEvent *) override { leaveDropTarget(); }

    void dropEvent(QGraphicsSceneDragDropEvent *event) override
    {
        const QPointer<QWidget> target = std::exchange(m_dropTarget, nullptr);
        if (!target) {
            event->ignore();
            return;
        }
        QDropEvent drop(inTarget(event->pos(), *target), event->possibleActions(), event->mimeData(), event->buttons(), event->modifiers());
        drop.setDropAction(event->dropAction());
        QCoreApplication::sendEvent(target, &drop);
        event->setAccepted(drop.isAccepted());
        event->setDropAction(drop.dropAction());
    }

private:
    // The innermost enabled widget under `pos` that takes drops.
    QWidget *dropTargetAt(const QPointF &pos) const
    {
        QWidget *content = widget();
        if (!content)
            return nullptr;
        QWidget *under = content->childAt(pos.toPoint());
        for (QWidget *candidate = under ? under : content; candidate; candidate = candidate == content ? nullptr : candidate->parentWidget())
            if (candidate->isEnabled() && candidate->acceptDrops())
                return candidate;
        return nullptr;
    }

    QPointF inTarget(const QPointF &pos, const QWidget &target) const { return pos - QPointF(target.mapTo(widget(), QPoint(0, 0))); }

    void leaveDropTarget()
    {
        m_dropAction = Qt::IgnoreAction;
        if (const QPointer<QWidget> target = std::exchange(m_dropTarget, nullptr)) {
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(target, &leave);
        }
    }

    QPointer<QWidget> m_dropTarget;
    Qt::DropAction m_dropAction = Qt::IgnoreAction;
};

} // namespace tavrix
