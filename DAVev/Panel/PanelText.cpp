#include "DAVev/Panel/PanelText.h"

#include <QStringList>

namespace tavrix {

QStringList PanelText::families()
{
    // Latin, Cyrillic and Vietnamese; Han, kana and Hangul; Devanagari: every offered language.
    return {QStringLiteral("Inter"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans Devanagari UI")};
}

QFont PanelText::font(double pixelSize, QFont::Weight weight)
{
    QFont font;
    font.setFamilies(families());
    // Point sizes at the 96 dpi that device-independent pixels are defined against keep
    // fractional pixel sizes (10.5, 13.5) that setPixelSize would round.
    font.setPointSizeF(pixelSize * 72.0 / 96.0);
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QFont PanelText::monospace(double pixelSize, QFont::Weight weight)
{
    QFont font(QStringLiteral("monospace"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSizeF(pixelSize * 72.0 / 96.0);
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace tavrix
