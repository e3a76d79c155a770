#pragma once

#include "DAVev/Screenshot/ColorInfo.h"

#include <QRegion>
#include <QWidget>

#include <functional>
#include <optional>

namespace tavrix {

// The picker's result display: the swatch with the hex form, the rgb and hsb rows and a
// confirmation of what the clipboard holds. The header and each row copy their value when
// clicked: the view remembers it as copied and hands it to `onCopy`.
class ColorHUD : public QWidget {
    Q_OBJECT
public:
    static constexpr double width = 268;
    // The dark layer behind the content where a blurred backdrop would be.
    static constexpr double designedFill = 0.5;
    // What the dark layer is drawn at: the designed value, or more where the panel ink would
    // not read over a white window behind a translucent HUD.
    static double fillOpacity();

    ColorHUD(ColorInfo info, std::function<void(const QString &)> onCopy, QColor accent, QWidget *parent = nullptr);

    const ColorInfo &info() const { return m_info; }
    const std::optional<QString> &copied() const { return m_copied; }
    // The confirmation line as shown.
    QString confirmation() const;

    // The parts that copy, in the order header, rgb row, hsb row.
    QRectF headerRect() const;
    QRectF rowRect(int index) const;

    QSize sizeHint() const override;
    // The rounded card as a region: without a compositor, or under a window manager whose
    // frame has an opaque ground, the translucent corners would show black, so the window is
    // cut to it.
    QRegion outline() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct Target {
        QRectF area;
        QString value;
    };
    QList<Target> targets() const;
    double rowHeight() const;
    double confirmationTop() const;
    void paintHeader(QPainter &painter) const;
    void paintRow(QPainter &painter, const QRectF &area, const QString &label, const QString &value) const;
    void paintConfirmation(QPainter &painter) const;

    ColorInfo m_info;
    std::function<void(const QString &)> m_onCopy;
    QColor m_accent;
    std::optional<QString> m_copied;
};

} // namespace tavrix
