#pragma once

#include <QAbstractButton>
#include <QColor>

#include <functional>
#include <optional>

namespace tavrix::favorites {

// One row of the favourites' popover menus: a symbol or a coloured letter chip, a title on one
// line, a tint under the pointer; the whole row takes the click. It does not close its menu.
class PopoverMenuRow : public QAbstractButton {
    Q_OBJECT
public:
    struct Chip {
        QString letter;
        QColor colour;
    };

    PopoverMenuRow(const QString &title, QString icon, std::function<void()> action, bool destructive = false,
                   std::optional<Chip> chip = std::nullopt, QWidget *parent = nullptr);

    bool isHovering() const { return m_hovering; }
    bool isDestructive() const { return m_destructive; }
    bool showsChip() const { return m_chip.has_value(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

    // The row's ink: red when destructive.
    QColor ink() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_icon;
    bool m_destructive;
    std::optional<Chip> m_chip;
    bool m_hovering = false;
};

} // namespace tavrix::favorites
