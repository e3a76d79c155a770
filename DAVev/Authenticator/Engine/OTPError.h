#pragma once

#include <QString>

#include <exception>

namespace tavrix {

// The one error of every reader of the one-time-password engine. It carries the offending
// text or number; callers turn the case into a localised message. Payloads may hold a whole
// pasted link (secret included), so what() names the case only.
class OTPError : public std::exception {
public:
    enum class Case {
        invalidScheme,
        unknownType,
        invalidBase32,
        secretTooShort,
        unknownAlgorithm,
        invalidDigits,
        invalidPeriod,
        malformedURI,
        issuerMismatch,
        missingSecret,
        missingCounter,
    };

    static OTPError invalidScheme(const QString &scheme);
    static OTPError unknownType(const QString &host);
    static OTPError invalidBase32(const QString &character);
    static OTPError secretTooShort(qint64 bytes);
    static OTPError unknownAlgorithm(const QString &text);
    static OTPError invalidDigits(const QString &text);
    static OTPError invalidPeriod(qint64 period);
    static OTPError malformedURI(const QString &text);
    static OTPError issuerMismatch(const QString &label, const QString &param);
    static OTPError missingSecret();
    static OTPError missingCounter();

    Case kind() const { return m_kind; }
    // The string payload (for issuerMismatch: the label's issuer).
    const QString &text() const { return m_text; }
    // The second string of issuerMismatch (the parameter's issuer).
    const QString &param() const { return m_param; }
    // The integer payload of invalidPeriod and secretTooShort.
    qint64 number() const { return m_number; }

    const char *what() const noexcept override;
    bool operator==(const OTPError &other) const;

private:
    OTPError(Case kind, QString text = {}, qint64 number = 0, QString param = {});

    Case m_kind;
    QString m_text;
    qint64 m_number;
    QString m_param;
};

} // namespace tavrix
