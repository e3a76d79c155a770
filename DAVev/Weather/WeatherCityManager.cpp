#include "DAVev/Weather/WeatherCityManager.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/LayoutReset.h"
#include "DAVev/Panel/LineFieldBound.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelPlainButton.h"
#include "DAVev/Panel/PanelSurface.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolBadge.h"
#include "DAVev/Weather/WeatherManagerRow.h"
#include "DAVev/Weather/WeatherService.h"
#include "DAVev/Weather/WeatherSettings.h"
#include "Platform/Runtime/CancellationToken.h"
#include "Platform/Runtime/Scheduler.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace tavrix {

namespace {

// Blanks and tabs only: a line break is not white space here.
QString trimmedQuery(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

} // namespace

WeatherCityManager::WeatherCityManager(WeatherService &service, WeatherSettings &settings, platform::Scheduler &scheduler, QWidget *parent)
    : QWidget(parent), m_service(service), m_settings(settings), m_scheduler(scheduler)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(12);
    layout->addWidget(makeHeader());
    layout->addWidget(makeSearchField());

    auto *listHolder = new QWidget;
    listHolder->setAttribute(Qt::WA_TranslucentBackground);
    m_list = new QVBoxLayout(listHolder);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(6);
    auto *scroll = new QScrollArea;
    scroll->setWidget(listHolder);
    listHolder->setAutoFillBackground(false);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);

    connect(&m_settings, &WeatherSettings::placesChanged, this, &WeatherCityManager::refresh);
    connect(&m_settings, &WeatherSettings::selectionChanged, this, &WeatherCityManager::refresh);
    refresh();
}

WeatherCityManager::~WeatherCityManager()
{
    cancelSearch();
}

QWidget *WeatherCityManager::makeHeader()
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new PanelLabel(L("weather.cities"), PanelText::font(14, QFont::DemiBold), Qt::white));
    row->addStretch();
    m_count = new PanelLabel(QString(), PanelText::font(11, QFont::Normal), PanelInk::tertiary());
    row->addWidget(m_count);
    row->addWidget(new PanelPlainButton(SymbolBadge::plain(QStringLiteral("xmark"), 13, PanelInk::secondary()), [this] { m_service.setSearchOpen(false); }));
    return header;
}

QWidget *WeatherCityManager::makeSearchField()
{
    auto *box = new PanelSurface({PanelInk::surface()}, 10);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 9, 12, 9);
    row->setSpacing(8);
    row->addWidget(SymbolBadge::plain(QStringLiteral("magnifyingglass"), 13, PanelInk::tertiary()));
    m_field = new QLineEdit;
    LineFieldBound::apply(*m_field);
    m_field->setFrame(false);
    m_field->setFont(PanelText::font(13, QFont::Normal));
    m_field->setPlaceholderText(L("weather.searchPlaceholder"));
    m_field->setAttribute(Qt::WA_TranslucentBackground);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: white; }"));
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::PlaceholderText, PanelInk::tertiary());
    m_field->setPalette(palette);
    row->addWidget(m_field, 1);
    connect(m_field, &QLineEdit::textChanged, this, &WeatherCityManager::queryChanged);
    return box;
}

void WeatherCityManager::reset()
{
    cancelSearch();
    const QSignalBlocker quiet(m_field);
    m_field->clear();
    m_results.clear();
    refresh();
}

void WeatherCityManager::cancelSearch()
{
    m_debounce.cancel();
    if (m_pending)
        m_pending->cancel();
    m_pending.reset();
}

void WeatherCityManager::queryChanged(const QString &text)
{
    cancelSearch();
    m_failure.clear();
    m_debounce = m_scheduler.after(debounceSeconds, [this, text] { search(text); });
    refresh();
}

void WeatherCityManager::search(const QString &text)
{
    m_pending = std::make_shared<platform::CancellationToken>();
    runSearch(QPointer(this), m_service, text, m_pending);
}

QCoro::Task<void> WeatherCityManager::runSearch(QPointer<WeatherCityManager> self, WeatherService &service, QString text,
                                                std::shared_ptr<platform::CancellationToken> token)
{
    CitySearchAnswer answer = co_await service.search(std::move(text));
    if (!self || token->isCancelled())
        co_return;
    self->m_pending.reset();
    self->m_results = std::move(answer.places);
    self->m_failure = answer.failure ? WeatherService::reason(WeatherService::Failure(*answer.failure)) : QString();
    self->refresh();
}

void WeatherCityManager::refresh()
{
    m_count->setText(QStringLiteral("%1/%2").arg(m_settings.places().size()).arg(WeatherSettings::maxPlaces));
    LayoutReset::clear(*m_list);
    m_fullNote = nullptr;
    m_showsResults = !trimmedQuery(m_field->text()).isEmpty();
    if (m_showsResults)
        fillResults();
    else
        fillPages();
    m_list->addStretch();
}

void WeatherCityManager::fillPages()
{
    const int selection = m_settings.selection();
    m_list->addWidget(new WeatherManagerRow({QStringLiteral("location.fill"), L("weather.useLocation"), selection == 0,
                                             [this] { selectPage(0); }, {}},
                                            m_scheduler));
    const std::vector<SavedPlace> &places = m_settings.places();
    for (int i = 0; i < int(places.size()); ++i) {
        m_list->addWidget(new WeatherManagerRow({QStringLiteral("mappin.circle.fill"), places[size_t(i)].name, selection == i + 1,
                                                 [this, i] { selectPage(i + 1); }, [this, i] { m_settings.removePlace(i); }},
                                                m_scheduler));
    }
}

void WeatherCityManager::fillResults()
{
    const std::vector<SavedPlace> &places = m_settings.places();
    if (int(places.size()) >= WeatherSettings::maxPlaces) {
        m_fullNote = new PanelLabel(Lp("weather.full", WeatherSettings::maxPlaces), PanelText::font(11, QFont::Normal), PanelInk::term());
        m_list->addWidget(m_fullNote);
    }
    if (!m_failure.isEmpty()) {
        auto *failure = new PanelLabel(m_failure, PanelText::font(11, QFont::Normal), PanelInk::warning());
        failure->setObjectName(QStringLiteral("searchFailure"));
        failure->setWordWrap(true);
        m_list->addWidget(failure);
    }
    const bool full = int(places.size()) > WeatherSettings::maxPlaces - 1;
    for (const GeoResult &result : m_results) {
        const QString key = result.place.key();
        const bool saved = std::any_of(places.begin(), places.end(), [&](const SavedPlace &place) { return place.key() == key; });
        auto *face = new QWidget;
        auto *row = new QHBoxLayout(face);
        row->setContentsMargins(10, 9, 10, 9);
        row->setSpacing(8);
        row->addWidget(new PanelLabel(result.displayName, PanelText::font(13, QFont::Normal), Qt::white));
        row->addStretch();
        row->addWidget(saved ? SymbolBadge::plain(QStringLiteral("checkmark.circle.fill"), 14, PanelInk::accent())
                             : SymbolBadge::plain(QStringLiteral("plus.circle"), 14, full ? PanelInk::quaternary() : PanelInk::secondary()));
        auto *button = new PanelPlainButton(face,
                                            [this, place = result.place] {
                                                if (m_settings.addPlace(place))
                                                    m_service.setSearchOpen(false);
                                            },
                                            PanelPlainButton::Fill{PanelInk::surface(), 8});
        button->setText(result.displayName);
        button->setEnabled(saved || !full);
        m_list->addWidget(button);
    }
}

void WeatherCityManager::selectPage(int page)
{
    m_settings.selectPage(page);
    m_service.setSearchOpen(false);
}

QList<WeatherManagerRow *> WeatherCityManager::pageRows() const
{
    QList<WeatherManagerRow *> rows;
    for (int i = 0; i < m_list->count(); ++i)
        if (auto *row = qobject_cast<WeatherManagerRow *>(m_list->itemAt(i)->widget()))
            rows << row;
    return rows;
}

QList<QAbstractButton *> WeatherCityManager::resultRows() const
{
    QList<QAbstractButton *> rows;
    for (int i = 0; i < m_list->count(); ++i)
        if (auto *button = qobject_cast<PanelPlainButton *>(m_list->itemAt(i)->widget()))
            rows << button;
    return rows;
}

} // namespace tavrix
