#include "DAVev/Authenticator/Engine/OTPAuthMigration.h"

#include "DAVev/Authenticator/Engine/OTPError.h"
#include "DAVev/Authenticator/Engine/OTPLabel.h"
#include "DAVev/Authenticator/Engine/ProtobufReader.h"
#include "DAVev/Authenticator/Engine/UriReference.h"
#include "DAVev/Core/StandardBase64.h"
#include "Platform/Files/Utf8.h"

namespace tavrix {

namespace {

enum WireType : quint64 { varint = 0, fixed64 = 1, lengthDelimited = 2, fixed32 = 5 };

struct FieldTag {
    quint64 field;
    quint64 wireType;
};

FieldTag readTag(ProtobufReader &reader)
{
    const quint64 tag = reader.readVarint();
    return {tag >> 3, tag & 0x07};
}

// Skips one value by its wire type; false for a wire type that has no known size.
bool skipValue(ProtobufReader &reader, quint64 wireType)
{
    switch (wireType) {
    case varint: reader.readVarint(); return true;
    case fixed64: reader.skip(8); return true;
    case lengthDelimited: reader.readLengthDelimited(); return true;
    case fixed32: reader.skip(4); return true;
    default: return false;
    }
}

template <typename Read>
auto readOrDefault(Read read) -> decltype(read())
{
    try {
        return read();
    } catch (const OTPError &) {
        return {};
    }
}

struct Entry {
    QByteArray secret;
    QString name;
    std::optional<QString> issuer;
    OTPAlgorithm algorithm = OTPAlgorithm::sha1;
    OTPDigits digits = OTPDigits::six();
    OTPType type = OTPType::totp;
    quint64 counter = 0;
};

void readEntryField(ProtobufReader &reader, FieldTag tag, Entry &entry)
{
    const auto text = [&] { return platform::Utf8::text(readOrDefault([&] { return reader.readLengthDelimited(); })); };
    const auto number = [&] { return readOrDefault([&] { return reader.readVarint(); }); };
    if (tag.wireType == lengthDelimited && tag.field >= 1 && tag.field <= 3) {
        if (tag.field == 1)
            entry.secret = readOrDefault([&] { return reader.readLengthDelimited(); });
        else if (tag.field == 2)
            entry.name = text();
        else
            entry.issuer = text();
    } else if (tag.wireType == varint && tag.field >= 4 && tag.field <= 7) {
        const quint64 value = number();
        if (tag.field == 4)
            entry.algorithm = value == 2 ? OTPAlgorithm::sha256 : value == 3 ? OTPAlgorithm::sha512 : OTPAlgorithm::sha1;
        else if (tag.field == 5)
            entry.digits = value == 2 ? OTPDigits::eight() : OTPDigits::six();
        else if (tag.field == 6)
            entry.type = value == 1 ? OTPType::hotp : OTPType::totp;
        else
            entry.counter = value;
    } else {
        // Unknown sizes are ignored: reading goes on right after the tag.
        readOrDefault([&] { return skipValue(reader, tag.wireType); });
    }
}

OTPAccount accountOf(const Entry &entry)
{
    std::optional<QString> issuer;
    QString accountName = entry.name;
    if (entry.issuer) {
        if (!entry.issuer->isEmpty())
            issuer = entry.issuer;
    } else if (const auto label = OTPLabel::split(entry.name)) {
        if (!label->issuer.isEmpty())
            issuer = label->issuer;
        accountName = label->accountName;
    }
    return OTPAccount{QUuid::createUuid(), issuer, accountName, entry.type, entry.secret, entry.algorithm, entry.digits, 30, entry.counter};
}

// One account entry; never fails, but drops an entry without a secret or with a broken tag.
std::optional<OTPAccount> decodeOtpParameters(const QByteArray &bytes)
{
    ProtobufReader reader(bytes);
    Entry entry;
    while (!reader.atEnd()) {
        FieldTag tag;
        try {
            tag = readTag(reader);
        } catch (const OTPError &) {
            return std::nullopt;
        }
        readEntryField(reader, tag, entry);
    }
    if (entry.secret.isEmpty())
        return std::nullopt;
    return accountOf(entry);
}

QString paddedToQuads(QString base64)
{
    while (base64.size() % 4 != 0)
        base64.append(u'=');
    return base64;
}

} // namespace

QList<OTPAccount> OTPAuthMigration::parse(const QString &text)
{
    const auto uri = UriReference::parse(text);
    if (!uri)
        throw OTPError::malformedURI(text);
    if (!uri->scheme())
        throw OTPError::invalidScheme(QString());
    if (uri->scheme()->toLower() != u"otpauth-migration")
        throw OTPError::invalidScheme(*uri->scheme());
    const auto data = uri->firstValue(u"data");
    if (!data)
        throw OTPError::malformedURI(text);
    const auto payload = StandardBase64::decode(paddedToQuads(*data));
    if (!payload)
        throw OTPError::malformedURI(text);
    return decodePayload(*payload);
}

QList<OTPAccount> OTPAuthMigration::decodePayload(const QByteArray &payload)
{
    QList<OTPAccount> accounts;
    ProtobufReader reader(payload);
    while (!reader.atEnd()) {
        const FieldTag tag = readTag(reader);
        if (tag.field == 1 && tag.wireType == lengthDelimited) {
            if (auto account = decodeOtpParameters(reader.readLengthDelimited()))
                accounts.append(std::move(*account));
        } else if (!skipValue(reader, tag.wireType)) {
            throw OTPError::malformedURI(QStringLiteral("protobuf: unknown wire type %1").arg(tag.wireType));
        }
    }
    return accounts;
}

} // namespace tavrix
