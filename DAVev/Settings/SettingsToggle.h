#pragma once

#include <QAbstractButton>

#include <functional>

namespace tavrix {

// A switch card of the settings: symbol, title and description, and the switch at the end.
// The whole card takes the click. It never flips itself: it asks its owner through `onFlip`
// and shows what the owner then sets, so the switch always shows the stored preference.
class SettingsToggle : public QAbstractButton {
    Q_OBJECT
public:
    struct Texts {
        QString title;
        QString subtitle;
        QString symbol;
    };
    // `onFlip` receives the value the user asks for.
    SettingsToggle(Texts texts, double radius, bool on, std::function<void(bool)> onFlip, QWidget *parent = nullptr);

    bool isOn() const { return m_on; }
    void setOn(bool on);
    // Where the switch is drawn, in the card's coordinates.
    QRectF switchRect() const;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QRectF textColumn(double width) const;

    Texts m_texts;
    double m_radius;
    bool m_on;
};

} // namespace tavrix
