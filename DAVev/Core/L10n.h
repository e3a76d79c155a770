#pragma once

#include "DAVev/Core/StringFormat.h"

#include <QString>
#include <QStringList>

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

} // namespace tavrix
