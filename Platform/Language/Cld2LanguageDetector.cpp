#include "Platform/Language/Cld2LanguageDetector.h"

#include <QList>

#include <cld2/public/compact_lang_det.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <map>
#include <optional>

namespace tavrix::platform {

namespace {

// The language a script names on its own, when it names one.
std::optional<QString> scriptLanguage(UScriptCode script)
{
    switch (script) {
    case USCRIPT_HAN:
        return QStringLiteral("zh-Hans");
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
        return QStringLiteral("ja");
    case USCRIPT_HANGUL:
        return QStringLiteral("ko");
    default:
        return std::nullopt;
    }
}

// Any kana makes the text Japanese (kanji are Han); otherwise the script with the most letters.
std::optional<QString> dominantScriptLanguage(const QString &text)
{
    std::map<UScriptCode, int> letters;
    for (const uint codePoint : text.toUcs4()) {
        if (!u_isalpha(static_cast<UChar32>(codePoint)))
            continue;
        UErrorCode status = U_ZERO_ERROR;
        const UScriptCode script = uscript_getScript(static_cast<UChar32>(codePoint), &status);
        if (U_FAILURE(status))
            continue;
        if (script == USCRIPT_HIRAGANA || script == USCRIPT_KATAKANA)
            return QStringLiteral("ja");
        ++letters[script];
    }
    const auto most = std::max_element(letters.begin(), letters.end(),
                                       [](const auto &a, const auto &b) { return a.second < b.second; });
    return most == letters.end() ? std::nullopt : scriptLanguage(most->first);
}

QString fromCld2(const char *code)
{
    const QString name = QString::fromLatin1(code);
    if (name == QLatin1String("zh"))
        return QStringLiteral("zh-Hans");
    if (name.isEmpty() || name == QLatin1String("un"))
        return QStringLiteral("en");
    return name;
}

} // namespace

QString Cld2LanguageDetector::detect(const QString &text) const
{
    const QByteArray bytes = text.toUtf8();
    bool reliable = false;
    int validPrefix = 0;
    const CLD2::Language language =
        CLD2::DetectLanguageCheckUTF8(bytes.constData(), static_cast<int>(bytes.size()), true, &reliable, &validPrefix);
    if (!reliable) {
        if (std::optional<QString> byScript = dominantScriptLanguage(text))
            return *byScript;
    }
    return fromCld2(CLD2::LanguageCode(language));
}

} // namespace tavrix::platform
