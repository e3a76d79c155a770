#pragma once

#include "DAVev/Clipboard/ClipboardItem.h"

#include <QListView>

#include <functional>
#include <memory>
#include <optional>

class QMenu;

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

class ClipboardHistoryModel;
class ClipThumbnails;
class PointingCursor;

// The history's rows: a pinned section and a recent one, with titles only when there are
// pinned records. Only the rows in view are drawn; a click chooses its row, the secondary
// click offers pinning and deleting, and a selection moved by the keyboard is centred.
class ClipHistoryList : public QListView {
    Q_OBJECT
public:
    static constexpr int inset = 8;
    static constexpr int rowSpacing = 4;

    // One line of the list: a section title or a record.
    struct Line {
        std::optional<QString> title;
        ClipboardItem item;
    };

    ClipHistoryList(ClipboardHistoryModel &model, ClipThumbnails &thumbnails, platform::Scheduler &scheduler,
                    std::function<void(const ClipboardItem &)> onChoose, QWidget *parent = nullptr);
    ~ClipHistoryList() override;

    // Rebuilds the lines from the model.
    void reload();
    const QList<Line> &lines() const { return m_lines; }
    // The line showing the record, or -1.
    int lineOf(const QUuid &id) const;
    std::unique_ptr<QMenu> menuFor(const ClipboardItem &item);

private:
    class Rows;
    class Delegate;

    void selectionMoved(const std::optional<QUuid> &id);
    void showMenu(const QPoint &at);

    ClipboardHistoryModel &m_model;
    ClipThumbnails &m_thumbnails;
    platform::Scheduler &m_scheduler;
    std::function<void(const ClipboardItem &)> m_onChoose;
    QList<Line> m_lines;
    Rows *m_rows;
    std::unique_ptr<PointingCursor> m_cursor;
};

} // namespace tavrix
