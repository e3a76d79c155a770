// Feeds arbitrary input to the readers of what the web service and the browser send: the
// sign-in answers (browser login, authorisation, token, identity), the stored session, the
// problem document of an error answer, the product's answers (the account, the favourites) and
// the sign-in callback address. The first byte picks the reader (counted from the digit "0",
// modulo 9, so each reader's seeds begin with its digit). A reader may refuse the input, with
// the error it documents, but must never crash, throw anything else, trip a sanitizer or hang;
// what it accepts must keep the rules below.
#include "DAVev/Core/JsonReader.h"
#include "DAVev/Favorites/FavoriteWire.h"
#include "DAVev/Net/CorvathNativeAuthV3Client.h"
#include "DAVev/Net/CorvathNativeAuthV3Wire.h"
#include "DAVev/Net/CorvathNativeSessionV3.h"
#include "DAVev/Net/CorvathProblemV3.h"
#include "DAVev/Net/TavrixV3Wire.h"
#include "Platform/Net/HttpTypes.h"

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

// The record `bytes` hold, as the clients read an answer's body; nothing when refused.
template <typename Record>
std::optional<Record> record(const QByteArray &bytes)
{
    try {
        return Record::fromJson(JsonReader(JsonReader::parse(bytes)));
    } catch (const JsonReader::Error &) {
        return std::nullopt;
    }
}

void readSession(const QByteArray &bytes)
{
    if (const auto session = record<CorvathNativeSessionV3>(bytes)) {
        const nlohmann::json stored = session->toJson();
        require(CorvathNativeSessionV3::fromJson(JsonReader(stored)) == *session, "session round trip");
    }
}

// The second byte gives the answer's status, 400 to 599.
void readProblem(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    platform::HttpResponse response;
    response.status = 400 + static_cast<unsigned char>(bytes[0]) % 200;
    response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/problem+json")));
    const QByteArray body = bytes.mid(1);
    if (const auto problem = CorvathProblemV3::read(body, response))
        require(problem->status == response.status && !problem->code.isEmpty(), "a taken problem matches its answer");
}

void readMe(const QByteArray &bytes)
{
    if (const auto me = record<TavrixMeV3Wire>(bytes))
        me->user.isValid();
}

// A favourite the list gives reads back unchanged after being uploaded again.
void readFavorites(const QByteArray &bytes)
{
    const auto list = record<FavoriteListV3Wire>(bytes);
    if (!list)
        return;
    const auto favorites = FavoriteWire::validatedFavorites(*list);
    if (!favorites)
        return;
    for (const Favorite &favorite : *favorites) {
        const nlohmann::json uploaded = FavoriteWire::from(favorite).toJson();
        require(FavoriteWire::favorite(FavoriteV3Wire::fromJson(JsonReader(uploaded))) == favorite, "favourite round trip");
    }
}

void readCallback(const QByteArray &bytes)
{
    CorvathNativeAuthorizationFlowV3 flow;
    flow.callbackScheme = CorvathNativeAuthV3Client::callbackScheme;
    flow.redirectURI = CorvathNativeAuthV3Client::redirectURI;
    flow.state = QStringLiteral("gnp55VN7QrfbzEjCJsO-3r1scpgj5C4iPXIfS1bu740");
    try {
        const QString code = CorvathNativeAuthV3Client::authorizationCode(flow, QString::fromUtf8(bytes));
        require(CorvathNativeSessionV3::isTokenShaped(code), "a taken code is token-shaped");
    } catch (const CorvathNativeAuthV3Error &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    switch (static_cast<unsigned char>(data[0] - '0') % 9) {
    case 0: record<BrowserLoginData>(rest); break;
    case 1: record<NativeAuthorizationData>(rest); break;
    case 2: record<TokenData>(rest); break;
    case 3: record<NativeIdentityV3Data>(rest); break;
    case 4: readSession(rest); break;
    case 5: readProblem(rest); break;
    case 6: readMe(rest); break;
    case 7: readFavorites(rest); break;
    default: readCallback(rest); break;
    }
    return 0;
}
