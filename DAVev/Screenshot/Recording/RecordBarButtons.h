#pragma once

#include <QColor>
#include <QString>

#include <functional>

class QLabel;
class QWidget;

namespace tavrix {

class PanelPlainButton;

// The recording bars' buttons: a text or a symbol on a faint rounded plate, or a text on a
// filled one.
namespace RecordBarButtons {

constexpr double symbolSize = 14;

PanelPlainButton *plain(const QString &title, std::function<void()> action, QWidget *parent);
// The prominent button: white text on a plate filled with `fill`.
PanelPlainButton *prominent(const QString &title, const QColor &fill, std::function<void()> action, QWidget *parent);
// The symbol is drawn by the returned button's label, which `showSymbol` changes.
PanelPlainButton *symbol(const QString &symbol, std::function<void()> action, QWidget *parent);
void showSymbol(PanelPlainButton &button, const QString &symbol);

} // namespace RecordBarButtons

} // namespace tavrix
