#include "DAVev/Scratchpad/ScratchpadDoc.h"

#include "DAVev/Core/JsonReader.h"
#include "Platform/Files/JsonWriter.h"

namespace tavrix {

QByteArray ScratchpadDoc::encode(const QString &text)
{
    return platform::JsonWriter::compact({{"text", text.toStdString()}});
}

std::optional<QString> ScratchpadDoc::decode(const QByteArray &bytes)
{
    try {
        return JsonReader(JsonReader::parse(bytes)).member("text").string();
    } catch (const JsonReader::Error &) {
        return std::nullopt;
    }
}

} // namespace tavrix
