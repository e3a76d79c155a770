#pragma once

#include "DAVev/DropShelf/DropShelfStore.h"
#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/Runtime/TimerHandle.h"

#include <QWidget>

#include <optional>

class QMimeData;
class QStackedWidget;
class QVBoxLayout;

namespace tavrix {

class DropShelfItemRow;
class PanelFooterButton;
class PanelScrollColumn;

// The drop shelf panel's content: the header with the count, the entries (or an empty state)
// under a dashed outline while something is dragged over them, and the Stash and Clear
// buttons. Drops and stashes add to the store; a click on an entry puts it on the clipboard.
class DropShelfPanelView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize contentSize{340, 460};
    static constexpr double flashDuration = 1.1;
    // A failure said on the Stash button stays long enough to be read.
    static constexpr double failureDuration = 4.0;
    // How often a shown shelf looks again at its files, which may be deleted or come back.
    static constexpr double presenceInterval = 1.0;

    DropShelfPanelView(DropShelfStore &store, platform::Pasteboard &pasteboard, platform::Scheduler &scheduler, QWidget *parent = nullptr);
    ~DropShelfPanelView() override;

    // What a copy of the entry offers; nothing when its content cannot be had.
    static std::optional<platform::Pasteboard::Offer> offerFor(const ShelfItem &item, const DropShelfStore &store);
    // What a drag of the entry carries; nothing when its content cannot be had.
    static QMimeData *dragDataFor(const ShelfItem &item, const DropShelfStore &store);
    // Adds what a drop brings; false when it brings nothing the shelf takes.
    bool handleDrop(const QMimeData &data);
    void copy(const ShelfItem &item);
    // Reads the clipboard and adds what it holds; says so when its owner does not answer.
    void stashClipboard();
    // While watching, the file entries look again every `presenceInterval` at whether their
    // file is there.
    void watchFiles(bool watching);

    QList<DropShelfItemRow *> rows() const { return m_rows; }
    PanelFooterButton &stashButton() const { return *m_stash; }
    PanelFooterButton &clearButton() const { return *m_clear; }
    QWidget &header() const { return *m_header; }
    bool isShowingEmptyState() const;
    bool isDropTargeted() const { return m_dropTargeted; }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QWidget *makeContent();
    QWidget *makeFooter();
    void refresh();
    void showRows();
    void setDropTargeted(bool targeted);
    // Says `title` on the Stash button for `duration` seconds.
    void flashStash(const QString &title, double duration);

    DropShelfStore &m_store;
    platform::Pasteboard &m_pasteboard;
    platform::Scheduler &m_scheduler;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_header = nullptr;
    QStackedWidget *m_content = nullptr;
    QWidget *m_outline = nullptr;
    PanelScrollColumn *m_list = nullptr;
    QList<DropShelfItemRow *> m_rows;
    QList<DropShelfStore::DiskState> m_states;
    PanelFooterButton *m_stash = nullptr;
    PanelFooterButton *m_clear = nullptr;
    std::optional<QUuid> m_copiedID;
    bool m_dropTargeted = false;
    quint64 m_inspection = 0;
    platform::TimerHandle m_presenceTicker;
};

} // namespace tavrix
