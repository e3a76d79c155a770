#pragma once

#include <QAbstractButton>

#include <functional>

namespace tavrix {

// A choice of a settings list: its title, and a check mark on an accent fill when chosen.
class PickRow : public QAbstractButton {
    Q_OBJECT
public:
    PickRow(const QString &title, bool selected, std::function<void()> action, QWidget *parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool m_selected;
};

} // namespace tavrix
