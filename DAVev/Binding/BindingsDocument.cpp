#include "DAVev/Binding/BindingsDocument.h"

#include "DAVev/Core/JsonReader.h"
#include "Platform/Files/JsonWriter.h"

namespace tavrix {

QByteArray BindingsDocument::encode(const QList<Binding> &bindings)
{
    nlohmann::json array = nlohmann::json::array();
    for (const Binding &binding : bindings)
        array.push_back(binding.toJson());
    return platform::JsonWriter::pretty(array);
}

QList<Binding> BindingsDocument::decode(const QByteArray &bytes)
{
    const nlohmann::json document = JsonReader::parse(bytes);
    const JsonReader top(document);
    QList<Binding> bindings;
    const std::size_t count = top.arraySize();
    bindings.reserve(qsizetype(count));
    for (std::size_t index = 0; index < count; ++index)
        bindings.append(Binding::fromJson(top.element(index)));
    return bindings;
}

} // namespace tavrix
