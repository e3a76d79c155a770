#pragma once

#include <QWidget>

namespace tavrix {

// The toast's face: a symbol and one line of text, white, on a dark capsule with a faint
// edge. Never wraps or truncates: it is as wide as its text.
class ToastView : public QWidget {
    Q_OBJECT
public:
    ToastView(QString text, QString systemImage, QWidget *parent = nullptr);

    const QString &text() const { return m_text; }
    const QString &systemImage() const { return m_systemImage; }
    QSize sizeHint() const override;

    // The dark layer was made for a blurred backdrop, which X11 lacks: over a white window its
    // designed 0.45 leaves the white text at 3.4:1. The least opacity, in hundredths, at which
    // the text keeps 4.5:1 over white; where the windows behind show through (`seeThrough`),
    // raised until their black text on white shows through no more than a panel's glass lets it.
    static double layerOpacity(bool seeThrough);
    // The windows behind show through: a compositing manager draws the toast's window translucent.
    bool seesThrough() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_text;
    QString m_systemImage;
};

} // namespace tavrix
