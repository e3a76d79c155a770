#pragma once

#include "Platform/Media/MoviePlayer.h"

#include <map>
#include <vector>

namespace tavrix::test {

// A player on virtual time: the test moves its clock with `tick`, which calls the observers as
// playback would; seeks, plays and pauses are recorded.
class FakeMoviePlayer final : public platform::MoviePlayer {
public:
    struct Seek {
        double seconds;
        double toleranceBefore;
        double toleranceAfter;
        bool operator==(const Seek &) const = default;
    };

    void play() override
    {
        ++plays;
        status = platform::TimeControlStatus::playing;
    }
    void pause() override
    {
        ++pauses;
        status = platform::TimeControlStatus::paused;
    }
    void seek(double seconds, double before, double after) override
    {
        seeks.push_back({seconds, before, after});
        time = seconds;
    }
    double currentTime() const override { return time; }
    platform::TimeControlStatus timeControlStatus() const override { return status; }
    int addPeriodicTimeObserver(double interval, TimeObserver observer) override
    {
        intervals.push_back(interval);
        m_observers.emplace(++m_lastToken, std::move(observer));
        return m_lastToken;
    }
    void removeTimeObserver(int token) override { m_observers.erase(token); }
    QImage latestPicture() const override { return picture; }
    void setPictureSize(QSize devicePixels) override { pictureSize = devicePixels; }

    // A new picture is shown.
    void show(const QImage &shown)
    {
        picture = shown;
        if (onPicture)
            onPicture();
    }

    // The clock reads `seconds` and every observer hears it.
    void tick(double seconds)
    {
        time = seconds;
        const auto observers = m_observers;
        for (const auto &[token, observer] : observers)
            observer(seconds);
    }
    size_t observerCount() const { return m_observers.size(); }

    double time = 0;
    platform::TimeControlStatus status = platform::TimeControlStatus::paused;
    std::vector<Seek> seeks;
    std::vector<double> intervals;
    int plays = 0;
    QImage picture;
    QSize pictureSize;
    int pauses = 0;

private:
    std::map<int, TimeObserver> m_observers;
    int m_lastToken = 0;
};

} // namespace tavrix::test
