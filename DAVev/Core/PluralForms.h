#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <mutex>

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/strenum.h>
#include <unicode/unistr.h>

namespace tavrix {

// The CLDR plural categories of the interface languages ("one", "few", "many", "other" …), as
// ICU's plural rules give them. Callable from any thread: each language's rules are built once
// and kept under a lock. (Kept in its header: only the lookup and the tests use it.)
class PluralForms {
public:
    // The category `count` falls in for `code` (a language code such as "ru" or "pt-BR");
    // "other" for a code ICU does not know.
    static QString category(const QString &code, std::int64_t count)
    {
        const auto rules = rulesFor(code);
        // Counts are whole numbers far below 2^53, which a double holds exactly.
        return rules ? fromIcu(rules->select(static_cast<double>(count))) : QStringLiteral("other");
    }

    // Every category of `code` except "other", sorted; empty for a language without plural forms.
    static QStringList variantCategories(const QString &code)
    {
        const auto rules = rulesFor(code);
        if (!rules)
            return {};
        UErrorCode status = U_ZERO_ERROR;
        const std::unique_ptr<icu::StringEnumeration> keywords(rules->getKeywords(status));
        QStringList categories;
        while (U_SUCCESS(status) && keywords) {
            const icu::UnicodeString *keyword = keywords->snext(status);
            if (!keyword || U_FAILURE(status))
                break;
            if (fromIcu(*keyword) != QLatin1String("other"))
                categories << fromIcu(*keyword);
        }
        categories.sort();
        return categories;
    }

private:
    // Null when ICU has no rules for the code; such a language then reads only "other".
    static std::shared_ptr<const icu::PluralRules> rulesFor(const QString &code)
    {
        static std::mutex lock;
        static QHash<QString, std::shared_ptr<const icu::PluralRules>> cache;
        std::lock_guard guard(lock);
        const auto found = cache.constFind(code);
        if (found != cache.constEnd())
            return *found;
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale locale = icu::Locale::forLanguageTag(code.toStdString(), status);
        std::shared_ptr<const icu::PluralRules> rules;
        if (U_SUCCESS(status))
            rules.reset(icu::PluralRules::forLocale(locale, status));
        if (U_FAILURE(status))
            rules.reset();
        cache.insert(code, rules);
        return rules;
    }

    static QString fromIcu(const icu::UnicodeString &text)
    {
        return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
    }
};

} // namespace tavrix
