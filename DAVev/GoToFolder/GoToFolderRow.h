#pragma once

#include "DAVev/GoToFolder/GoToFolder.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;

namespace tavrix {

class PointingCursor;

// One completion or recent path: the file manager's icon, the name over the path (the home
// folder shown as "~"), and a chevron for folders. Highlighted while chosen; a click opens it.
class GoToFolderRow : public QWidget {
    Q_OBJECT
public:
    GoToFolderRow(const GoToFolderEntry &entry, std::function<void()> onClick, QWidget *parent = nullptr);
    ~GoToFolderRow() override;

    const GoToFolderEntry &entry() const { return m_entry; }
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return m_highlighted; }
    QString shownPath() const;

    // The home folder at the front of a path becomes "~".
    static QString abbreviated(const QString &path);

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    GoToFolderEntry m_entry;
    std::function<void()> m_onClick;
    QLabel *m_path = nullptr;
    bool m_highlighted = false;
    std::unique_ptr<PointingCursor> m_cursor;
};

} // namespace tavrix
