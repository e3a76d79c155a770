#pragma once

#include <QString>

#include <functional>

class QLabel;

namespace tavrix {

class PanelPlainButton;

// The recording bars' plain buttons: a text or a symbol on a faint rounded plate.
namespace RecordBarButtons {

constexpr double symbolSize = 14;

PanelPlainButton *plain(const QString &title, std::function<void()> action, QWidget *parent);
// The symbol is drawn by the returned button's label, which `showSymbol` changes.
PanelPlainButton *symbol(const QString &symbol, std::function<void()> action, QWidget *parent);
void showSymbol(PanelPlainButton &button, const QString &symbol);

} // namespace RecordBarButtons

} // namespace tavrix
