#pragma once

#include "DAVev/Panel/PanelTween.h"

#include <QImage>
#include <QWidget>

#include <optional>

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

// The sign-in form's error line: a red symbol and the message beside it, wrapped. It fades in
// when a message arrives and out when it goes, painted as one widget so that a frame of the
// fade costs one repaint. It jumps under reduce motion and while its page is not on screen.
class AccountErrorRow : public QWidget {
    Q_OBJECT
public:
    AccountErrorRow(bool reduceMotion, platform::Scheduler &scheduler, QWidget *parent = nullptr);

    // Absent hides the row; the last message stays drawn while it fades out.
    void setMessage(const std::optional<QString> &message);
    const QString &text() const { return m_text; }
    double opacity() const { return m_opacity; }
    bool isFading() const { return m_fade.isAnimating(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *) override;

private:
    int textLeft() const;
    QRect textBounds(int width) const;

    bool m_reduceMotion;
    PanelTween m_fade;
    QImage m_symbol;
    QString m_text;
    bool m_shown = false;
    double m_opacity = 0;
};

} // namespace tavrix
