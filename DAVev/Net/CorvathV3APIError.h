#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace tavrix {

// The only error the web-service API client raises.
class CorvathV3APIError : public std::exception {
public:
    enum class Kind { http, network, invalidResponse };

    static CorvathV3APIError http(int status, QString code, QString message, QString requestId);
    static CorvathV3APIError network(QString message);
    static CorvathV3APIError invalidResponse() { return CorvathV3APIError(Kind::invalidResponse); }

    Kind kind() const { return m_kind; }
    std::optional<int> status() const;
    std::optional<QString> code() const;
    const QString &message() const { return m_message; }
    const QString &requestId() const { return m_requestId; }
    // The text for the user: the server's or the transport's message, else "error.net.requestFail".
    QString errorDescription() const;

    bool operator==(const CorvathV3APIError &other) const
    {
        return m_kind == other.m_kind && m_status == other.m_status && m_code == other.m_code
            && m_message == other.m_message && m_requestId == other.m_requestId;
    }
    const char *what() const noexcept override;

private:
    explicit CorvathV3APIError(Kind kind) : m_kind(kind) {}

    Kind m_kind;
    int m_status = 0;
    QString m_code;
    QString m_message;
    QString m_requestId;
};

} // namespace tavrix
