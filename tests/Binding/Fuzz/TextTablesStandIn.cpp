// The readers never look up a localised text; the action's kind label links against this
// stand-in so the target needs no string tables.
#include "DAVev/Core/L10n.h"

namespace tavrix {

QString L10n::string(const QString &key)
{
    return key;
}

} // namespace tavrix
