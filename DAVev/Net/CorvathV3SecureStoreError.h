#pragma once

#include <QString>

#include <exception>

namespace tavrix {

// What the secure session stores raise.
class CorvathV3SecureStoreError : public std::exception {
public:
    enum class Kind { keychain, encodingFailed, tombstonePersistenceFailed };

    static CorvathV3SecureStoreError keychain(qint32 status) { return CorvathV3SecureStoreError(Kind::keychain, status); }
    static CorvathV3SecureStoreError encodingFailed() { return CorvathV3SecureStoreError(Kind::encodingFailed, 0); }
    static CorvathV3SecureStoreError tombstonePersistenceFailed()
    {
        return CorvathV3SecureStoreError(Kind::tombstonePersistenceFailed, 0);
    }

    Kind kind() const { return m_kind; }
    qint32 status() const { return m_status; }
    // The text for the user; a keyring failure says what to start or unlock.
    QString errorDescription() const;

    bool operator==(const CorvathV3SecureStoreError &other) const
    {
        return m_kind == other.m_kind && m_status == other.m_status;
    }
    const char *what() const noexcept override { return "secure store error"; }

private:
    CorvathV3SecureStoreError(Kind kind, qint32 status) : m_kind(kind), m_status(status) {}

    Kind m_kind;
    qint32 m_status;
};

} // namespace tavrix
