#pragma once

#include "DAVev/Panel/PanelPopover.h"

#include <functional>

class QAbstractButton;
class QLineEdit;

namespace tavrix::favorites {

// The edit form of one favourite under its row: title and address, Cancel and Save. Save is
// the default button and is disabled while the address is blank. A window of its own, closed
// when its owner goes.
class FavoriteEditPopover : public PanelPopover {
    Q_OBJECT
public:
    FavoriteEditPopover(const QString &title, const QString &url, std::function<void(QString url, QString title)> onSave,
                        QObject &owner);

    QLineEdit &titleField() const { return *m_title; }
    QLineEdit &urlField() const { return *m_url; }
    QAbstractButton &saveButton() const { return *m_save; }
    QAbstractButton &cancelButton() const { return *m_cancel; }
    double saveOpacity() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *makeGroup(const QString &label, QLineEdit *field);
    bool blankAddress() const;
    void save();

    std::function<void(QString, QString)> m_onSave;
    QLineEdit *m_title;
    QLineEdit *m_url;
    QAbstractButton *m_cancel = nullptr;
    QAbstractButton *m_save = nullptr;
};

} // namespace tavrix::favorites
