#pragma once

#include <QByteArray>

namespace tavrix {

// A cursor over protobuf wire bytes. Every length and skip is measured against what remains,
// so no input reads outside the bytes or stalls the cursor.
class ProtobufReader {
public:
    explicit ProtobufReader(QByteArray bytes) : m_bytes(std::move(bytes)) {}

    bool atEnd() const { return m_position >= m_bytes.size(); }
    qsizetype position() const { return m_position; }

    // A base-128 varint of at most 10 bytes (the 10th adds bit 63 only). Throws
    // OTPError::malformedURI("protobuf: truncated varint") when the bytes end first (the
    // cursor then stands at the end) or the 10th byte still continues (10 bytes on).
    quint64 readVarint();
    // A varint length, then that many bytes. Throws the varint's error, or
    // OTPError::malformedURI("protobuf: bad length") when the length exceeds what remains
    // (the cursor then stands right after the length).
    QByteArray readLengthDelimited();
    // Moves `count` bytes on, stopping at the end.
    void skip(quint64 count);

private:
    QByteArray m_bytes;
    qsizetype m_position = 0;
};

} // namespace tavrix
