#pragma once

#include <QColor>
#include <QString>

#include <functional>

class QVBoxLayout;
class QWidget;

namespace tavrix {

class PaintedButton;
class PanelLabel;

// The looks shared by the sections of the authenticator's settings.
class AuthSettingsLook {
public:
    // A section's upper-case title in the tertiary ink.
    static PanelLabel *sectionTitle(const QString &key);
    // A column of `spacing` 8 whose first row is `title`; `stack` receives its layout.
    static QWidget *section(QWidget *title, QVBoxLayout *&stack);
    // A full-width button drawn as a row: the label centred (or leading with `leading`) on the
    // surface under a hairline, radius 10.
    static PaintedButton *rowButton(const QString &title, const QString &symbol, const QColor &ink, bool leading,
                                    std::function<void()> action);
    // A full-width button filled with the accent, radius 7, white semibold title; disabled at 50 %.
    static PaintedButton *accentButton(const QString &title, double fontSize, std::function<void()> action);
};

} // namespace tavrix
