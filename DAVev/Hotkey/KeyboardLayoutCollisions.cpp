#include "DAVev/Hotkey/KeyboardLayoutCollisions.h"

#include "DAVev/Hotkey/TokenKeyNames.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ulocdata.h>

namespace tavrix::KeyboardLayoutCollisions {

namespace {

icu::UnicodeString toIcu(const QString &text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()), static_cast<int32_t>(text.size()));
}

QString fromIcu(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

int graphemeCount(const icu::UnicodeString &text)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status))
        return -1;
    breaks->setText(text);
    int count = 0;
    for (breaks->first(); breaks->next() != icu::BreakIterator::DONE;)
        ++count;
    return count;
}

bool isAsciiPunctuation(const QString &character)
{
    if (character.size() != 1)
        return false;
    const char16_t code = character.at(0).unicode();
    return code >= 33 && code <= 126 && !u_isalnum(code) && !u_isspace(code);
}

// The layout's letters are asked for only when a key gives a letter beyond ASCII: most layouts
// never need them, and the registry and locale data behind them cost megabytes.
class LanguageLetters {
public:
    explicit LanguageLetters(const platform::KeymapSnapshot &keymap) : m_keymap(keymap) {}

    bool contains(const QString &character)
    {
        if (character.size() != 1)
            return false; // one UTF-16 unit: one scalar, at most U+FFFF
        const char16_t code = character.at(0).unicode();
        if (code <= 127 || !u_isalpha(code))
            return false;
        if (!m_asked) {
            m_exemplars = exemplarCharacterSet(m_keymap.language());
            m_asked = true;
        }
        return m_exemplars && m_exemplars->contains(code);
    }

private:
    const platform::KeymapSnapshot &m_keymap;
    bool m_asked = false;
    std::unique_ptr<icu::UnicodeSet> m_exemplars;
};

} // namespace

std::optional<QString> optionCharacter(const platform::KeymapSnapshot &keymap, std::uint32_t keycode,
                                       platform::AltKey side)
{
    const QString typed = keymap.typedWithAlt(keycode, side);
    if (typed.isEmpty())
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        return std::nullopt;
    const icu::UnicodeString normalized = nfc->normalize(toIcu(typed), status);
    if (U_FAILURE(status) || graphemeCount(normalized) != 1)
        return std::nullopt;
    return fromIcu(normalized);
}

std::unique_ptr<icu::UnicodeSet> exemplarCharacterSet(const QString &language)
{
    if (language.isEmpty())
        return nullptr;
    const icu::Locale locale = icu::Locale::createCanonical(language.toLatin1().constData());
    if (locale.isBogus())
        return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    ULocaleData *data = ulocdata_open(locale.getName(), &status);
    if (U_FAILURE(status))
        return nullptr;
    USet *set = ulocdata_getExemplarSet(data, nullptr, 0, ULOCDATA_ES_STANDARD, &status);
    ulocdata_close(data);
    if (U_FAILURE(status) || !set)
        return nullptr;
    auto exemplars = std::make_unique<icu::UnicodeSet>(*icu::UnicodeSet::fromUSet(set));
    uset_close(set);
    return exemplars;
}

QSet<QString> computeCollidingTokens(const platform::KeymapSnapshot &keymap, platform::AltKey side)
{
    LanguageLetters letters(keymap);
    QSet<QString> colliding;
    for (const auto &[token, keyName] : TokenKeyNames::table()) {
        if (token == QLatin1String("`"))
            continue;
        const std::uint32_t keycode = keymap.keycodeAt(keyName);
        if (keycode == 0)
            continue;
        const std::optional<QString> character = optionCharacter(keymap, keycode, side);
        if (character && (isAsciiPunctuation(*character) || letters.contains(*character)))
            colliding.insert(token);
    }
    return colliding;
}

} // namespace tavrix::KeyboardLayoutCollisions
