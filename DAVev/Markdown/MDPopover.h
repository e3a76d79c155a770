#pragma once

#include "DAVev/Panel/PanelPopover.h"

namespace tavrix {

// The editor's popover: its content under the middle of an anchor's bottom edge, drawn dark,
// closed by a click outside or Escape. `dismissed` tells the owner it closed, whatever closed it.
class MDPopover : public PanelPopover {
    Q_OBJECT
public:
    // Takes `content`, which brings its own padding and size.
    explicit MDPopover(QWidget *content, QWidget *parent = nullptr);

    QWidget &content() const { return *m_content; }
    void popUpUnder(const QWidget &anchor);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *m_content;
};

} // namespace tavrix
