#pragma once

#include <QAbstractButton>
#include <QColor>

#include <functional>
#include <optional>

namespace tavrix {

// A button whose face is any content: the whole rectangle takes the click, the content never
// does, and the pointing hand shows over it. An optional rounded fill lies behind the content.
class PanelPlainButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Fill {
        QColor colour;
        double radius = 8;
        // Drawn inside the shape, 1 wide; none while transparent.
        QColor border = Qt::transparent;
    };

    PanelPlainButton(QWidget *content, std::function<void()> action, std::optional<Fill> fill = std::nullopt,
                     QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    void setFill(std::optional<Fill> fill);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QWidget *m_content;
    std::optional<Fill> m_fill;
};

} // namespace tavrix
