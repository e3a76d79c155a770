#pragma once

#include <QAbstractButton>

#include <functional>
#include <memory>
#include <optional>

namespace tavrix {

class PointingCursor;

// The full-width call to action of the authenticator's sheets: optional symbol and title in
// white on an accent capsule, drawn at 60 % while disabled.
class AuthPrimaryButton : public QAbstractButton {
    Q_OBJECT
public:
    AuthPrimaryButton(const QString &title, std::optional<QString> icon, std::function<void()> action, QWidget *parent = nullptr);
    ~AuthPrimaryButton() override;

    const std::optional<QString> &icon() const { return m_icon; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {60, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    std::optional<QString> m_icon;
    std::unique_ptr<PointingCursor> m_cursor;
};

} // namespace tavrix
