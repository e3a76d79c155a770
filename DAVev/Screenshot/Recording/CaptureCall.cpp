#include "DAVev/Screenshot/Recording/CaptureCall.h"

namespace tavrix {

void CaptureCall::run(platform::Scheduler &scheduler, const Call &call, double limitSeconds, Then then)
{
    // Touched on the main thread only: the answer and the limit both hop there first.
    struct Once {
        Then then;
        bool done = false;
        platform::TimerHandle limit;
    };
    auto once = std::make_shared<Once>();
    once->then = std::move(then);
    auto finish = [once](std::optional<platform::MediaError> error) {
        if (once->done)
            return;
        once->done = true;
        once->limit.cancel();
        auto callback = std::move(once->then);
        callback(std::move(error));
    };
    if (limitSeconds > 0)
        once->limit = scheduler.after(limitSeconds, [finish] { finish(std::nullopt); });
    call([&scheduler, finish](std::optional<platform::MediaError> error) {
        scheduler.post([finish, error] { finish(error); });
    });
}

} // namespace tavrix
