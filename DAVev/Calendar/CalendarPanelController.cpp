#include "DAVev/Calendar/CalendarPanelController.h"

#include "DAVev/Calendar/CalendarPanelView.h"

#include <QPointer>

namespace tavrix {

CalendarPanelController::CalendarPanelController(CalendarSettings &settings, WeatherSettings &weather, ThemeStore &themeStore,
                                                 Services services, CalendarPanelModel::Language language, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_weather(weather)
    , m_services(std::move(services))
    , m_model(settings, m_services.scheduler, std::move(language))
    , m_host(themeStore, {QStringLiteral("panel.calendar"), baseSize, cornerRadius, CalendarPanelView::contentSize},
             {m_services.scheduler, m_services.screens, m_services.rememberFocus}, [this] { return makeView(); })
{
}

CalendarPanelController::~CalendarPanelController() = default;

QWidget *CalendarPanelController::makeView()
{
    m_view = new CalendarPanelView({m_model, m_settings, m_services.localization, m_weather, m_services.positions,
                                    m_services.scheduler, m_services.reduceMotion});
    return m_view;
}

void CalendarPanelController::show()
{
    m_model.goToday();
    m_host.show();
    // The clock stops, and the navigator closes, when the interaction ends.
    m_host.interaction().track(InteractionLifecycle::ResourceKind::timer, [view = QPointer(m_view)] {
        if (view)
            view->setLive(false);
    });
    m_view->setLive(true);
}

void CalendarPanelController::hide(bool restoreFocus)
{
    m_host.hide(restoreFocus);
}

void CalendarPanelController::toggle()
{
    if (isVisible())
        hide(true);
    else
        show();
}

} // namespace tavrix
