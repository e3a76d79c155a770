#include "Platform/Files/JsonInput.h"

namespace tavrix::platform {

namespace {

// The byte offset at which the text opens its (limit + 1)th nested level, if it does.
// Brackets inside strings do not count; malformed text is left to the parser.
std::optional<qsizetype> tooDeepAt(const QByteArray &bytes, int limit)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return i;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<nlohmann::json> JsonInput::parse(const QByteArray &bytes, QString *error)
{
    if (const auto at = tooDeepAt(bytes, maxDepth)) {
        if (error)
            *error = QStringLiteral("nested deeper than %1 levels at byte %2").arg(maxDepth).arg(*at);
        return std::nullopt;
    }
    // The parser reports a number overflow as `out_of_range`, not as a parse error: every
    // exception it raises means the same thing here.
    try {
        return nlohmann::json::parse(bytes.begin(), bytes.end());
    } catch (const std::exception &failure) {
        if (error)
            *error = QString::fromUtf8(failure.what());
        return std::nullopt;
    }
}

bool JsonInput::walk(const QByteArray &bytes, nlohmann::json_sax<nlohmann::json> &events, QString *error)
{
    // A number beyond a double reaches `events.parse_error`, as it makes `parse` fail.
    try {
        if (nlohmann::json::sax_parse(bytes.constData(), bytes.constData() + bytes.size(), &events))
            return true;
        if (error)
            *error = QStringLiteral("the document is no JSON, or its reader stopped");
    } catch (const std::exception &failure) {
        if (error)
            *error = QString::fromUtf8(failure.what());
    }
    return false;
}

} // namespace tavrix::platform
