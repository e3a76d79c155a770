#include "DAVev/Net/CorvathNativeAuthV3Client.h"

#include "DAVev/Net/CorvathProblemV3.h"
#include "Platform/Crypto/Crypto.h"
#include "Platform/Net/HttpTypes.h"

#include <stdexcept>

namespace tavrix {

CorvathNativeAuthV3Error CorvathNativeAuthV3Client::problem(const QByteArray &body, const platform::HttpResponse &response)
{
    if (const auto document = CorvathProblemV3::read(body, response))
        return CorvathNativeAuthV3Error::server(document->status, document->code, document->detail);
    return CorvathNativeAuthV3Error::invalidServerResponse();
}

void CorvathNativeAuthV3Client::requireJSONSuccess(const QByteArray &body, const platform::HttpResponse &response)
{
    if (response.status != 200)
        throw problem(body, response);
    if (response.mediaType() != "application/json")
        throw CorvathNativeAuthV3Error::invalidServerResponse();
}

QString CorvathNativeAuthV3Client::secureBase64URL(int byteCount)
{
    try {
        const QByteArray bytes = platform::Crypto::randomBytes(byteCount);
        return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    } catch (const std::runtime_error &) {
        throw CorvathNativeAuthV3Error::invalidAuthorizationResponse();
    }
}

} // namespace tavrix
