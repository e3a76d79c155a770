#include "DAVev/Authenticator/Engine/OTPError.h"

#include <utility>

namespace tavrix {

OTPError::OTPError(Case kind, QString text, qint64 number, QString param)
    : m_kind(kind), m_text(std::move(text)), m_number(number), m_param(std::move(param))
{
}

OTPError OTPError::invalidScheme(const QString &scheme) { return {Case::invalidScheme, scheme}; }
OTPError OTPError::unknownType(const QString &host) { return {Case::unknownType, host}; }
OTPError OTPError::invalidBase32(const QString &character) { return {Case::invalidBase32, character}; }
OTPError OTPError::secretTooShort(qint64 bytes) { return {Case::secretTooShort, {}, bytes}; }
OTPError OTPError::unknownAlgorithm(const QString &text) { return {Case::unknownAlgorithm, text}; }
OTPError OTPError::invalidDigits(const QString &text) { return {Case::invalidDigits, text}; }
OTPError OTPError::invalidPeriod(qint64 period) { return {Case::invalidPeriod, {}, period}; }
OTPError OTPError::malformedURI(const QString &text) { return {Case::malformedURI, text}; }
OTPError OTPError::issuerMismatch(const QString &label, const QString &param) { return {Case::issuerMismatch, label, 0, param}; }
OTPError OTPError::missingSecret() { return {Case::missingSecret}; }
OTPError OTPError::missingCounter() { return {Case::missingCounter}; }

const char *OTPError::what() const noexcept
{
    switch (m_kind) {
    case Case::invalidScheme: return "OTP link: the scheme is not the expected one";
    case Case::unknownType: return "OTP link: the type is neither totp nor hotp";
    case Case::invalidBase32: return "OTP secret: a character is not Base32";
    case Case::secretTooShort: return "OTP secret: shorter than 80 bits";
    case Case::unknownAlgorithm: return "OTP link: the algorithm is not SHA1, SHA256 or SHA512";
    case Case::invalidDigits: return "OTP link: the digit count is not an integer";
    case Case::invalidPeriod: return "OTP account: the period is not a whole number of seconds of at least 1";
    case Case::malformedURI: return "OTP link: the text is not a readable link or payload";
    case Case::issuerMismatch: return "OTP link: the label's issuer differs from the issuer parameter";
    case Case::missingSecret: return "OTP account: the secret is missing or empty";
    case Case::missingCounter: return "OTP link: a counter-based link has no valid counter";
    }
    return "OTP error";
}

bool OTPError::operator==(const OTPError &other) const
{
    return m_kind == other.m_kind && m_text == other.m_text && m_number == other.m_number && m_param == other.m_param;
}

} // namespace tavrix
