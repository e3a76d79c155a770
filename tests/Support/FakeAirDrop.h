#pragma once

#include "DAVev/AirDrop/AirDropService.h"

namespace tavrix::test {

// Records each send and answers `accepts`.
class FakeAirDrop final : public AirDropService {
public:
    bool send(const QVariantList &items) override
    {
        sent << items;
        return accepts;
    }
    bool accepts = false;
    QList<QVariantList> sent;
};

} // namespace tavrix::test
