#include "DAVev/DevTools/Engine/DevCodec.h"

#include "Platform/Files/Utf8.h"

#include <unicode/brkiter.h>
#include <zlib.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace tavrix {

namespace {

constexpr char base32Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

int digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    int value = -1;
    if (u >= u'0' && u <= u'9')
        value = u - u'0';
    else if (u >= u'a' && u <= u'f')
        value = u - u'a' + 10;
    else if (u >= u'A' && u <= u'F')
        value = u - u'A' + 10;
    return value < base ? value : -1;
}

int base64Value(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 26;
    if (c >= u'0' && c <= u'9')
        return c - u'0' + 52;
    if (c == u'+')
        return 62;
    if (c == u'/')
        return 63;
    return -1;
}

// UTF-16 code units to text, every unpaired surrogate becoming U+FFFD.
QString fromCodeUnits(const std::vector<char16_t> &units)
{
    QString out;
    out.reserve(static_cast<qsizetype>(units.size()));
    for (std::size_t i = 0; i < units.size(); ++i) {
        const QChar unit(units[i]);
        if (unit.isHighSurrogate() && i + 1 < units.size() && QChar(units[i + 1]).isLowSurrogate()) {
            out.append(unit);
            out.append(QChar(units[++i]));
        } else if (unit.isSurrogate()) {
            out.append(QChar::ReplacementCharacter);
        } else {
            out.append(unit);
        }
    }
    return out;
}

// Symbols of `bitsPerSymbol` bits each, packed into whole bytes; left-over bits are dropped.
QByteArray packSymbols(const std::vector<int> &values, int bitsPerSymbol)
{
    QByteArray out;
    out.reserve(static_cast<qsizetype>(values.size()) * bitsPerSymbol / 8);
    quint32 buffer = 0;
    int pending = 0;
    for (const int value : values) {
        buffer = (buffer << bitsPerSymbol) | static_cast<quint32>(value);
        pending += bitsPerSymbol;
        if (pending >= 8) {
            pending -= 8;
            out.append(static_cast<char>((buffer >> pending) & 0xFF));
        }
        buffer &= (1u << pending) - 1;
    }
    return out;
}

std::optional<int> nextSemicolon(const QList<QStringView> &characters, qsizetype from, qsizetype within)
{
    const qsizetype end = std::min(characters.size(), from + within);
    for (qsizetype i = from; i < end; ++i) {
        if (characters[i] == u";")
            return static_cast<int>(i);
    }
    return std::nullopt;
}

// The character an entity name (the text between "&" and ";") stands for, if any.
std::optional<QString> entityCharacter(const QString &name)
{
    if (name.startsWith(u'#')) {
        QStringView rest = QStringView(name).mid(1);
        int base = 10;
        if (rest.startsWith(u'x') || rest.startsWith(u'X')) {
            rest = rest.mid(1);
            base = 16;
        }
        const auto scalar = DevCodec::readNumber(rest, base, 0xFFFFFFFFu);
        if (!scalar || *scalar > 0x10FFFF || (*scalar >= 0xD800 && *scalar <= 0xDFFF))
            return std::nullopt;
        return QStringView(QChar::fromUcs4(static_cast<char32_t>(*scalar))).toString();
    }
    static const std::array<std::pair<const char16_t *, char16_t>, 6> named{{
        {u"amp", u'&'}, {u"lt", u'<'}, {u"gt", u'>'}, {u"quot", u'"'}, {u"apos", u'\''}, {u"nbsp", u'\u00A0'},
    }};
    for (const auto &[entity, character] : named) {
        if (name == QStringView(entity))
            return QString(QChar(character));
    }
    return std::nullopt;
}

} // namespace

QList<QStringView> DevCodec::characters(const QString &text)
{
    QList<QStringView> out;
    if (text.isEmpty())
        return out;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> iterator(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        for (qsizetype i = 0; i < text.size(); ++i)
            out.append(QStringView(text).mid(i, 1));
        return out;
    }
    const icu::UnicodeString alias(false, reinterpret_cast<const UChar *>(text.constData()), static_cast<int32_t>(text.size()));
    iterator->setText(alias);
    int32_t start = iterator->first();
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; start = end, end = iterator->next())
        out.append(QStringView(text).mid(start, end - start));
    return out;
}

std::optional<quint32> DevCodec::readNumber(QStringView digits, int base, quint32 maximum)
{
    bool negative = false;
    if (!digits.isEmpty() && (digits.front() == u'+' || digits.front() == u'-')) {
        negative = digits.front() == u'-';
        digits = digits.mid(1);
    }
    if (digits.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    for (const QChar c : digits) {
        const int digit = digitValue(c, base);
        if (digit < 0)
            return std::nullopt;
        value = value * static_cast<quint64>(base) + static_cast<quint64>(digit);
        if (value > maximum)
            return std::nullopt;
    }
    if (negative && value != 0)
        return std::nullopt;
    return static_cast<quint32>(value);
}

quint32 DevCodec::crc32(const QByteArray &bytes)
{
    return static_cast<quint32>(
        crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef *>(bytes.constData()), static_cast<size_t>(bytes.size())));
}

QString DevCodec::hexEncode(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

std::optional<QByteArray> DevCodec::hexDecode(const QString &text)
{
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace())
            digits.append(c);
    }
    if (digits.size() % 2 != 0)
        return std::nullopt;
    QByteArray out;
    out.reserve(digits.size() / 2);
    for (qsizetype i = 0; i < digits.size(); i += 2) {
        const auto byte = readNumber(QStringView(digits).mid(i, 2), 16, 0xFF);
        if (!byte)
            return std::nullopt;
        out.append(static_cast<char>(*byte));
    }
    return out;
}

QString DevCodec::base64Encode(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

std::optional<QByteArray> DevCodec::base64Decode(const QString &text)
{
    QString padded = text.trimmed();
    const qsizetype remainder = characters(padded).size() % 4;
    if (remainder != 0)
        padded.append(QString(4 - remainder, u'='));

    std::vector<int> values;
    bool paddingSeen = false;
    for (const QChar c : padded) {
        if (c == u'=') {
            paddingSeen = true;
            continue;
        }
        const int value = base64Value(c.unicode());
        if (value < 0)
            continue;
        if (paddingSeen)
            return std::nullopt;
        values.push_back(value);
    }
    if (values.size() % 4 == 1)
        return std::nullopt;
    return packSymbols(values, 6);
}

QString DevCodec::percentEncode(const QString &text)
{
    if (!text.isValidUtf16())
        return text;
    return QString::fromLatin1(text.toUtf8().toPercentEncoding());
}

std::optional<QString> DevCodec::percentDecode(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '%') {
            out.append(bytes[i]);
            continue;
        }
        const int high = i + 2 < bytes.size() ? digitValue(QChar(bytes[i + 1]), 16) : -1;
        const int low = high >= 0 ? digitValue(QChar(bytes[i + 2]), 16) : -1;
        if (low < 0)
            return std::nullopt;
        out.append(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return platform::Utf8::strictText(out);
}

QString DevCodec::unicodeEscape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text[i];
        if (unit.unicode() <= 0x7F)
            out.append(unit);
        else
            out.append(QStringLiteral("\\u%1").arg(unit.unicode(), 4, 16, QLatin1Char('0')));
    }
    return out;
}

QString DevCodec::unicodeUnescape(const QString &text)
{
    const QList<QStringView> chars = characters(text);
    std::vector<char16_t> units;
    units.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < chars.size();) {
        if (chars[i] == u"\\" && i + 5 < chars.size() && chars[i + 1] == u"u") {
            QString digits;
            for (qsizetype k = i + 2; k < i + 6; ++k)
                digits.append(chars[k]);
            if (const auto unit = readNumber(digits, 16, 0xFFFF)) {
                units.push_back(static_cast<char16_t>(*unit));
                i += 6;
                continue;
            }
        }
        for (const QChar unit : chars[i])
            units.push_back(unit.unicode());
        ++i;
    }
    return fromCodeUnits(units);
}

QString DevCodec::htmlEscape(const QString &text)
{
    QString out = text;
    out.replace(u'&', QStringLiteral("&amp;"));
    out.replace(u'<', QStringLiteral("&lt;"));
    out.replace(u'>', QStringLiteral("&gt;"));
    out.replace(u'"', QStringLiteral("&quot;"));
    out.replace(u'\'', QStringLiteral("&#39;"));
    return out;
}

QString DevCodec::htmlUnescape(const QString &text)
{
    constexpr qsizetype window = 12;
    const QList<QStringView> chars = characters(text);
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < chars.size();) {
        if (chars[i] == u"&") {
            if (const auto semicolon = nextSemicolon(chars, i + 1, window)) {
                QString name;
                for (qsizetype k = i + 1; k < *semicolon; ++k)
                    name.append(chars[k]);
                if (const auto character = entityCharacter(name)) {
                    out.append(*character);
                    i = *semicolon + 1;
                    continue;
                }
            }
        }
        out.append(chars[i]);
        ++i;
    }
    return out;
}

QString DevCodec::base32Encode(const QByteArray &bytes)
{
    QString out;
    quint32 buffer = 0;
    int pending = 0;
    for (const char byte : bytes) {
        buffer = (buffer << 8) | static_cast<quint8>(byte);
        pending += 8;
        while (pending >= 5) {
            pending -= 5;
            out.append(QLatin1Char(base32Alphabet[(buffer >> pending) & 0x1F]));
        }
        buffer &= (1u << pending) - 1;
    }
    if (pending > 0)
        out.append(QLatin1Char(base32Alphabet[(buffer << (5 - pending)) & 0x1F]));
    while (out.size() % 8 != 0)
        out.append(u'=');
    return out;
}

std::optional<QByteArray> DevCodec::base32Decode(const QString &text)
{
    std::vector<int> values;
    for (const QChar c : text.toUpper()) {
        if (c.isSpace() || c == u'=')
            continue;
        const char *found = c.unicode() < 0x80 && c.unicode() != 0 ? std::strchr(base32Alphabet, c.toLatin1()) : nullptr;
        if (!found)
            return std::nullopt;
        values.push_back(static_cast<int>(found - base32Alphabet));
    }
    return packSymbols(values, 5);
}

} // namespace tavrix
