#pragma once

#include <QAbstractButton>

#include <functional>

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {
class HoverFade;
}

namespace tavrix::devtools {

// The toolbox's rounded text button: primary (accent) or plain, a plain one optionally dim.
// The whole pill, padding included, takes the click.
class Pill : public QAbstractButton {
    Q_OBJECT
public:
    static QColor accentText();

    Pill(const QString &title, bool primary, bool dim, std::function<void()> action, platform::Scheduler &scheduler,
         QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setPrimary(bool primary);
    bool isPrimary() const { return m_primary; }
    bool isHovering() const;
    // Drawn at this opacity: a graphics effect does not draw inside a panel's card.
    void setOpacity(double opacity);
    double opacity() const { return m_opacity; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QFont labelFont() const;

    bool m_primary;
    bool m_dim;
    double m_opacity = 1;
    HoverFade *m_hover;
};

} // namespace tavrix::devtools
