#pragma once

#include <QList>
#include <QVariant>

namespace tavrix {

// Sends items (file URLs, images, texts) to a nearby device. No such service exists on Linux:
// `send` answers false there, and callers tell the user. Main thread only.
class AirDropService {
public:
    virtual ~AirDropService() = default;
    // True when sending started; false for an empty list or when the service is unavailable.
    virtual bool send(const QVariantList &items);
};

} // namespace tavrix
