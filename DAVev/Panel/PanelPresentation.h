#pragma once

#include <QObject>

#include <optional>

namespace tavrix {

// A panel's visibility model: the controller sets `visible`, the card's pop-in follows it.
// Every write is announced, also when the value did not change.
class PanelPresentation : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool visible() const { return m_visible; }
    // When the change was asked for, on the scheduler's clock, if that was before its
    // announcement; the animation then runs from that moment.
    std::optional<double> askedAt() const { return m_askedAt; }

    void setVisible(bool visible, std::optional<double> askedAt = std::nullopt)
    {
        m_visible = visible;
        m_askedAt = askedAt;
        emit visibleChanged(visible);
    }

signals:
    void visibleChanged(bool visible);

private:
    bool m_visible = false;
    std::optional<double> m_askedAt;
};

} // namespace tavrix
