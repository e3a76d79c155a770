#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLineEdit;
class QPushButton;

namespace tavrix {

namespace platform {
class Scheduler;
}

class BookmarkCaptureModel;
class FavoritesStore;
class PaintedButton;

namespace favorites {
class PopoverMenu;
}

// The capture form below its header: address, title, the group row (a group chosen from a
// menu, or a new one typed in place) and Cancel and Save. It edits the model; saving and
// closing are the controller's. Main thread only.
class BookmarkCaptureForm : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> onSave;
        std::function<void()> onClose;
    };

    BookmarkCaptureForm(BookmarkCaptureModel &model, FavoritesStore &store, platform::Scheduler &scheduler, Callbacks callbacks,
                        QWidget *parent = nullptr);

    QLineEdit &urlField() const { return *m_url; }
    QLineEdit &titleField() const { return *m_title; }
    QLineEdit &newGroupField() const { return *m_newGroup; }
    QAbstractButton &groupButton() const;
    QPushButton &confirmGroupButton() const { return *m_confirmGroup; }
    QPushButton &cancelGroupButton() const { return *m_cancelGroup; }
    QAbstractButton &saveButton() const;
    QAbstractButton &cancelButton() const;
    favorites::PopoverMenu *groupMenu() const { return m_groupMenu; }
    // The text the group button shows.
    QString groupTitle() const;
    double saveOpacity() const;

    // The address field takes the keys one turn later.
    void focusAddressLater() { focusLater(m_url); }
    void openGroupMenu();
    void confirmNewGroup();
    void closePopovers();

private:
    QWidget *makeField(const QString &label, QLineEdit *field, const QString &symbol);
    QWidget *makeGroupRow();
    QWidget *makeFooter();
    void submit();
    void closeNewGroup();
    void focusLater(QLineEdit *field);
    void refresh();

    BookmarkCaptureModel &m_model;
    FavoritesStore &m_store;
    platform::Scheduler &m_scheduler;
    Callbacks m_callbacks;
    QLineEdit *m_url;
    QLineEdit *m_title;
    QLineEdit *m_newGroup;
    PaintedButton *m_groupButton = nullptr;
    QPushButton *m_confirmGroup = nullptr;
    QPushButton *m_cancelGroup = nullptr;
    QWidget *m_picker = nullptr;
    QWidget *m_entry = nullptr;
    PaintedButton *m_save = nullptr;
    PaintedButton *m_cancel = nullptr;
    QPointer<favorites::PopoverMenu> m_groupMenu;
};

} // namespace tavrix
