#include "DAVev/DevTools/Engine/DevResult.h"

#include "DAVev/Core/L10n.h"

namespace tavrix {

QString DevMessage::text() const
{
    return number ? Lp(key, *number) : L(key);
}

DevMessage DevMessage::exceeding(TextBound bound, TextBound::Excess excess)
{
    return {TextBound::refusalKey(excess), int(bound.limit(excess))};
}

} // namespace tavrix
