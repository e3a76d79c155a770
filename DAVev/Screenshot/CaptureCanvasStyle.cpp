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

QPen dashed(double width)
{
    QPen pen(accent(), width, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setDashPattern({4 / width, 3 / width});
    return pen;
}

} // namespace tavrix::CaptureCanvasStyle
