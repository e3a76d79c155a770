#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

struct CityWeather;

// What a page without data shows: that it is loading, why it failed (with a retry), or that
// it needs a city (with the location settings' instructions when location was refused).
class WeatherStateScreen : public QWidget {
    Q_OBJECT
public:
    // The instructions for allowing location use; nothing when there is nothing to do.
    using LocationSettings = std::function<std::optional<QString>()>;

    static WeatherStateScreen *hint(const QString &text, platform::Scheduler &scheduler);
    static WeatherStateScreen *failure(const QString &message, std::function<void()> retry);
    // Why a page has no position: none found, refused, or no location service on this computer.
    enum class NoPosition { noFix, denied, noService };

    static NoPosition noPositionOf(const CityWeather &entry);
    static WeatherStateScreen *needsCity(NoPosition why, std::function<void()> addCity, LocationSettings settings);

    // The main text.
    QString message() const;
    // By title: the retry, the location settings and the add-city buttons.
    QList<QAbstractButton *> buttons() const;
    // The location settings' instructions, shown once its button was pressed.
    QLabel *instructions() const { return m_instructions; }

private:
    explicit WeatherStateScreen(int spacing);
    QLabel *addMessage(const QString &text);
    void addSymbol(const QString &symbol, double size);
    void finish();

    QLabel *m_message = nullptr;
    QLabel *m_instructions = nullptr;
};

} // namespace tavrix
