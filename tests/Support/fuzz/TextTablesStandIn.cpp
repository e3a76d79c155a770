// The readers never show a localised text; what they would look up links against these
// stand-ins, so that the fuzz targets need no string tables.
#include "DAVev/Core/L10n.h"

namespace tavrix {

QString L10n::string(const QString &key)
{
    return key;
}

QString L10n::currentCode()
{
    return QStringLiteral("en");
}

} // namespace tavrix
