#include "DAVev/Binding/BindingsDocument.h"

#include "DAVev/Core/JsonReader.h"
#include "Platform/Files/JsonWriter.h"

namespace tavrix {

QByteArray BindingsDocument::encode(const QList<Binding> &bindings, const UnreadRecords &unread)
{
    nlohmann::json array = nlohmann::json::array();
    for (const Binding &binding : bindings)
        array.push_back(binding.toJson());
    unread.appendTo(array);
    return platform::JsonWriter::pretty(array);
}

QList<Binding> BindingsDocument::decode(const QByteArray &bytes, UnreadRecords *unread)
{
    const nlohmann::json document = JsonReader::parse(bytes);
    UnreadRecords discarded;
    QList<Binding> bindings;
    for (Binding &binding : (unread ? *unread : discarded).readEach(JsonReader(document), &Binding::fromJson))
        bindings.append(std::move(binding));
    return bindings;
}

} // namespace tavrix
