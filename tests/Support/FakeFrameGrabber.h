#pragma once

#include "Platform/Media/FrameGrabber.h"
#include "Platform/Runtime/Scheduler.h"

#include <QColor>

#include <cmath>
#include <set>
#include <vector>

namespace tavrix::test {

// Answers each grab `delay` seconds of virtual time after it was asked: a picture of the asked
// size (full size: `fullSize`) whose colour tells its time, or none for a scripted failure.
class FakeFrameGrabber final : public platform::FrameGrabber {
public:
    struct Grab {
        QString path;
        platform::FrameRequest request;
        double askedAt;
        double answeredAt = -1;
    };

    FakeFrameGrabber(platform::Scheduler &scheduler, double delay) : m_scheduler(scheduler), m_delay(delay) {}

    QCoro::Task<std::optional<QImage>> grab(QString path, platform::FrameRequest request) override
    {
        const size_t index = grabs.size();
        grabs.push_back({path, request, m_scheduler.now()});
        co_await m_scheduler.sleep(m_delay);
        grabs[index].answeredAt = m_scheduler.now();
        if (failingTimes.count(request.seconds))
            co_return std::nullopt;
        co_return pictureAt(request.seconds, request.maximumSize.isEmpty() ? fullSize : request.maximumSize);
    }

    static QImage pictureAt(double seconds, QSize size)
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(int(std::lround(seconds * 10)) % 256, 90, 160));
        return image;
    }

    std::vector<Grab> grabs;
    std::set<double> failingTimes;
    QSize fullSize{320, 180};

private:
    platform::Scheduler &m_scheduler;
    double m_delay;
};

} // namespace tavrix::test
