#include "DAVev/Screenshot/VideoEditor/VideoTool.h"

#include "DAVev/Core/L10n.h"

namespace tavrix {

QString labelKey(VideoTool tool)
{
    return QStringLiteral("annot.tool.") + rawValue(tool);
}

QString label(VideoTool tool)
{
    return L10n::string(labelKey(tool));
}

bool supportsColor(VideoTool tool)
{
    return tool != VideoTool::select && tool != VideoTool::mosaic;
}

} // namespace tavrix
