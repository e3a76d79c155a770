#pragma once

#include "DAVev/GoToFolder/GoToFolder.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;

namespace tavrix {

class GoToFolderRow;
class GoToFolderService;
class PanelScrollColumn;

// The go-to-folder panel's content: the path field, the not-found hint, and the completions
// of what is typed (the recent paths while it is blank). The panel's keys come through
// `moveSelection`, `autocomplete` and `submit`; opening anything runs `onOpen`.
class GoToFolderPanelView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize contentSize{460, 340};

    GoToFolderPanelView(GoToFolderService &service, std::function<void()> onOpen, QWidget *parent = nullptr);

    // Focuses the field and lists again, as each show does.
    void appear();
    // Down (+1) and Up (-1): from no choice (-1) to the first row, stopping at the last.
    void moveSelection(int delta);
    // Tab: the chosen row, else the first, goes into the field ("/" after a folder).
    void autocomplete();
    // Return: opens the chosen row, else the typed path; a path not there shows the hint.
    void submit();

    QLineEdit &field() const { return *m_field; }
    const QList<GoToFolderEntry> &entries() const { return m_entries; }
    int selected() const { return m_selected; }
    bool isInvalid() const { return m_invalid; }
    bool isShowingRecents() const { return m_showingRecents; }
    QLabel &notFoundHint() const { return *m_notFound; }
    QLabel &recentsTitle() const { return *m_recentsTitle; }
    QList<GoToFolderRow *> rows() const { return m_rows; }

private:
    QWidget *makeFieldRow();
    QWidget *makeList();
    void refresh();
    void showEntries(const QList<GoToFolderEntry> &entries, bool recents);
    void setSelected(int index);
    void setInvalid(bool invalid);
    void openRow(int index);

    GoToFolderService &m_service;
    std::function<void()> m_onOpen;
    QLineEdit *m_field = nullptr;
    QLabel *m_notFound = nullptr;
    QLabel *m_recentsTitle = nullptr;
    PanelScrollColumn *m_list = nullptr;
    QList<GoToFolderRow *> m_rows;
    QList<GoToFolderEntry> m_entries;
    int m_selected = -1;
    bool m_invalid = false;
    bool m_showingRecents = false;
};

} // namespace tavrix
