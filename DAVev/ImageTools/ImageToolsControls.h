#pragma once

#include "DAVev/Panel/PanelTween.h"

#include <QImage>
#include <QLabel>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace tavrix::imagetools {

// The image tools panel's own small controls: plain painted views that take finished values
// and report clicks through callbacks. Their colours are fixed for the dark glass card.

// What the animated controls need: the clock and whether motion is reduced.
struct Motion {
    platform::Scheduler &scheduler;
    std::function<bool()> reduceMotion;
};

// What every control here shares: it takes the press, so that the release comes back to it,
// and knows whether the pointer is over it.
class HoverControl : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    bool hovering() const { return m_hovering; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    // Redraws; a control that animates its hover overrides it.
    virtual void hoverChanged();

private:
    bool m_hovering = false;
};

// The panel's text button; the toolbox has another of the same name. Its hover fades over 0.12 s.
class Pill : public HoverControl {
    Q_OBJECT
public:
    static constexpr double hoverSeconds = 0.12;
    static QColor accentText();

    Pill(const QString &title, bool primary, bool fill, std::function<void()> action, Motion motion, QWidget *parent = nullptr);
    // 0 resting, 1 hovered.
    double hoverLevel() const { return m_level; }
    void setTitle(const QString &title);
    const QString &title() const { return m_title; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void hoverChanged() override;

private:
    QFont labelFont() const;

    QString m_title;
    bool m_primary;
    bool m_fill;
    std::function<void()> m_action;
    std::function<bool()> m_reduceMotion;
    PanelTween m_fade;
    double m_level = 0;
};

// A row of text segments, one of them selected. The segments share the row's width equally,
// except that a label wider than its share keeps its own width and the others share the rest.
class Segmented : public HoverControl {
    Q_OBJECT
public:
    // Between a label and the edges of its segment.
    static constexpr int labelMargin = 6;

    Segmented(QStringList items, bool small, std::function<void(int)> onSelect, QWidget *parent = nullptr);
    void setSelected(int selected);
    void setEnabledAt(int index, bool enabled, const QString &toolTip);
    int selected() const { return m_selected; }
    const QStringList &items() const { return m_items; }
    QRect segmentRect(int index) const;
    // The label's font; selected, the widest.
    QFont labelFont(bool selected) const;
    QSize sizeHint() const override;
    // Every label whole.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    QList<int> segmentWidths(int available) const;
    int labelWidth(int index) const;

    QStringList m_items;
    bool m_small;
    std::function<void(int)> m_onSelect;
    int m_selected = -1;
    QList<bool> m_enabled;
    QStringList m_toolTips;
};

// An on/off switch; the caller flips its own value, which comes back through setOn. A change
// slides the knob over 0.15 s, at once under reduced motion.
class SwitchToggle : public HoverControl {
    Q_OBJECT
public:
    static constexpr double slideSeconds = 0.15;

    SwitchToggle(Motion motion, std::function<void()> toggle, QWidget *parent = nullptr);
    void setOn(bool on);
    bool isOn() const { return m_on; }
    // 0 with the knob at the leading end, 1 at the trailing end.
    double knobPosition() const { return m_position; }

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<bool()> m_reduceMotion;
    std::function<void()> m_toggle;
    PanelTween m_slide;
    bool m_on = false;
    double m_position = 0;
};

// A notice in one colour that wraps and takes the height its lines need, also in a column
// whose rows get no more than their hints.
class HintLabel : public QLabel {
    Q_OBJECT
public:
    HintLabel(const QFont &font, const QColor &colour, QWidget *parent = nullptr);
    void setColour(const QColor &colour);
    void setNotice(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitHeight();
};

// One thumbnail of the strip, with a remove button while the pointer is over it.
class ThumbCell : public HoverControl {
    Q_OBJECT
public:
    static constexpr int side = 58;

    ThumbCell(const QImage &image, std::function<void()> onRemove, QWidget *parent = nullptr);
    QRect removeRect() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void hoverChanged() override;

private:
    QImage m_image;
    std::function<void()> m_onRemove;
    // Where the remove button is while shown: it carries the pointing hand; the cell draws it.
    QWidget *m_removeArea;
};

} // namespace tavrix::imagetools
