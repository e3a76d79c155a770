#include "DAVev/Screenshot/VideoEditor/ExportError.h"

#include "DAVev/Core/L10n.h"

namespace tavrix {

QString descriptionKey(ExportError error)
{
    switch (error) {
    case ExportError::noSession:
        return QStringLiteral("video.export.noSession");
    case ExportError::trackWriteFailed:
        return QStringLiteral("video.export.trackWriteFailed");
    }
    return {};
}

QString description(ExportError error)
{
    return L10n::string(descriptionKey(error));
}

} // namespace tavrix
