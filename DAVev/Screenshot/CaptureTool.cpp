#include "DAVev/Screenshot/CaptureTool.h"

#include "DAVev/Core/L10n.h"

namespace tavrix {

CaptureToolTraits CaptureToolTraits::of(CaptureTool tool)
{
    using K = AnnotationKind;
    switch (tool) {
    case CaptureTool::move:
        return {"arrow.up.left.and.arrow.down.right", false, false, false, std::nullopt};
    case CaptureTool::rectangle:
        return {"rectangle", true, true, true, K::rectangle};
    case CaptureTool::ellipse:
        return {"circle", true, true, true, K::ellipse};
    case CaptureTool::arrow:
        return {"arrow.up.right", true, false, true, K::arrow};
    case CaptureTool::pen:
        return {"pencil.tip", true, false, true, K::pen};
    case CaptureTool::text:
        return {"character", false, false, true, K::text};
    case CaptureTool::callout:
        return {"text.bubble", false, false, true, K::callout};
    case CaptureTool::mosaic:
        return {"square.grid.3x3.fill", false, false, false, K::mosaic};
    case CaptureTool::spotlight:
        return {"flashlight.on.fill", false, false, false, K::spotlight};
    case CaptureTool::longshot:
        return {"scroll.fill", false, false, false, std::nullopt};
    }
    return {"", false, false, false, std::nullopt};
}

QString CaptureToolTraits::labelKey(CaptureTool tool)
{
    return QStringLiteral("annot.tool.") + rawValue(tool);
}

QString CaptureToolTraits::label(CaptureTool tool)
{
    return L10n::string(labelKey(tool));
}

} // namespace tavrix
