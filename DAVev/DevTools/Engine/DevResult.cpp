#include "DAVev/DevTools/Engine/DevResult.h"

#include "DAVev/Core/L10n.h"

namespace tavrix {

QString DevMessage::text() const
{
    return number ? Lp(key, *number) : L(key);
}

DevMessage DevMessage::exceeding(TextBound bound, TextBound::Excess excess)
{
    if (excess == TextBound::Excess::length)
        return {QStringLiteral("devtools.editor.tooLong"), int(bound.length)};
    return {QStringLiteral("devtools.editor.lineTooLong"), int(bound.lineLength)};
}

} // namespace tavrix
