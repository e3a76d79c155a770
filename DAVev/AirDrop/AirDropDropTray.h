#pragma once

#include <QList>
#include <QUrl>
#include <QWidget>

class QMimeData;

#include <functional>

namespace tavrix {

// The panel's drop target: takes drags that carry file URLs and lights up while one hovers.
class AirDropDropTray : public QWidget {
    Q_OBJECT
public:
    static constexpr int height = 190;

    struct Callbacks {
        // The files of a drop, in the drag's order; empty when none of them is a file.
        std::function<void(const QList<QUrl> &)> onDrop;
        // A file drag came over the tray.
        std::function<void()> onRaise;
    };

    explicit AirDropDropTray(Callbacks callbacks, QWidget *parent = nullptr);

    bool isTargeted() const { return m_targeted; }
    // The file URLs a drag carries.
    static QList<QUrl> filesOf(const QMimeData &data);

protected:
    void paintEvent(QPaintEvent *) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void setTargeted(bool targeted);

    Callbacks m_callbacks;
    bool m_targeted = false;
};

} // namespace tavrix
