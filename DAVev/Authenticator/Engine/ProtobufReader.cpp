#include "DAVev/Authenticator/Engine/ProtobufReader.h"

#include "DAVev/Authenticator/Engine/OTPError.h"

namespace tavrix {

namespace {
constexpr int maximumVarintBytes = 10;
}

quint64 ProtobufReader::readVarint()
{
    quint64 value = 0;
    for (int index = 0; index < maximumVarintBytes; ++index) {
        if (atEnd()) {
            m_position = m_bytes.size();
            throw OTPError::malformedURI(QStringLiteral("protobuf: truncated varint"));
        }
        const quint8 byte = quint8(m_bytes.at(m_position++));
        const quint64 group = index == maximumVarintBytes - 1 ? (byte & 0x01) : (byte & 0x7F);
        value |= group << (7 * index);
        if (!(byte & 0x80))
            return value;
    }
    throw OTPError::malformedURI(QStringLiteral("protobuf: truncated varint"));
}

QByteArray ProtobufReader::readLengthDelimited()
{
    const quint64 length = readVarint();
    const quint64 remaining = quint64(m_bytes.size() - m_position);
    if (length > remaining)
        throw OTPError::malformedURI(QStringLiteral("protobuf: bad length"));
    const QByteArray value = m_bytes.sliced(m_position, qsizetype(length));
    m_position += qsizetype(length);
    return value;
}

void ProtobufReader::skip(quint64 count)
{
    const quint64 remaining = atEnd() ? 0 : quint64(m_bytes.size() - m_position);
    m_position = count >= remaining ? m_bytes.size() : m_position + qsizetype(count);
}

} // namespace tavrix
