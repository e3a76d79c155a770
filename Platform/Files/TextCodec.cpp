#include "Platform/Files/TextCodec.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <algorithm>
#include <array>
#include <memory>

namespace tavrix::platform {

namespace {

struct KnownMark {
    const char *encoding;
    QByteArrayView bytes;
};

// UTF-32LE before UTF-16LE: its mark begins with the other's.
const std::array<KnownMark, 5> knownMarks{{
    {"UTF-8", QByteArrayView("\xEF\xBB\xBF", 3)},
    {"UTF-32LE", QByteArrayView("\xFF\xFE\x00\x00", 4)},
    {"UTF-32BE", QByteArrayView("\x00\x00\xFE\xFF", 4)},
    {"UTF-16LE", QByteArrayView("\xFF\xFE", 2)},
    {"UTF-16BE", QByteArrayView("\xFE\xFF", 2)},
}};

// The code page leaves five bytes undefined; ICU's tables give them the C1 controls of the same
// numbers, and no other byte of it decodes to those.
bool hasWindows1252Hole(const QString &encoding, const QString &text)
{
    if (encoding.compare(QLatin1String("windows-1252"), Qt::CaseInsensitive) != 0)
        return false;
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return u == 0x81 || u == 0x8D || u == 0x8F || u == 0x90 || u == 0x9D;
    });
}

struct ConverterCloser {
    void operator()(UConverter *converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// A converter that stops at the first sequence it cannot convert, in either direction.
Converter strictConverter(const QString &encoding)
{
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(encoding.toLatin1().constData(), &status));
    if (U_FAILURE(status))
        return nullptr;
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    return U_FAILURE(status) ? nullptr : std::move(converter);
}

} // namespace

std::optional<QString> TextCodec::decode(QByteArrayView bytes, const QString &encoding)
{
    Converter converter = strictConverter(encoding);
    if (!converter)
        return std::nullopt;
    const auto size = static_cast<int32_t>(bytes.size());
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_toUChars(converter.get(), nullptr, 0, bytes.data(), size, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return std::nullopt;
    QString text(length, Qt::Uninitialized);
    status = U_ZERO_ERROR;
    ucnv_toUChars(converter.get(), reinterpret_cast<UChar *>(text.data()), length, bytes.data(), size, &status);
    if (U_FAILURE(status) || hasWindows1252Hole(encoding, text))
        return std::nullopt;
    return text;
}

std::optional<QByteArray> TextCodec::encode(const QString &text, const QString &encoding)
{
    Converter converter = strictConverter(encoding);
    if (!converter || hasWindows1252Hole(encoding, text))
        return std::nullopt;
    const UChar *source = reinterpret_cast<const UChar *>(text.utf16());
    const auto size = static_cast<int32_t>(text.size());
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_fromUChars(converter.get(), nullptr, 0, source, size, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return std::nullopt;
    QByteArray bytes(length, Qt::Uninitialized);
    status = U_ZERO_ERROR;
    ucnv_fromUChars(converter.get(), bytes.data(), length, source, size, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    return bytes;
}

std::optional<TextCodec::Mark> TextCodec::detectByteOrderMark(QByteArrayView bytes)
{
    for (const KnownMark &mark : knownMarks) {
        if (bytes.startsWith(mark.bytes))
            return Mark{QString::fromLatin1(mark.encoding), int(mark.bytes.size())};
    }
    return std::nullopt;
}

QByteArray TextCodec::byteOrderMark(const QString &encoding)
{
    for (const KnownMark &mark : knownMarks) {
        if (encoding == QLatin1String(mark.encoding))
            return mark.bytes.toByteArray();
    }
    return {};
}

} // namespace tavrix::platform
