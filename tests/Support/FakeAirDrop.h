#pragma once

#include "DAVev/AirDrop/AirDropService.h"

namespace tavrix::test {

// Records each send and answers `accepts`; an accepted send's `done` waits in `pending` for
// the test to run it.
class FakeAirDrop final : public AirDropService {
public:
    bool send(const QVariantList &items, Done done = {}) override
    {
        sent << items;
        if (accepts)
            pending << std::move(done);
        return accepts;
    }
    bool accepts = false;
    QList<QVariantList> sent;
    QList<Done> pending;
};

} // namespace tavrix::test
