#include "DAVev/Core/LogRedaction.h"

#include "Platform/Files/Places.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <cctype>
#include <cstring>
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

    // The matches inside text[start, end), which the pattern sees with its surroundings (so
    // word boundaries at the edges are those of the whole text), each replaced literally.
    icu::UnicodeString applyWithin(const icu::UnicodeString &text, int32_t start, int32_t end) const
    {
        const icu::UnicodeString part(text, start, end - start);
        if (!m_pattern)
            return part;
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> matcher(m_pattern->matcher(text, status));
        if (U_FAILURE(status))
            return part;
        matcher->region(start, end, status);
        matcher->useTransparentBounds(true);
        icu::UnicodeString result;
        int32_t copied = start;
        while (U_SUCCESS(status) && matcher->find(status) && U_SUCCESS(status)) {
            result.append(text, copied, matcher->start(status) - copied).append(m_replacement);
            copied = matcher->end(status);
        }
        return U_FAILURE(status) ? part : result.append(text, copied, end - copied);
    }

private:
    std::unique_ptr<icu::RegexPattern> m_pattern;
    icu::UnicodeString m_replacement;
};

// The e-mail rule backtracks over a whole run of the characters it can match, so its cost grows
// with the square of the run ("a.a.a…" of 16,000 characters took seconds). A match never leaves
// such a run, so the rule runs on each run that holds an "@" and is no longer than an address
// can be (254 characters); a longer run holding an "@" is replaced whole.
constexpr int32_t longestAddress = 254;
const icu::UnicodeString emailMark = icu::UnicodeString::fromUTF8("<email>");

// The pattern's characters, letters in either case: [A-Z0-9._%+-] and "@". Under case folding
// [A-Z] also matches the long s and the Kelvin sign.
bool inAddress(char16_t c)
{
    return (c > 0 && c < 0x80 && (std::isalnum(c) || std::strchr("._%+-@", c))) || c == 0x017F || c == 0x212A;
}

icu::UnicodeString redactEmails(const Rule &rule, const icu::UnicodeString &text)
{
    icu::UnicodeString result;
    int32_t copied = 0;
    for (int32_t start = 0; start < text.length();) {
        int32_t end = start;
        bool hasAt = false;
        while (end < text.length() && inAddress(text[end]))
            hasAt |= text[end++] == u'@';
        if (hasAt) {
            result.append(text, copied, start - copied);
            result.append(end - start > longestAddress ? emailMark : rule.applyWithin(text, start, end));
            copied = end;
        }
        start = end == start ? start + 1 : end;
    }
    return result.append(text, copied, text.length() - copied);
}

// There is deliberately no word boundary before the parameter names: "apikey=" and
// "passcode=" lose their values too. Sign-in bodies and headers lose their secrets as well.
const std::vector<Rule> &fileRules()
{
    static const std::vector<Rule> rules = [] {
        std::vector<Rule> list;
        list.emplace_back(R"((?i)(otpauth(?:-migration)?://)\S+)", "$1<redacted>");
        list.emplace_back(R"((?i)(secret|token|code|key|password|state)=([^&\s]+))", "$1=<redacted>");
        list.emplace_back(R"re((?i)("(?:password|accessToken|refreshToken|codeVerifier|vaultKey|recoveryKey)"\s*:\s*)"(?:[^"\\]|\\.)*")re",
                          "$1\"<redacted>\"");
        list.emplace_back(R"((?i)(\bauthorization\s*:\s*(?:[a-z]+\s+)?)[^\s,;"]+)", "$1<redacted>");
        list.emplace_back(R"((?i)(\bx-csrf-token\s*:\s*)[^\s,;"]+)", "$1<redacted>");
        // Every value of a cookie header: \G continues where the previous pair ended.
        list.emplace_back(R"((?i)((?:\bcookie\s*:\s*|\G;\s*)[^=;\s]+=)[^;\s]+)", "$1<redacted>");
        return list;
    }();
    return rules;
}

// The user folders of macOS and of Linux both count as paths.
const Rule &emailRule()
{
    static const Rule rule(R"((?i)\b[A-Z0-9._%+-]+@[A-Z0-9.-]+\.[A-Z]{2,}\b)", "<email>");
    return rule;
}

// Applied in this order, the e-mail rule between the first two (`forDiagnostics`).
const std::vector<Rule> &diagnosticRules()
{
    static const std::vector<Rule> rules = [] {
        std::vector<Rule> list;
        list.emplace_back(R"((?i)\bhttps?://[^\s]+)", "<url>");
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
    const std::vector<Rule> &rules = diagnosticRules();
    icu::UnicodeString text = rules.front().apply(toIcu(forFile(line)));
    text = redactEmails(emailRule(), text);
    for (auto rule = rules.begin() + 1; rule != rules.end(); ++rule)
        text = rule->apply(text);
    return fromIcu(text);
}

} // namespace tavrix
