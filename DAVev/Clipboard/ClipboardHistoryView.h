#pragma once

#include "DAVev/Clipboard/ClipboardHistoryModel.h"
#include "Platform/Runtime/TimerHandle.h"

#include <QWidget>

#include <functional>

class QAbstractButton;
class QStackedWidget;

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

class ClipHistoryList;
class ClipThumbnails;
class PanelEmptyState;

// The clipboard history panel's content: the title, the filter chips, the two-press clear
// button, and the list of records or an empty state. Keys are the panel controller's; this
// view only shows the selection. A row's click goes to `onChoose`.
class ClipboardHistoryView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize contentSize{440, 544};
    static constexpr double confirmDuration = 3;

    ClipboardHistoryView(ClipboardHistoryModel &model, ClipThumbnails &thumbnails, platform::Scheduler &scheduler,
                         std::function<void(const ClipboardItem &)> onChoose, QWidget *parent = nullptr);

    QAbstractButton &chip(ClipCategory category) const;
    QAbstractButton &clearButton() const { return *m_clear; }
    bool isConfirmingClear() const { return m_confirmingClear; }
    ClipHistoryList &list() const { return *m_list; }
    // The empty state shown now, or nothing while the list shows.
    PanelEmptyState *shownEmptyState() const;

private:
    QWidget *makeHeader();
    void refresh();
    void pressClear();
    void setConfirmingClear(bool confirming);

    ClipboardHistoryModel &m_model;
    platform::Scheduler &m_scheduler;
    QList<QAbstractButton *> m_chips;
    QAbstractButton *m_clear = nullptr;
    QStackedWidget *m_content = nullptr;
    ClipHistoryList *m_list = nullptr;
    PanelEmptyState *m_emptyRecords = nullptr;
    PanelEmptyState *m_emptyImages = nullptr;
    bool m_confirmingClear = false;
    platform::TimerHandle m_disarm;
};

} // namespace tavrix
