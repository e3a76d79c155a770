#pragma once

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QWidget>

namespace tavrix {

// A short text on a tinted capsule with a hairline border (counts, states).
class PanelBadge : public QWidget {
    Q_OBJECT
public:
    PanelBadge(QString text, QColor tint, QWidget *parent = nullptr);

    const QString &text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    struct Style {
        QFont font;
        QColor textColour;
        QColor fill;
        QColor border;
        QMargins padding;
    };
    PanelBadge(QString text, Style style, QWidget *parent);
    void paintEvent(QPaintEvent *) override;

private:
    QString m_text;
    Style m_style;
};

} // namespace tavrix
