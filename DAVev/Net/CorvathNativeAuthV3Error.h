#pragma once

#include <QString>

#include <exception>

namespace tavrix {

// What the sign-in client and the session controller raise.
class CorvathNativeAuthV3Error : public std::exception {
public:
    enum class Kind { server, network, invalidAuthorizationResponse, stateMismatch, accessDenied, invalidServerResponse };

    static CorvathNativeAuthV3Error server(int status, QString code, QString message);
    static CorvathNativeAuthV3Error network(QString message);
    static CorvathNativeAuthV3Error invalidAuthorizationResponse() { return CorvathNativeAuthV3Error(Kind::invalidAuthorizationResponse); }
    static CorvathNativeAuthV3Error stateMismatch() { return CorvathNativeAuthV3Error(Kind::stateMismatch); }
    static CorvathNativeAuthV3Error accessDenied() { return CorvathNativeAuthV3Error(Kind::accessDenied); }
    static CorvathNativeAuthV3Error invalidServerResponse() { return CorvathNativeAuthV3Error(Kind::invalidServerResponse); }

    Kind kind() const { return m_kind; }
    int status() const { return m_status; }
    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }

    bool operator==(const CorvathNativeAuthV3Error &other) const
    {
        return m_kind == other.m_kind && m_status == other.m_status && m_code == other.m_code && m_message == other.m_message;
    }
    const char *what() const noexcept override;

private:
    explicit CorvathNativeAuthV3Error(Kind kind) : m_kind(kind) {}

    Kind m_kind;
    int m_status = 0;
    QString m_code;
    QString m_message;
};

} // namespace tavrix
