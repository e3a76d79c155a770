#include "DAVev/Weather/WeatherPanelView.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Core/LocalizationManager.h"
#include "DAVev/Panel/PanelStill.h"
#include "DAVev/Panel/PanelSurface.h"
#include "DAVev/Panel/PanelTween.h"
#include "DAVev/Weather/WeatherCityManager.h"
#include "DAVev/Weather/WeatherDragPager.h"
#include "DAVev/Weather/WeatherForecastPage.h"
#include "DAVev/Weather/WeatherPageDots.h"
#include "DAVev/Weather/WeatherPageText.h"
#include "DAVev/Weather/WeatherService.h"
#include "DAVev/Weather/WeatherSettings.h"
#include "Platform/Runtime/Scheduler.h"

#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace tavrix {

namespace {

// The leaving page and the arriving one during a page change, drawn over the pager.
class PageFade : public QWidget {
public:
    using QWidget::QWidget;

    void begin(QPixmap leaving, QPixmap arriving)
    {
        m_leaving = std::move(leaving);
        m_arriving = std::move(arriving);
        m_progress = 0;
        setGeometry(parentWidget()->rect());
        raise();
        show();
    }
    void setProgress(double progress)
    {
        m_progress = progress;
        update();
    }

private:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        draw(painter, m_leaving, 1 - m_progress, 1 - 0.02 * m_progress);
        draw(painter, m_arriving, m_progress, 0.98 + 0.02 * m_progress);
    }
    void draw(QPainter &painter, const QPixmap &pixmap, double opacity, double scale) const
    {
        painter.save();
        painter.setOpacity(opacity);
        const QPointF centre = QRectF(rect()).center();
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.translate(-centre);
        painter.drawPixmap(QPointF(0, 0), pixmap);
        painter.restore();
    }

    QPixmap m_leaving;
    QPixmap m_arriving;
    double m_progress = 0;
};

QString signatureOf(const CityWeather &entry)
{
    return QStringLiteral("%1|%2|%3|%4|%5|%6")
        .arg(int(entry.phase))
        .arg(entry.updatedAt.value_or(-1), 0, 'f', 3)
        .arg(entry.failure)
        .arg(entry.locationDenied)
        .arg(entry.locationServiceMissing)
        .arg(entry.snapshot.has_value());
}

} // namespace

WeatherPanelView::WeatherPanelView(Services services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_pageTween(new PanelTween(m_services.scheduler, this)),
      m_overlayTween(new PanelTween(m_services.scheduler, this))
{
    setFixedSize(contentSize);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *pager = new QWidget;
    m_pager = new QVBoxLayout(pager);
    m_pager->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pager, 1);
    m_dotsHolder = new QVBoxLayout;
    layout->addLayout(m_dotsHolder);
    m_fade = new PageFade(pager);
    m_fade->hide();

    WeatherService &service = m_services.service;
    WeatherSettings &settings = m_services.settings;
    connect(&service, &WeatherService::entriesChanged, this, &WeatherPanelView::entriesChanged);
    connect(&service, &WeatherService::searchOpenChanged, this, &WeatherPanelView::searchOpenChanged);
    connect(&settings, &WeatherSettings::selectionChanged, this, &WeatherPanelView::selectionChanged);
    connect(&settings, &WeatherSettings::placesChanged, this, &WeatherPanelView::placesChanged);
    connect(&settings, &WeatherSettings::unitChanged, this, [this] { m_services.service.invalidateAll(dest()); });
    connect(&LocalizationManager::shared(), &LocalizationManager::languageChanged, this, &WeatherPanelView::languageChanged);
    showPage(false);
}

WeatherPanelView::~WeatherPanelView()
{
    m_focus.cancel();
}

WeatherDestination WeatherPanelView::dest() const
{
    return m_services.settings.current();
}

bool WeatherPanelView::reduceMotion() const
{
    return m_services.reduceMotion && m_services.reduceMotion();
}

bool WeatherPanelView::overlayShown() const
{
    return m_overlay && (m_overlay->isVisibleTo(this) || (m_overlayStill->isVisibleTo(this) && m_services.service.searchOpen()));
}

bool WeatherPanelView::isAnimating() const
{
    return m_pageTween->isAnimating() || m_overlayTween->isAnimating();
}

QWidget *WeatherPanelView::makePage()
{
    const WeatherDestination destination = dest();
    const CityWeather entry = m_services.service.entry(destination);
    m_kind = weatherPageKind(entry);
    const auto page = [this](int delta) { goTo(m_services.settings.selection() + delta); };
    switch (m_kind) {
    case WeatherPageKind::forecast: {
        const WeatherHero::Content content{*entry.snapshot, !destination.isAutomatic(), m_services.settings.isFahrenheit(),
                                           WeatherPageText::updatedText(entry.updatedAt, m_services.scheduler.now()),
                                           entry.phase == CityWeather::Phase::loading};
        return new WeatherForecastPage(content, m_services.scheduler,
                                       {[this] { openManager(); },
                                        [this](bool inside) { m_services.service.setPointerOverHourly(inside); }, page});
    }
    case WeatherPageKind::needsCity: {
        auto *screen = WeatherStateScreen::needsCity(WeatherStateScreen::noPositionOf(entry), [this] { openManager(); }, m_services.locationSettings);
        new WeatherDragPager(*screen, page);
        return screen;
    }
    case WeatherPageKind::failure: {
        auto *screen = WeatherStateScreen::failure(entry.failure, [this] { m_services.service.forceRefresh(dest()); });
        new WeatherDragPager(*screen, page);
        return screen;
    }
    case WeatherPageKind::loading: break;
    }
    return WeatherStateScreen::hint(L("weather.loading"), m_services.scheduler);
}

void WeatherPanelView::showPage(bool animated)
{
    m_pageTween->finish();
    const bool fades = animated && m_page && !reduceMotion();
    const QPixmap leaving = fades ? m_page->grab() : QPixmap();
    if (m_page) {
        // A page may be replaced from inside one of its own event handlers (a drag's release).
        m_page->hide();
        m_page->deleteLater();
    }
    m_page = makePage();
    m_pager->addWidget(m_page);
    m_shownKey = dest().key();
    m_shownSignature = signatureOf(m_services.service.entry(dest()));
    rebuildDots();
    if (!fades)
        return;
    m_pager->activate();
    static_cast<PageFade *>(m_fade)->begin(leaving, m_page->grab());
    m_pageTween->start(
        PanelTween::Curve::easeInOut(pageDuration), [this](double progress) { static_cast<PageFade *>(m_fade)->setProgress(progress); },
        [this] { m_fade->hide(); });
}

void WeatherPanelView::rebuildDots()
{
    if (m_dots) {
        m_dots->hide();
        m_dots->deleteLater();
        m_dots = nullptr;
    }
    const int count = int(m_services.settings.destinations().size());
    if (count < 2)
        return;
    m_dots = new WeatherPageDots(count, m_services.settings.selection(), [this](int page) { goTo(page); });
    m_dotsHolder->addWidget(m_dots);
}

void WeatherPanelView::goTo(int page)
{
    m_services.settings.selectPage(page);
}

void WeatherPanelView::entriesChanged()
{
    if (signatureOf(m_services.service.entry(dest())) != m_shownSignature)
        showPage(false);
}

void WeatherPanelView::selectionChanged()
{
    m_services.service.open(dest());
    showPage(true);
}

void WeatherPanelView::placesChanged()
{
    if (dest().key() != m_shownKey)
        m_services.service.open(dest());
    showPage(false);
}

void WeatherPanelView::openManager()
{
    if (!m_manager) {
        // No blur on this system: a dark translucent layer stands in for the material over the 55 % black.
        m_overlay = new PanelSurface({QColor(0, 0, 0, 140), QColor(28, 28, 32, 128)}, 18, this);
        auto *layout = new QVBoxLayout(m_overlay);
        layout->setContentsMargins(0, 0, 0, 0);
        m_manager = new WeatherCityManager(m_services.service, m_services.settings, m_services.scheduler);
        layout->addWidget(m_manager);
        m_overlay->hide();
        m_overlayStill = new PanelStill(this);
        m_overlayStill->hide();
    }
    m_manager->reset();
    m_services.service.setSearchOpen(true);
}

void WeatherPanelView::searchOpenChanged(bool open)
{
    if (!m_manager)
        return;
    m_manager->cancelSearch();
    m_overlayTween->finish();
    m_focus.cancel();
    const auto rest = [this, open] {
        m_overlayStill->hide();
        m_overlay->setGeometry(rect());
        m_overlay->setVisible(open);
        if (!open)
            return;
        m_overlay->raise();
        m_focus = m_services.scheduler.post([this] { m_manager->field().setFocus(Qt::OtherFocusReason); });
    };
    if (reduceMotion()) {
        rest();
        return;
    }
    // The overlay slides and fades as a picture of itself; the live one shows once it rests.
    // Pictured while shown: a hidden widget's children draw nothing.
    m_overlay->setGeometry(rect());
    m_overlay->show();
    m_overlayStill->take(*m_overlay);
    m_overlayStill->raise();
    m_overlayStill->show();
    m_overlay->hide();
    const auto frame = [this, open](double progress) {
        const double shown = open ? progress : 1 - progress;
        m_overlayStill->setOpacity(shown);
        m_overlayStill->move(0, int(std::round(-(1 - shown) * height())));
    };
    frame(0);
    m_overlayTween->start(PanelTween::Curve::easeOut(overlayDuration), frame, rest);
}

void WeatherPanelView::exitCommand()
{
    if (m_services.service.searchOpen())
        m_services.service.setSearchOpen(false);
    else if (m_services.onClose)
        m_services.onClose();
}

void WeatherPanelView::languageChanged()
{
    // Every text is rebuilt; the manager starts afresh, its search cleared.
    if (m_manager) {
        const bool open = m_services.service.searchOpen();
        m_overlayTween->finish();
        m_manager->cancelSearch();
        m_overlay->deleteLater();
        m_overlay = nullptr;
        m_overlayStill->deleteLater();
        m_overlayStill = nullptr;
        m_manager = nullptr;
        if (open) {
            openManager();
            m_overlayTween->finish();
        }
    }
    showPage(false);
}

void WeatherPanelView::settle()
{
    m_pageTween->finish();
    m_overlayTween->finish();
    m_focus.cancel();
    if (m_manager)
        m_manager->cancelSearch();
}

void WeatherPanelView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_overlay && !m_overlayTween->isAnimating())
        m_overlay->setGeometry(rect());
}

} // namespace tavrix
