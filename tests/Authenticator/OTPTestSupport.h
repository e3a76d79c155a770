#pragma once

#include "DAVev/Authenticator/Engine/OTPAccount.h"
#include "DAVev/Authenticator/Engine/OTPError.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace tavrix {

inline void PrintTo(const OTPError &error, std::ostream *out)
{
    *out << "OTPError(" << int(error.kind()) << ", \"" << error.text().toStdString() << "\", " << error.number()
         << ", \"" << error.param().toStdString() << "\")";
}

} // namespace tavrix

namespace tavrix::test {

// The error `run` throws, or a failed expectation when it throws none.
template <typename Run>
std::optional<OTPError> thrownBy(Run run)
{
    try {
        run();
    } catch (const OTPError &error) {
        return error;
    }
    ADD_FAILURE() << "no OTPError was thrown";
    return std::nullopt;
}

// A small protobuf encoder for building migration payloads in tests.
class ProtobufWriter {
public:
    ProtobufWriter &varint(quint64 value)
    {
        do {
            quint8 byte = value & 0x7F;
            value >>= 7;
            if (value)
                byte |= 0x80;
            m_bytes.append(char(byte));
        } while (value);
        return *this;
    }
    ProtobufWriter &tag(quint64 field, quint64 wireType) { return varint(field << 3 | wireType); }
    ProtobufWriter &bytesField(quint64 field, const QByteArray &value)
    {
        tag(field, 2).varint(quint64(value.size()));
        m_bytes.append(value);
        return *this;
    }
    ProtobufWriter &varintField(quint64 field, quint64 value) { return tag(field, 0).varint(value); }
    ProtobufWriter &raw(const QByteArray &bytes)
    {
        m_bytes.append(bytes);
        return *this;
    }
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

} // namespace tavrix::test
