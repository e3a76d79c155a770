#pragma once

#include "DAVev/Markdown/MDDisplayMode.h"
#include "DAVev/Panel/Spring.h"

#include <QAbstractButton>
#include <QList>
#include <QRectF>
#include <QWidget>

#include <functional>

namespace tavrix {

namespace platform {
class Scheduler;
}
class PanelTween;

// The display-mode switch: three segments, the selected one showing its title on a thumb that
// springs from the segment it leaves. Ctrl+1/2/3 choose them anywhere in the window.
class MDModeSwitch : public QWidget {
    Q_OBJECT
public:
    // The thumb's move, and the fade of the panes a mode brings in.
    static constexpr Spring spring{0.32, 0.82};

    MDModeSwitch(platform::Scheduler &scheduler, MDDisplayMode mode, QWidget *parent = nullptr);

    MDDisplayMode mode() const { return m_mode; }
    // Shown at once, without the thumb's move.
    void setMode(MDDisplayMode mode);
    QAbstractButton &segment(MDDisplayMode mode) const { return *m_segments.at(int(mode)); }
    static QString titleKey(MDDisplayMode mode);

signals:
    // A click or shortcut chose `mode`, also the selected one.
    void chosen(tavrix::MDDisplayMode mode);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void choose(MDDisplayMode mode);
    void showSelection();
    QRectF thumb() const;

    MDDisplayMode m_mode;
    QList<QAbstractButton *> m_segments;
    PanelTween *m_glide;
    QRectF m_thumbFrom;
};

} // namespace tavrix
