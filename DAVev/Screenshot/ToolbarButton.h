#pragma once

#include "DAVev/Screenshot/ToolbarControl.h"

#include <QPointer>

namespace tavrix {

// An icon button of the capture toolbar: its symbol in the toolbar look, and while hovered a
// label 28 points below it that the pointer passes through.
class ToolbarButton : public ToolbarControl {
    Q_OBJECT
public:
    ToolbarButton(QString systemImage, QString label, std::function<void()> action, platform::Scheduler &scheduler,
                  QWidget *parent = nullptr);
    ~ToolbarButton() override;

    const QString &systemImage() const { return m_systemImage; }
    const QString &label() const { return m_label; }
    // The label while it shows, when hovered; null otherwise.
    QWidget *hoverLabel() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    // The label of the button, centred in the frame.
    virtual void paintLabel(QPainter &painter, const QRectF &frame);

private:
    void followHover();

    QString m_systemImage;
    QString m_label;
    QPointer<QWidget> m_hoverLabel;
};

} // namespace tavrix
