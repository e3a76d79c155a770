#include "DAVev/Core/LogRedaction.h"

#include "Platform/Files/Places.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>
#include <utility>
#include <vector>

namespace tavrix {

namespace {

icu::UnicodeString toIcu(const QString &text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()), static_cast<int32_t>(text.size()));
}

QString fromIcu(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

class Rule {
public:
    Rule(const char *pattern, const char *replacement) : m_replacement(icu::UnicodeString::fromUTF8(replacement))
    {
        UErrorCode status = U_ZERO_ERROR;
        UParseError where{};
        m_pattern.reset(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), where, status));
        if (U_FAILURE(status))
            m_pattern.reset();
    }

    // A pattern object is shared by all threads; each call makes its own matcher.
    icu::UnicodeString apply(const icu::UnicodeString &text) const
    {
        if (!m_pattern)
            return text;
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> matcher(m_pattern->matcher(text, status));
        if (U_FAILURE(status))
            return text;
        icu::UnicodeString result = matcher->replaceAll(m_replacement, status);
        return U_FAILURE(status) ? text : result;
    }

private:
    std::unique_ptr<icu::RegexPattern> m_pattern;
    icu::UnicodeString m_replacement;
};

// There is deliberately no word boundary before the parameter names: "apikey=" and
// "passcode=" lose their values too.
const std::vector<Rule> &fileRules()
{
    static const std::vector<Rule> rules = [] {
        std::vector<Rule> list;
        list.emplace_back(R"((?i)(otpauth(?:-migration)?://)\S+)", "$1<redacted>");
        list.emplace_back(R"((?i)(secret|token|code|key)=([^&\s]+))", "$1=<redacted>");
        return list;
    }();
    return rules;
}

// The user folders of macOS and of Linux both count as paths.
const std::vector<Rule> &diagnosticRules()
{
    static const std::vector<Rule> rules = [] {
        std::vector<Rule> list;
        list.emplace_back(R"((?i)\bhttps?://[^\s]+)", "<url>");
        list.emplace_back(R"((?i)\b[A-Z0-9._%+-]+@[A-Z0-9.-]+\.[A-Z]{2,}\b)", "<email>");
        list.emplace_back(R"((?:~|(?:/private)?/(?:Users|Volumes|var|tmp|home|root|media|mnt|run/media))/[^,;\n]+)", "<path>");
        list.emplace_back(R"(\b[A-Za-z0-9+/=_-]{24,}\b)", "<opaque>");
        return list;
    }();
    return rules;
}

QString shortenHome(const QString &text)
{
    const QString home = platform::Places::home();
    // A home of "/" would turn every slash into "~".
    if (home.isEmpty() || home == QLatin1String("/"))
        return text;
    QString result = text;
    return result.replace(home, QStringLiteral("~"), Qt::CaseSensitive);
}

icu::UnicodeString applyAll(const std::vector<Rule> &rules, icu::UnicodeString text)
{
    for (const Rule &rule : rules)
        text = rule.apply(text);
    return text;
}

} // namespace

QString LogRedaction::forFile(const QString &message)
{
    return fromIcu(applyAll(fileRules(), toIcu(shortenHome(message))));
}

QString LogRedaction::forDiagnostics(const QString &line)
{
    return fromIcu(applyAll(diagnosticRules(), toIcu(forFile(line))));
}

} // namespace tavrix
