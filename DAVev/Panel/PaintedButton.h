#pragma once

#include <QAbstractButton>

#include <functional>
#include <memory>

namespace tavrix {

class PointingCursor;

// A plain button whose whole rectangle is the hit area, drawn by its owner, with the
// pointing hand while hovered.
class PaintedButton : public QAbstractButton {
    Q_OBJECT
public:
    using Paint = std::function<void(QPainter &painter, const QRectF &area, const QString &text)>;

    PaintedButton(QSize size, Paint paint, std::function<void()> action, QWidget *parent = nullptr);
    ~PaintedButton() override;

    // A label text: the button's width follows it.
    void setLabel(const QString &text, double width);

    QSize sizeHint() const override { return m_size; }
    QSize minimumSizeHint() const override { return m_size; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QSize m_size;
    Paint m_paint;
    std::unique_ptr<PointingCursor> m_cursor;
};

} // namespace tavrix
