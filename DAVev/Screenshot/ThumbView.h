#pragma once

#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace tavrix {

// The picture of the capture thumbnail: a click re-opens, the context menu offers re-edit and
// a second, caller-chosen item. Draws the picture with rounded corners, an optional caption
// strip and a light border.
class ThumbView : public QWidget {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 8;
    static constexpr double stripHeight = 24;

    // `picture` is already sized to the view.
    ThumbView(const QImage &picture, std::optional<QString> hint, const QSize &size);

    std::function<void()> onClick = [] {};
    std::function<void()> onDelete = [] {};
    QString deleteTitle;
    // True when the context menu opens, false once it has closed.
    std::function<void(bool)> onMenuTracking = [](bool) {};

    QMenu *menu() const { return m_menu; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void popUpMenu(const QPoint &at);

    QImage m_picture;
    std::optional<QString> m_hint;
    QPointer<QMenu> m_menu;
};

} // namespace tavrix
