#include "Platform/Language/Cld2LanguageDetector.h"

#include <QByteArray>
#include <QList>

#include <cld2/public/compact_lang_det.h>
#include <cld2/public/encodings.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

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

// CLD2 told to expect `language`: its answer and score where it is then sure.
std::optional<std::pair<QString, double>> hintedGuess(const QByteArray &bytes, const QString &language)
{
    CLD2::CLDHints hints{nullptr, nullptr, CLD2::UNKNOWN_ENCODING, CLD2::GetLanguageFromName(language.toLatin1().constData())};
    if (hints.language_hint == CLD2::UNKNOWN_LANGUAGE)
        return std::nullopt;
    CLD2::Language top[3];
    int percents[3];
    double scores[3];
    int textBytes = 0;
    bool reliable = false;
    int validPrefix = 0;
    const CLD2::Language found = CLD2::ExtDetectLanguageSummaryCheckUTF8(
        bytes.constData(), int(bytes.size()), true, &hints, 0, top, percents, scores, nullptr, &textBytes, &reliable, &validPrefix);
    if (!reliable || found == CLD2::UNKNOWN_LANGUAGE)
        return std::nullopt;
    return std::pair(QString::fromLatin1(CLD2::LanguageCode(found)), scores[0]);
}

// A hint tips a short text towards the hinted language: of the candidates that win when
// hinted, the one that wins with the highest score.
std::optional<QString> likeliestCandidate(const QByteArray &bytes, const QStringList &candidates)
{
    std::optional<std::pair<QString, double>> best;
    for (const QString &candidate : candidates) {
        const auto guess = hintedGuess(bytes, candidate);
        if (guess && guess->first == candidate && (!best || guess->second > best->second))
            best = guess;
    }
    return best ? std::optional(best->first) : std::nullopt;
}

} // namespace

Detection Cld2LanguageDetector::detect(const QString &text, const QStringList &candidates) const
{
    const QByteArray bytes = text.toUtf8();
    bool reliable = false;
    int validPrefix = 0;
    const CLD2::Language language =
        CLD2::DetectLanguageCheckUTF8(bytes.constData(), static_cast<int>(bytes.size()), true, &reliable, &validPrefix);
    if (!reliable) {
        if (std::optional<QString> byScript = dominantScriptLanguage(text))
            return *byScript;
        if (std::optional<QString> candidate = likeliestCandidate(bytes, candidates))
            return fromCld2(candidate->toLatin1().constData());
    }
    return fromCld2(CLD2::LanguageCode(language));
}

} // namespace tavrix::platform

extern "C" __attribute__((visibility("default"))) const tavrix::platform::LanguageDetector *tavrix_language_detector()
{
    static const tavrix::platform::Cld2LanguageDetector detector;
    return &detector;
}
