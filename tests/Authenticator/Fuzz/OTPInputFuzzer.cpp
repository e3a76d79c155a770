// Feeds arbitrary input to the readers of outside data: pasted or scanned links, migration
// payloads and stored account records. The first byte picks the reader (its value modulo 3:
// "0" link text, "1" payload bytes, "2" account JSON). A crash, a sanitizer report, a hang or
// a broken invariant below is a failure.
#include "DAVev/Authenticator/Engine/Base32.h"
#include "DAVev/Authenticator/Engine/OTPAccount.h"
#include "DAVev/Authenticator/Engine/OTPAuthMigration.h"
#include "DAVev/Authenticator/Engine/OTPAuthURI.h"
#include "DAVev/Authenticator/Engine/OTPError.h"
#include "DAVev/Authenticator/Engine/OTPImport.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tavrix;

namespace {

void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// Whatever a reader accepts can be written as a link and read back, and its secret survives Base32.
void checkAccounts(const QList<OTPAccount> &accounts)
{
    for (const OTPAccount &account : accounts) {
        require(!account.secret.isEmpty() && account.period >= 1, "a read account has a secret and a period");
        require(Base32::decode(Base32::encode(account.secret, false)) == account.secret, "Base32 round trip");
        try {
            const OTPAccount again = OTPAuthURI::parse(OTPAuthURI::serialize(account, true));
            require(again.secret == account.secret && again.type == account.type, "written link reads back");
        } catch (const OTPError &) {
            require(false, "a written link is always readable");
        }
    }
}

void readLink(const QByteArray &bytes)
{
    try {
        const QList<OTPAccount> accounts = OTPImport::parse(QString::fromUtf8(bytes));
        checkAccounts(accounts);
    } catch (const OTPError &) {
    }
}

void readPayload(const QByteArray &bytes)
{
    try {
        checkAccounts(OTPAuthMigration::decodePayload(bytes));
    } catch (const OTPError &) {
    }
}

void readRecord(const QByteArray &bytes)
{
    const auto json = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (json.is_discarded())
        return;
    if (const auto account = OTPAccount::fromJson(json))
        require(OTPAccount::fromJson(account->toJson()) == account, "JSON round trip");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    switch (data[0] % 3) {
    case 0: readLink(rest); break;
    case 1: readPayload(rest); break;
    default: readRecord(rest); break;
    }
    return 0;
}
