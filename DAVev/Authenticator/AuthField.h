#pragma once

#include <QLineEdit>

namespace tavrix {

// The single-line field of the authenticator's sheets: white text at 12.5 points on white at
// 8 %, no frame or focus ring of its own. Return submits nothing.
class AuthField : public QLineEdit {
    Q_OBJECT
public:
    static constexpr double horizontalPadding = 10;
    static constexpr double verticalPadding = 8;
    static constexpr double radius = 8;

    AuthField(const QString &placeholder, bool mono, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    // Whether a name typed into a field holds nothing but spaces and tabs (a line break counts).
    static bool blankOfSpacesAndTabs(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tavrix
