#include "DAVev/Core/StringFormat.h"

#include <charconv>
#include <optional>

namespace tavrix {

namespace {

struct Spec {
    std::optional<int> position; // 1-based, from "%n$"
    QString flags;
    int width = 0;
    std::optional<int> precision;
    QChar conversion;
};

// Reads a specifier after its "%"; `at` ends past it. Nothing when the text is not one.
std::optional<Spec> readSpec(const QString &text, qsizetype &at)
{
    Spec spec;
    const auto digits = [&] {
        int value = 0;
        while (at < text.size() && text.at(at).isDigit() && value < 10000)
            value = value * 10 + text.at(at++).digitValue();
        return value;
    };
    const qsizetype start = at;
    if (at < text.size() && text.at(at).isDigit() && text.at(at) != QLatin1Char('0')) {
        const int number = digits();
        if (at < text.size() && text.at(at) == QLatin1Char('$')) {
            spec.position = number;
            ++at;
        } else {
            at = start;
        }
    }
    while (at < text.size() && QStringLiteral("-+ 0#").contains(text.at(at)))
        spec.flags += text.at(at++);
    spec.width = digits();
    if (at < text.size() && text.at(at) == QLatin1Char('.')) {
        ++at;
        spec.precision = digits();
    }
    while (at < text.size() && QStringLiteral("hlqLzjt").contains(text.at(at)))
        ++at;
    if (at >= text.size() || !QStringLiteral("@sdiuxXofFeEgGc").contains(text.at(at)))
        return std::nullopt;
    spec.conversion = text.at(at++);
    return spec;
}

// printf's rounding (the exact binary value, ties to even), then the locale's symbols.
QString localizedDouble(double value, char conversion, int precision, const QLocale &locale)
{
    const char lower = char(QChar::toLower(uint(conversion)));
    const std::chars_format style = lower == 'f' ? std::chars_format::fixed
        : lower == 'e'                           ? std::chars_format::scientific
                                                 : std::chars_format::general;
    char buffer[512];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, style, precision);
    if (error != std::errc())
        return QString::number(value);
    QString text = QString::fromLatin1(buffer, end - buffer);
    text.replace(QLatin1Char('.'), locale.decimalPoint());
    if (text.startsWith(QLatin1Char('-')))
        text.replace(0, 1, locale.negativeSign());
    return conversion == lower ? text : text.toUpper();
}

QString plainNumber(const StringFormat::Argument &argument)
{
    if (const auto *value = std::get_if<std::int64_t>(&argument))
        return QString::number(*value);
    if (const auto *value = std::get_if<std::uint64_t>(&argument))
        return QString::number(*value);
    return {};
}

QString render(const Spec &spec, const StringFormat::Argument &argument, const QLocale &locale)
{
    if (const auto *text = std::get_if<QString>(&argument))
        return spec.precision && (spec.conversion == QLatin1Char('@') || spec.conversion == QLatin1Char('s'))
            ? text->left(*spec.precision)
            : *text;
    const char c = spec.conversion.toLatin1();
    const double asDouble = std::visit(
        [](const auto &v) -> double {
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, QString>)
                return 0;
            else
                return static_cast<double>(v);
        },
        argument);
    const bool isDouble = std::holds_alternative<double>(argument);
    switch (c) {
    case 'f': case 'F': case 'e': case 'E': case 'g': case 'G':
        return localizedDouble(asDouble, c, spec.precision.value_or(6), locale);
    case 'x': case 'X': case 'o': {
        if (isDouble)
            return localizedDouble(asDouble, 'g', 6, locale);
        const auto *signedValue = std::get_if<std::int64_t>(&argument);
        const std::uint64_t value = signedValue ? static_cast<std::uint64_t>(*signedValue) : std::get<std::uint64_t>(argument);
        const QString digits = QString::number(value, c == 'o' ? 8 : 16);
        return c == 'X' ? digits.toUpper() : digits;
    }
    case 'c':
        if (const auto *value = std::get_if<std::int64_t>(&argument); value && *value > 0 && *value < 0x110000) {
            const char32_t character = static_cast<char32_t>(*value);
            return QStringView(QChar::fromUcs4(character)).toString();
        }
        return plainNumber(argument);
    default:
        // %@ and %s of a number, and %d of a double, show the number as it is.
        return isDouble ? localizedDouble(asDouble, 'g', 6, locale) : plainNumber(argument);
    }
}

QString pad(QString text, const Spec &spec, bool numeric)
{
    if (numeric && spec.flags.contains(QLatin1Char('+')) && !text.startsWith(QLatin1Char('-')))
        text.prepend(QLatin1Char('+'));
    if (text.size() >= spec.width)
        return text;
    if (spec.flags.contains(QLatin1Char('-')))
        return text.leftJustified(spec.width, QLatin1Char(' '));
    if (numeric && spec.flags.contains(QLatin1Char('0'))) {
        const qsizetype sign = text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')) ? 1 : 0;
        return text.left(sign) + QString(spec.width - text.size(), QLatin1Char('0')) + text.mid(sign);
    }
    return text.rightJustified(spec.width, QLatin1Char(' '));
}

} // namespace

QString StringFormat::format(const QString &pattern, const std::vector<Argument> &arguments, const QLocale &locale)
{
    QString out;
    size_t nextArgument = 0;
    qsizetype at = 0;
    while (at < pattern.size()) {
        const QChar c = pattern.at(at++);
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        if (at < pattern.size() && pattern.at(at) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++at;
            continue;
        }
        const qsizetype specStart = at - 1;
        const auto spec = readSpec(pattern, at);
        size_t index = 0;
        if (spec)
            index = spec->position ? size_t(*spec->position - 1) : nextArgument++;
        if (!spec || index >= arguments.size()) {
            // Left as written: a translator's bad specifier must not swallow text or read garbage.
            out += pattern.mid(specStart, at - specStart);
            continue;
        }
        const bool numeric = !std::holds_alternative<QString>(arguments[index]) && spec->conversion != QLatin1Char('@')
            && spec->conversion != QLatin1Char('s') && spec->conversion != QLatin1Char('c');
        out += pad(render(*spec, arguments[index], locale), *spec, numeric);
    }
    return out;
}

} // namespace tavrix
