#pragma once

#include <QByteArray>
#include <QIODevice>

namespace tavrix::platform {

// A request body Qt's network stack cannot rewind. When a connection closes before any answer,
// Qt takes it for a stale kept-alive connection and sends the request again if it can rewind
// the body; with this body it reports the failure instead, so no request is ever sent twice.
class UnrepeatableBody final : public QIODevice {
public:
    explicit UnrepeatableBody(QByteArray bytes, QObject *parent = nullptr);

    // Random access so the stack knows the length without buffering a copy first.
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_bytes.size(); }
    bool reset() override { return false; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    QByteArray m_bytes;
};

} // namespace tavrix::platform
