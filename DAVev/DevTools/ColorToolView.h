#pragma once

#include "DAVev/DevTools/Engine/DevRGBA.h"
#include "DAVev/DevTools/ToolServices.h"

#include <QAbstractButton>
#include <QWidget>

#include <optional>

namespace tavrix {

class ToolField;

namespace devtools {
class CopyFlash;
class IconButton;
class WarningRow;
} // namespace devtools

// The colour tab: a colour typed in any notation or picked off the screen, shown on a swatch
// card with its hex code and listed as RGB, HSL and HSB; the card and each row copy.
class ColorToolView : public QWidget {
    Q_OBJECT
public:
    static QColor accent();

    explicit ColorToolView(DevToolsServices services, QWidget *parent = nullptr);

    ToolField &input() const { return *m_input; }
    devtools::IconButton &pickButton() const { return *m_pick; }
    QAbstractButton &card() const { return *m_card; }
    // The three rows, RGB, HSL and HSB.
    QAbstractButton &row(int index) const { return *m_rows.at(index); }
    std::optional<DevRGBA> colour() const { return m_colour; }
    bool isCopied(const QString &value) const;
    std::optional<QString> invalidLine() const;
    std::optional<QString> pickFailedLine() const;

private:
    void refresh();
    void copy(const QString &value);
    void pick();

    DevToolsServices m_services;
    std::optional<DevRGBA> m_colour;
    ToolField *m_input;
    devtools::IconButton *m_pick;
    QAbstractButton *m_card;
    QList<QAbstractButton *> m_rows;
    QWidget *m_rowBox;
    devtools::WarningRow *m_invalid;
    devtools::WarningRow *m_pickFailed;
    devtools::CopyFlash *m_copied;
};

} // namespace tavrix
