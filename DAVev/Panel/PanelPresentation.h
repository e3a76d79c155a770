#pragma once

#include <QObject>

namespace tavrix {

// A panel's visibility model: the controller sets `visible`, the card's pop-in follows it.
// Every write is announced, also when the value did not change.
class PanelPresentation : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool visible() const { return m_visible; }
    void setVisible(bool visible)
    {
        m_visible = visible;
        emit visibleChanged(visible);
    }

signals:
    void visibleChanged(bool visible);

private:
    bool m_visible = false;
};

} // namespace tavrix
