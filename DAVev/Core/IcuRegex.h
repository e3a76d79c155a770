#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace tavrix {

// A regular expression with ICU's syntax and Unicode classes ("\s", "\d" take every space and
// digit, not ASCII alone). Compiled once; matching is safe from any thread.
class IcuRegex {
public:
    // A pattern that does not compile matches nothing; patterns are the program's own.
    // `flags` are ICU's URegexpFlag values.
    explicit IcuRegex(const QString &pattern, uint32_t flags = 0);
    ~IcuRegex();
    IcuRegex(const IcuRegex &) = delete;
    IcuRegex &operator=(const IcuRegex &) = delete;

    // Where each group lies in the text, in UTF-16 units; a group that took no part has
    // start -1. Group 0 is the whole match.
    struct Match {
        struct Span {
            qsizetype start = -1;
            qsizetype length = 0;
        };
        QList<Span> groups;
        QString captured(const QString &text, int group) const;
    };

    std::optional<Match> firstMatch(const QString &text) const;
    QList<Match> allMatches(const QString &text) const;

private:
    QList<Match> matches(const QString &text, bool firstOnly) const;

    std::unique_ptr<icu::RegexPattern> m_pattern;
};

} // namespace tavrix
