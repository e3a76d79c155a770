#pragma once

#include "DAVev/Settings/SettingsView.h"

#include <functional>

class QVBoxLayout;
class QWidget;

namespace tavrix {

// The settings pages that only change preferences: appearance, notch, size, language,
// shortcuts, calendar, weather and privacy. Each control writes into the object that owns the
// preference and follows its published value, so a change made elsewhere shows at once.
class SettingsPages {
public:
    // The page title at 16 semibold over its subtitle at 12 in the secondary ink.
    static QWidget *heading(const QString &title, const QString &subtitle);

    // The page of `section`; `confirmClear` asks before the clipboard history is cleared.
    static QWidget *build(SettingsSection section, const SettingsView::Inputs &inputs, const std::function<void()> &confirmClear);

private:
    static void appearance(QVBoxLayout &page, const SettingsView::Inputs &inputs);
    static void notch(QVBoxLayout &page, const SettingsView::Inputs &inputs);
    static void size(QVBoxLayout &page, const SettingsView::Inputs &inputs);
    static void language(QVBoxLayout &page, const SettingsView::Inputs &inputs);
    static void shortcuts(QVBoxLayout &page, const SettingsView::Inputs &inputs);
    static void calendar(QVBoxLayout &page, const SettingsView::Inputs &inputs);
    static void weather(QVBoxLayout &page, const SettingsView::Inputs &inputs);
    static void privacy(QVBoxLayout &page, const SettingsView::Inputs &inputs, const std::function<void()> &confirmClear);
};

} // namespace tavrix
