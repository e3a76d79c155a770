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

// A 30 point rounded square showing one symbol, explained by its tooltip.
class IconButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int side = 30;

    IconButton(const QString &symbol, const QString &help, std::function<void()> action, platform::Scheduler &scheduler,
               QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    bool isHovering() const;
    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_symbol;
    HoverFade *m_hover;
};

} // namespace tavrix::devtools
