#pragma once

#include "DAVev/Weather/CitySearch.h"
#include "Platform/Runtime/TimerHandle.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace tavrix::platform {
class CancellationToken;
class Scheduler;
} // namespace tavrix::platform

namespace tavrix {

class WeatherManagerRow;
class WeatherService;
class WeatherSettings;

// The city manager: the pages to pick from, a city search that runs 0.3 s after the last
// keystroke, adding the places it finds and removing saved ones.
class WeatherCityManager : public QWidget {
    Q_OBJECT
public:
    static constexpr double debounceSeconds = 0.3;

    WeatherCityManager(WeatherService &service, WeatherSettings &settings, platform::Scheduler &scheduler, QWidget *parent = nullptr);
    ~WeatherCityManager() override;

    // Empties the search field and the results and drops a pending search.
    void reset();
    // A pending search, waiting or asked, never shows its results.
    void cancelSearch();

    QLineEdit &field() const { return *m_field; }
    QLabel &countLabel() const { return *m_count; }
    // True while the search results show instead of the pages.
    bool showsResults() const { return m_showsResults; }
    QList<WeatherManagerRow *> pageRows() const;
    QList<QAbstractButton *> resultRows() const;
    // The "list is full" note, when shown.
    QLabel *fullNote() const { return m_fullNote; }

private:
    QWidget *makeHeader();
    QWidget *makeSearchField();
    void queryChanged(const QString &text);
    void search(const QString &text);
    static QCoro::Task<void> runSearch(QPointer<WeatherCityManager> self, WeatherService &service, QString text,
                                       std::shared_ptr<platform::CancellationToken> token);
    void refresh();
    void fillPages();
    void fillResults();
    void selectPage(int page);

    WeatherService &m_service;
    WeatherSettings &m_settings;
    platform::Scheduler &m_scheduler;
    QLineEdit *m_field = nullptr;
    QLabel *m_count = nullptr;
    QVBoxLayout *m_list = nullptr;
    QLabel *m_fullNote = nullptr;
    bool m_showsResults = false;
    std::vector<GeoResult> m_results;
    // Why the last search found nothing, when no request was answered.
    QString m_failure;
    platform::TimerHandle m_debounce;
    std::shared_ptr<platform::CancellationToken> m_pending;
};

} // namespace tavrix
