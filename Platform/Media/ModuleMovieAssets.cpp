#include "Platform/Media/ModuleMovieAssets.h"

#include "Platform/Media/MediaStack.h"

namespace tavrix::platform {

ModuleMovieAssets::~ModuleMovieAssets() = default;

QCoro::Task<MovieInfoResult> ModuleMovieAssets::load(QString path)
{
    if (!m_assets) {
        auto stack = MediaStack::loaded();
        if (auto *failure = std::get_if<MediaError>(&stack))
            co_return std::move(*failure);
        m_assets = std::get<MediaStack *>(stack)->makeMovieAssets(m_scheduler);
    }
    co_return co_await m_assets->load(std::move(path));
}

} // namespace tavrix::platform
