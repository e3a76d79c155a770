#pragma once

#include "DAVev/DropShelf/DropShelfStore.h"

#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;
class QLabel;
class QMimeData;

namespace tavrix {

class PointingCursor;

// One entry of the drop shelf: a thumbnail, a title and a subtitle by kind, a check mark
// right after a copy, else a remove button while hovered. A click copies the entry; a drag
// carries it out as a copy, leaving it on the shelf.
class DropShelfItemRow : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> copy;
        std::function<void()> remove;
        // What a drag carries; nothing starts no drag.
        std::function<QMimeData *()> dragData;
    };

    static constexpr int thumbnailSize = 30;

    DropShelfItemRow(const ShelfItem &item, const DropShelfStore::DiskState &state, bool copied, Actions actions,
                     QWidget *parent = nullptr);
    ~DropShelfItemRow() override;

    // A file entry shows its file as it is now: where it lies, or missing.
    void checkPresence();

    static QString title(const ShelfItem &item);
    static QString subtitle(const ShelfItem &item, const DropShelfStore::DiskState &state);
    // The first non-empty line of a text, or the whole text when it has none.
    static QString firstLine(const QString &text);

    const ShelfItem &item() const { return m_item; }
    bool isHovering() const { return m_hovering; }
    QAbstractButton &removeButton() const { return *m_remove; }
    QLabel &checkMark() const { return *m_check; }
    QLabel &thumbnail() const { return *m_thumbnail; }
    // The symbol drawn in place of a thumbnail, if any.
    const QString &glyph() const { return m_glyph; }
    QLabel &subtitleLabel() const { return *m_subtitle; }

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QWidget *makeThumbnail(const DropShelfStore::DiskState &state);
    void setHovering(bool hovering);

    ShelfItem m_item;
    bool m_copied;
    Actions m_actions;
    QLabel *m_thumbnail = nullptr;
    QLabel *m_subtitle = nullptr;
    bool m_present = false;
    QLabel *m_check = nullptr;
    QAbstractButton *m_remove = nullptr;
    QString m_glyph;
    bool m_hovering = false;
    QPoint m_pressedAt;
    bool m_pressed = false;
    std::unique_ptr<PointingCursor> m_cursor;
};

} // namespace tavrix
