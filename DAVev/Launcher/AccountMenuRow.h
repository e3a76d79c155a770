#pragma once

#include <QAbstractButton>

#include <functional>

namespace tavrix {

// A row of the launcher's account menu: symbol and title, red when the row destroys something
// (quitting), on a rounded highlight only while the pointer is over it.
class AccountMenuRow : public QAbstractButton {
    Q_OBJECT
public:
    AccountMenuRow(const QString &title, const QString &icon, bool destructive, std::function<void()> action, QWidget *parent = nullptr);

    bool isDestructive() const { return m_destructive; }
    bool isHovering() const { return m_hovering; }
    // The colour of symbol and title.
    QColor ink() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    bool event(QEvent *event) override;

private:
    QString m_icon;
    bool m_destructive;
    bool m_hovering = false;
};

} // namespace tavrix
