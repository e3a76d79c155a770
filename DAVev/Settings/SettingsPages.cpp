#include "DAVev/Settings/SettingsPages.h"

#include "DAVev/Calendar/CalendarSettings.h"
#include "DAVev/Clipboard/ClipboardController.h"
#include "DAVev/Core/AppLanguage.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Core/LocalizationManager.h"
#include "DAVev/Core/Log.h"
#include "DAVev/Help/NotchPrefs.h"
#include "DAVev/Hotkey/HotkeyPreferences.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolIcon.h"
#include "DAVev/Panel/ThemeStore.h"
#include "DAVev/Settings/PickRow.h"
#include "DAVev/Settings/SettingsButton.h"
#include "DAVev/Settings/SettingsCard.h"
#include "DAVev/Settings/SettingsToggle.h"
#include "DAVev/Settings/ThemeRow.h"
#include "DAVev/Weather/WeatherSettings.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace tavrix {

namespace {

QString pageText(const char *key)
{
    return L10n::string(QString::fromLatin1(key));
}

QString settingsKey(SettingsSection section, const char *part)
{
    return QStringLiteral("settings.") + settings_section::rawValue(section) + QLatin1Char('.') + QString::fromLatin1(part);
}

QVBoxLayout *stack(QVBoxLayout &page, int spacing)
{
    auto *rows = new QVBoxLayout;
    rows->setSpacing(spacing);
    page.addLayout(rows);
    return rows;
}

// One row per case, the chosen one marked; the marks follow `changed` of `owner`.
template <typename Case, typename Owner, typename Signal>
void pickList(QVBoxLayout &page, const std::vector<Case> &cases, const std::function<QString(Case)> &title,
              const std::function<Case()> &current, const std::function<void(Case)> &choose, Owner *owner, Signal changed)
{
    QVBoxLayout *rows = stack(page, 6);
    std::vector<std::pair<Case, PickRow *>> made;
    for (const Case option : cases) {
        auto *row = new PickRow(title(option), option == current(), [choose, option] { choose(option); });
        rows->addWidget(row);
        made.emplace_back(option, row);
    }
    QObject::connect(owner, changed, made.front().second, [made, current] {
        for (const auto &[option, row] : made)
            row->setSelected(option == current());
    });
}

// "%lld%" of the scale, rounded half away from zero.
QString percent(double scale)
{
    return QString::number(std::llround(scale * 100)) + QLatin1Char('%');
}

} // namespace

QWidget *SettingsPages::heading(const QString &title, const QString &subtitle)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    column->addWidget(new PanelLabel(title, PanelText::font(16, QFont::DemiBold), PanelInk::primary()));
    auto *sub = new PanelLabel(subtitle, PanelText::font(12, QFont::Normal), PanelInk::secondary());
    sub->setWordWrap(true);
    column->addWidget(sub);
    return box;
}

QWidget *SettingsPages::build(SettingsSection section, const SettingsView::Inputs &inputs, const std::function<void()> &confirmClear)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("settings.page.") + settings_section::rawValue(section));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(heading(L10n::string(settingsKey(section, "title")), L10n::string(settingsKey(section, "subtitle"))));
    switch (section) {
    case SettingsSection::appearance:
        appearance(*column, inputs);
        break;
    case SettingsSection::notch:
        notch(*column, inputs);
        break;
    case SettingsSection::size:
        size(*column, inputs);
        break;
    case SettingsSection::language:
        language(*column, inputs);
        break;
    case SettingsSection::shortcuts:
        shortcuts(*column, inputs);
        break;
    case SettingsSection::calendar:
        calendar(*column, inputs);
        break;
    case SettingsSection::weather:
        weather(*column, inputs);
        break;
    case SettingsSection::privacy:
        privacy(*column, inputs, confirmClear);
        break;
    case SettingsSection::account:
    case SettingsSection::diagnostics:
    case SettingsSection::help:
        break;
    }
    column->addStretch();
    return page;
}

void SettingsPages::appearance(QVBoxLayout &page, const SettingsView::Inputs &inputs)
{
    ThemeStore &store = inputs.themeStore;
    QVBoxLayout *rows = stack(page, 8);
    QList<ThemeRow *> made;
    for (const PanelTheme theme : panel_theme::allCases()) {
        auto *row = new ThemeRow(theme, theme == store.theme(), [&store, theme] { store.setTheme(theme); });
        rows->addWidget(row);
        made << row;
    }
    QObject::connect(&store, &ThemeStore::themeChanged, made.front(), [made](PanelTheme theme) {
        for (ThemeRow *row : made)
            row->setSelected(row->theme() == theme);
    });
}

void SettingsPages::notch(QVBoxLayout &page, const SettingsView::Inputs &inputs)
{
    NotchPrefs &prefs = inputs.notchPrefs;
    auto *card = new SettingsToggle({pageText("settings.notch.row"), pageText("settings.notch.desc"), QStringLiteral("sparkles")}, 12, prefs.enabled(),
                                    [toggle = inputs.onToggleNotch](bool) {
                                        if (toggle)
                                            toggle();
                                    });
    card->setObjectName(QStringLiteral("settings.notch.toggle"));
    QObject::connect(&prefs, &NotchPrefs::enabledChanged, card, &SettingsToggle::setOn);
    page.addWidget(card);
}

void SettingsPages::size(QVBoxLayout &page, const SettingsView::Inputs &inputs)
{
    ThemeStore &store = inputs.themeStore;
    auto *card = new SettingsCard(12, 10);
    auto *top = new QHBoxLayout;
    top->addWidget(new PanelLabel(pageText("settings.size.scale"), PanelText::font(13, QFont::Normal), PanelInk::secondary()));
    top->addStretch();
    auto *value = new PanelLabel(percent(store.chosenScale()), PanelText::font(13, QFont::Medium), PanelInk::primary());
    value->setObjectName(QStringLiteral("settings.size.value"));
    top->addWidget(value);
    card->content()->addLayout(top);

    // Thousandths keep the drag continuous to the eye.
    auto *slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(QStringLiteral("settings.size.slider"));
    slider->setRange(int(ThemeStore::minScale * 1000), int(ThemeStore::maxScale * 1000));
    slider->setValue(int(std::lround(store.chosenScale() * 1000)));
    QObject::connect(slider, &QSlider::sliderPressed, &store, [&store] { store.setAdjustingScale(true); });
    QObject::connect(slider, &QSlider::sliderReleased, &store, [&store] { store.setAdjustingScale(false); });
    QObject::connect(slider, &QSlider::valueChanged, &store, [&store](int thousandths) { store.setPanelScale(thousandths / 1000.0); });
    // The choice, not the scale a panel that would not fit its screen is drawn at.
    QObject::connect(&store, &ThemeStore::panelScaleChanged, slider, [slider, value, &store] {
        value->setText(percent(store.chosenScale()));
        const QSignalBlocker quiet(slider);
        slider->setValue(int(std::lround(store.chosenScale() * 1000)));
    });
    card->content()->addWidget(slider);

    auto *ends = new QHBoxLayout;
    ends->addWidget(new PanelLabel(QStringLiteral("50%"), PanelText::font(10, QFont::Normal), PanelInk::tertiary()));
    ends->addStretch();
    ends->addWidget(new PanelLabel(QStringLiteral("120%"), PanelText::font(10, QFont::Normal), PanelInk::tertiary()));
    card->content()->addLayout(ends);
    page.addWidget(card);
}

void SettingsPages::language(QVBoxLayout &page, const SettingsView::Inputs &inputs)
{
    LocalizationManager &loc = inputs.localization;
    pickList<AppLanguage>(
        page, AppLanguages::allCases(),
        [](AppLanguage option) { return option == AppLanguage::system ? pageText("settings.language.system") : AppLanguages::displayName(option); },
        [&loc] { return loc.language(); }, [&loc](AppLanguage option) { loc.set(option); }, &loc, &LocalizationManager::languageChanged);
}

void SettingsPages::shortcuts(QVBoxLayout &page, const SettingsView::Inputs &inputs)
{
    HotkeyPreferences &prefs = inputs.hotkeyPrefs;
    auto *arrows = new SettingsToggle({pageText("settings.shortcuts.globalArrows"), pageText("settings.shortcuts.globalArrows.desc"),
                                       QStringLiteral("arrow.up.left.and.arrow.down.right")},
                                      8, prefs.globalArrowShortcuts(), [&prefs](bool on) { prefs.setGlobalArrowShortcuts(on); });
    arrows->setObjectName(QStringLiteral("settings.shortcuts.globalArrows"));
    QObject::connect(&prefs, &HotkeyPreferences::globalArrowShortcutsChanged, arrows, &SettingsToggle::setOn);
    auto *layouts = new SettingsToggle({pageText("settings.shortcuts.forceLayout"), pageText("settings.shortcuts.forceLayout.desc"),
                                        QStringLiteral("exclamationmark.keyboard")},
                                       8, prefs.forceLayoutCollisions(), [&prefs](bool on) { prefs.setForceLayoutCollisions(on); });
    layouts->setObjectName(QStringLiteral("settings.shortcuts.forceLayout"));
    QObject::connect(&prefs, &HotkeyPreferences::forceLayoutCollisionsChanged, layouts, &SettingsToggle::setOn);
    page.addWidget(arrows);
    page.addWidget(layouts);
}

void SettingsPages::calendar(QVBoxLayout &page, const SettingsView::Inputs &inputs)
{
    if (!inputs.calendar)
        return;
    CalendarSettings &settings = *inputs.calendar;
    pickList<CalendarStyle>(
        page, {calendarStyle::allCases.begin(), calendarStyle::allCases.end()},
        [](CalendarStyle style) { return L10n::string(calendarStyle::nameKey(style)); }, [&settings] { return settings.style(); },
        [&settings](CalendarStyle style) { settings.setStyle(style); }, &settings, &CalendarSettings::styleChanged);
}

void SettingsPages::weather(QVBoxLayout &page, const SettingsView::Inputs &inputs)
{
    if (!inputs.weather)
        return;
    WeatherSettings &settings = *inputs.weather;
    const auto units = allCases<WeatherUnit>();
    pickList<WeatherUnit>(
        page, {units.begin(), units.end()}, [](WeatherUnit unit) { return L10n::string(weatherUnit::nameKey(unit)); }, [&settings] { return settings.unit(); },
        [&settings](WeatherUnit unit) { settings.setUnit(unit); }, &settings, &WeatherSettings::unitChanged);
}

void SettingsPages::privacy(QVBoxLayout &page, const SettingsView::Inputs &inputs, const std::function<void()> &confirmClear)
{
    if (ClipboardController *clipboard = inputs.clipboard) {
        auto *monitoring = new SettingsToggle(
            {pageText("settings.privacy.clipboard"), pageText("settings.privacy.clipboard.desc"), QStringLiteral("doc.on.clipboard")}, 8,
            clipboard->isMonitoring(), [clipboard](bool on) { clipboard->setMonitoringEnabled(on); });
        monitoring->setObjectName(QStringLiteral("settings.privacy.clipboard"));
        QObject::connect(clipboard, &ClipboardController::monitoringChanged, monitoring, &SettingsToggle::setOn);
        page.addWidget(monitoring);
    }

    auto *card = new SettingsCard(8, 12);
    auto *limit = new QHBoxLayout;
    limit->setSpacing(6);
    auto *tray = new QLabel;
    tray->setPixmap(QPixmap::fromImage(SymbolIcon::render(QStringLiteral("tray.full"), 12, PanelInk::secondary(), tray->devicePixelRatioF())));
    limit->addWidget(tray);
    auto *limitText = new PanelLabel(pageText("settings.privacy.clipboard.limit"), PanelText::font(12, QFont::Normal), PanelInk::secondary());
    limitText->setWordWrap(true);
    limit->addWidget(limitText, 1);
    card->content()->addLayout(limit);

    auto *buttons = new QHBoxLayout;
    if (inputs.clipboard) {
        auto *clear = new SettingsButton(pageText("settings.privacy.clear"), SettingsButton::Role::destructive);
        clear->setObjectName(QStringLiteral("settings.privacy.clear"));
        QObject::connect(clear, &QPushButton::clicked, clear, [confirmClear] { confirmClear(); });
        buttons->addWidget(clear);
    }
    buttons->addStretch();
    auto *logs = new SettingsButton(pageText("settings.privacy.logs.clear"), SettingsButton::Role::standard);
    logs->setObjectName(QStringLiteral("settings.privacy.logs.clear"));
    QObject::connect(logs, &QPushButton::clicked, logs, [] { Log::clear(); });
    buttons->addWidget(logs);
    card->content()->addLayout(buttons);
    page.addWidget(card);
}

} // namespace tavrix
