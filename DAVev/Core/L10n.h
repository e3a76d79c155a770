#pragma once

#include "DAVev/Core/StringFormat.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

namespace tavrix {

class StringTable;

// Looks up user-visible texts by dotted key in the chosen language's table, falling back to
// English and then to the key itself. Callable from any thread: the cached tables and the
// chosen language are read and replaced under one lock.
class L10n {
public:
    static QString string(const QString &key);
    // The text of counted `key` for `count`: the variant "key#<category>" of the current
    // language's plural category for `count`, else `key` itself (the "other" form), else the
    // same in English, else the key.
    static QString countedString(const QString &key, std::int64_t count);
    // The code in effect: one of the fifteen language codes, never "system".
    static QString currentCode();
    // The code the environment's languages select (LANGUAGE, then LC_ALL, LC_MESSAGES, LANG), or "en".
    static QString resolveSystemCode();
    // The first of `preferred` (locale names such as "de_DE.UTF-8" or "zh-Hant") that one of
    // the fifteen codes serves, or "en".
    static QString bestCode(const QStringList &preferred);

    // The stored choice of "tv.lang" (nothing when absent). Set by LocalizationManager, which
    // owns the preference; drops the cached table of the current language.
    static void setStoredChoice(const std::optional<QString> &code);
    // The folder holding the "<code>.lproj" folders; the resource bundle unless set (tests).
    static void setTablesFolder(const QString &folder);

private:
    static std::shared_ptr<const StringTable> table(const QString &code);
    static std::shared_ptr<const StringTable> englishTable();
    static std::shared_ptr<const StringTable> loadTable(const QString &code);
    static std::optional<QString> countedValue(const StringTable &table, const QString &code, const QString &key,
                                               std::int64_t count);
};

// The text of `key`, formatted printf-style with `arguments` when there are any (numbers in
// the system locale); without arguments a "%" in the text stays as it is.
template <typename... Arguments>
QString L(const QString &key, const Arguments &...arguments)
{
    if constexpr (sizeof...(Arguments) == 0)
        return L10n::string(key);
    else
        return StringFormat::format(L10n::string(key), {StringFormat::argument(arguments)...});
}

// The text of counted `key` in the plural form `count` asks for, formatted with `arguments`, or
// with `count` alone when there are none (so Lp("imgtools.count", n) reads "1 image", "5 images").
template <typename... Arguments>
QString Lp(const QString &key, std::int64_t count, const Arguments &...arguments)
{
    if constexpr (sizeof...(Arguments) == 0)
        return StringFormat::format(L10n::countedString(key, count), {StringFormat::argument(count)});
    else
        return StringFormat::format(L10n::countedString(key, count), {StringFormat::argument(arguments)...});
}

} // namespace tavrix
