#include "DAVev/Screenshot/CaptureCanvasStyle.h"

#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelText.h"

namespace tavrix::CaptureCanvasStyle {

QFont monospace(double pixelSize, QFont::Weight weight)
{
    QFont font(QStringLiteral("monospace"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(qRound(pixelSize));
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QFont countdown()
{
    return PanelText::font(60, QFont::DemiBold);
}

QColor accent()
{
    return PanelInk::accent();
}

QColor black(double opacity)
{
    return QColor::fromRgbF(0, 0, 0, float(opacity));
}

} // namespace tavrix::CaptureCanvasStyle
