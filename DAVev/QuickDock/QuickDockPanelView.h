#pragma once

#include "DAVev/QuickDock/QuickDockGrid.h"
#include "DAVev/QuickDock/QuickDockKind.h"

#include <QWidget>

class QLabel;
class QScrollArea;

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

// The content of a quick dock panel: the title with the dock's key hint (or, in edit mode,
// a Done button) above the scrolling grid of tiles, and a note over the grid while the dock is
// empty. Edits are reported through the grid's signals.
class QuickDockPanelView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize contentSize{512, 476};

    QuickDockPanelView(QuickDockKind kind, QuickDockGrid::FaceProvider faces, platform::Scheduler &scheduler,
                       QWidget *parent = nullptr);

    void setItems(const QList<QuickDockItem> &items);
    QuickDockGrid &grid() const { return *m_grid; }
    QWidget &doneButton() const { return *m_done; }
    QLabel &emptyNote() const { return *m_empty; }

    // The key hint: the layer's Alt key and a backquote.
    static QString keyHint(QuickDockKind kind);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *header(QuickDockKind kind);
    void showEditing(bool editing);

    QuickDockGrid *m_grid;
    QScrollArea *m_scroll;
    QWidget *m_done = nullptr;
    QLabel *m_hint = nullptr;
    QLabel *m_empty;
};

} // namespace tavrix
