#include "DAVev/Authenticator/Engine/OTPLabel.h"

#include "DAVev/Core/Graphemes.h"

namespace tavrix {

namespace {

QString trimmedSpacesAndTabs(QStringView text)
{
    const auto isBlank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text.toString();
}

} // namespace

std::optional<OTPLabel> OTPLabel::split(const QString &label)
{
    qsizetype offset = 0;
    for (QStringView grapheme : Graphemes::split(label)) {
        if (grapheme == u":")
            return OTPLabel{trimmedSpacesAndTabs(QStringView(label).first(offset)), trimmedSpacesAndTabs(QStringView(label).sliced(offset + 1))};
        offset += grapheme.size();
    }
    return std::nullopt;
}

} // namespace tavrix
