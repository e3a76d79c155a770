#include "DAVev/Core/JsonReader.h"

#include "Platform/Files/Utf8.h"

namespace tavrix {

namespace {

QString typeName(const nlohmann::json &value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::null: return QStringLiteral("null");
    case nlohmann::json::value_t::object: return QStringLiteral("an object");
    case nlohmann::json::value_t::array: return QStringLiteral("an array");
    case nlohmann::json::value_t::string: return QStringLiteral("a string");
    case nlohmann::json::value_t::boolean: return QStringLiteral("a boolean");
    default: return QStringLiteral("a number");
    }
}

QString describe(JsonReader::Error::Kind kind, const QString &path, const QString &description)
{
    const QString kindText = kind == JsonReader::Error::Kind::keyNotFound ? QStringLiteral("key not found")
        : kind == JsonReader::Error::Kind::typeMismatch                   ? QStringLiteral("type mismatch")
                                                                          : QStringLiteral("data corrupted");
    return kindText + QStringLiteral(" at ") + (path.isEmpty() ? QStringLiteral("top level") : path)
        + QStringLiteral(": ") + description;
}

} // namespace

JsonReader::Error::Error(Kind kind, QString path, QString description)
    : std::runtime_error(describe(kind, path, description).toStdString())
    , m_kind(kind)
    , m_path(std::move(path))
    , m_description(std::move(description))
{
}

JsonReader::JsonReader(const nlohmann::json &value, QString path)
    : m_value(value)
    , m_path(std::move(path))
{
}

bool JsonReader::contains(const char *key) const
{
    return m_value.is_object() && m_value.contains(key);
}

JsonReader JsonReader::member(const char *key) const
{
    expectObject();
    const auto found = m_value.find(key);
    if (found == m_value.end())
        fail(Error::Kind::keyNotFound, QStringLiteral("No value for the key \"%1\".").arg(QString::fromUtf8(key)));
    return JsonReader(*found, childPath(QString::fromUtf8(key)));
}

JsonReader JsonReader::element(std::size_t index) const
{
    return JsonReader(m_value.at(index), m_path + QStringLiteral("[%1]").arg(index));
}

std::size_t JsonReader::arraySize() const
{
    if (!m_value.is_array())
        fail(Error::Kind::typeMismatch, QStringLiteral("Expected an array but found %1.").arg(typeName(m_value)));
    return m_value.size();
}

QString JsonReader::string() const
{
    if (!m_value.is_string())
        fail(Error::Kind::typeMismatch, QStringLiteral("Expected a string but found %1.").arg(typeName(m_value)));
    return platform::Utf8::text(m_value.get_ref<const std::string &>());
}

bool JsonReader::boolean() const
{
    if (!m_value.is_boolean())
        fail(Error::Kind::typeMismatch, QStringLiteral("Expected a boolean but found %1.").arg(typeName(m_value)));
    return m_value.get<bool>();
}

void JsonReader::expectObject() const
{
    if (!m_value.is_object())
        fail(Error::Kind::typeMismatch, QStringLiteral("Expected an object but found %1.").arg(typeName(m_value)));
}

void JsonReader::fail(Error::Kind kind, const QString &description) const
{
    throw Error(kind, m_path, description);
}

QString JsonReader::childPath(const QString &name) const
{
    return m_path.isEmpty() ? name : m_path + QLatin1Char('.') + name;
}

} // namespace tavrix
