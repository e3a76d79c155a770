#pragma once

#include "DAVev/Weather/WeatherDestination.h"
#include "DAVev/Weather/WeatherPageKind.h"
#include "DAVev/Weather/WeatherStateScreen.h"
#include "Platform/Runtime/TimerHandle.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

class PanelStill;
class PanelTween;
class WeatherCityManager;
class WeatherPageDots;
class WeatherService;
class WeatherSettings;

// The weather panel's content: one page per destination with dots to move between them, each
// page the forecast or a state screen, and the city manager over the pages while it is open.
// The page shown follows the settings' selection, whoever changes it; the view only reads the
// service's entries and asks it to load.
class WeatherPanelView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize contentSize{380, 640};
    static constexpr double pageDuration = 0.25;
    static constexpr double overlayDuration = 0.2;

    struct Services {
        WeatherService &service;
        WeatherSettings &settings;
        platform::Scheduler &scheduler;
        std::function<bool()> reduceMotion;
        std::function<void()> onClose;
        WeatherStateScreen::LocationSettings locationSettings;
    };

    explicit WeatherPanelView(Services services, QWidget *parent = nullptr);
    ~WeatherPanelView() override;

    // The page on show, at the clamped selection.
    WeatherDestination dest() const;
    WeatherPageKind shownKind() const { return m_kind; }
    QWidget *page() const { return m_page; }
    // Nothing with a single page.
    WeatherPageDots *dots() const { return m_dots; }
    // Nothing until the manager is first opened.
    WeatherCityManager *manager() const { return m_manager; }
    bool overlayShown() const;
    bool isAnimating() const;

    // Selects a page, clamped; nothing wraps around.
    void goTo(int page);
    void openManager();
    // Escape reaching the view: closes the manager, else the panel.
    void exitCommand();
    // Ends what runs on the clock: transitions, a pending search, a queued focus.
    void settle();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *makePage();
    void showPage(bool animated);
    void rebuildDots();
    void entriesChanged();
    void selectionChanged();
    void placesChanged();
    void searchOpenChanged(bool open);
    void languageChanged();
    bool reduceMotion() const;

    Services m_services;
    QVBoxLayout *m_pager = nullptr;
    QVBoxLayout *m_dotsHolder = nullptr;
    QPointer<QWidget> m_page;
    WeatherPageKind m_kind = WeatherPageKind::loading;
    QString m_shownKey;
    QString m_shownSignature;
    WeatherPageDots *m_dots = nullptr;
    QWidget *m_fade = nullptr;
    QWidget *m_overlay = nullptr;
    PanelStill *m_overlayStill = nullptr;
    WeatherCityManager *m_manager = nullptr;
    PanelTween *m_pageTween;
    PanelTween *m_overlayTween;
    platform::TimerHandle m_focus;
};

} // namespace tavrix
