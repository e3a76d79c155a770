#pragma once

#include <QPushButton>

namespace tavrix {

// A push button of the settings pages, drawn in the panels' ink rather than by the widget
// style: a quiet rounded card with a hairline, the accent for a page's primary action, red
// text for one that destroys something. Disabled, it is drawn at 40 %.
class SettingsButton : public QPushButton {
    Q_OBJECT
public:
    enum class Role { standard, prominent, destructive };

    SettingsButton(const QString &text, Role role, QWidget *parent = nullptr);
    // With the symbol before the title.
    SettingsButton(const QString &symbol, const QString &text, Role role, QWidget *parent = nullptr);

    Role role() const { return m_role; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    bool event(QEvent *event) override;

private:
    QColor ink() const;

    Role m_role;
    QString m_symbol;
    bool m_hovering = false;
};

} // namespace tavrix
