#pragma once

#include "Platform/Media/MovieAssets.h"

#include <memory>

namespace tavrix::platform {

class Scheduler;

// The media module's movie reading, made (and the module opened) by the first load.
class ModuleMovieAssets final : public MovieAssets {
public:
    explicit ModuleMovieAssets(Scheduler &scheduler) : m_scheduler(scheduler) {}
    ~ModuleMovieAssets() override;

    QCoro::Task<MovieInfoResult> load(QString path) override;

private:
    Scheduler &m_scheduler;
    std::unique_ptr<MovieAssets> m_assets;
};

} // namespace tavrix::platform
