#include "DAVev/Net/CorvathProblemV3.h"

#include "DAVev/Core/JsonReader.h"
#include "DAVev/Net/StrictV3Container.h"
#include "Platform/Net/HttpTypes.h"

#include <QRegularExpression>
#include <QUrl>

namespace tavrix {

namespace {

CorvathProblemV3 decode(const QByteArray &body)
{
    const nlohmann::json json = JsonReader::parse(body);
    const JsonReader top(json);
    const JsonReader &reader = strictV3Container(top, {"type", "title", "status", "code", "detail", "requestId"});
    const qint64 status = reader.integer("status");
    if (status < 400 || status > 599)
        reader.fail(JsonReader::Error::Kind::dataCorrupted, QStringLiteral("The status is not an error status."));
    return {reader.string("type"),   reader.string("title"),  static_cast<int>(status),
            reader.string("code"),   reader.string("detail"), reader.string("requestId")};
}

bool isValidFor(const CorvathProblemV3 &problem, int httpStatus)
{
    static const QRegularExpression codePattern(QStringLiteral("\\A[A-Z0-9_]+\\z"));
    const QUrl type(problem.type, QUrl::StrictMode);
    return problem.status == httpStatus && codePattern.match(problem.code).hasMatch()
        && !problem.title.trimmed().isEmpty() && !problem.detail.trimmed().isEmpty()
        && !problem.requestId.trimmed().isEmpty() && type.isValid() && !type.scheme().isEmpty();
}

} // namespace

std::optional<CorvathProblemV3> CorvathProblemV3::read(const QByteArray &body, const platform::HttpResponse &response)
{
    if (response.mediaType() != "application/problem+json")
        return std::nullopt;
    try {
        const CorvathProblemV3 problem = decode(body);
        if (isValidFor(problem, response.status))
            return problem;
    } catch (const std::exception &) {
        // Not a document of the service: the caller reports an invalid answer.
    }
    return std::nullopt;
}

} // namespace tavrix
