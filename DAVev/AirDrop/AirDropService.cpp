#include "DAVev/AirDrop/AirDropService.h"

namespace tavrix {

bool AirDropService::send(const QVariantList &)
{
    return false;
}

} // namespace tavrix
