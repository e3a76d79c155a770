#include "DAVev/Core/JsonReader.h"

#include "Platform/Files/JsonInput.h"
#include "Platform/Files/Utf8.h"

#include <cmath>
#include <cstdint>
#include <limits>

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

nlohmann::json JsonReader::parse(const QByteArray &bytes)
{
    QString error;
    std::optional<nlohmann::json> document = platform::JsonInput::parse(bytes, &error);
    if (!document)
        throw Error(Error::Kind::dataCorrupted, {}, QStringLiteral("The data is not valid JSON: %1").arg(error));
    return std::move(*document);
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

std::optional<JsonReader> JsonReader::optionalMember(const char *key) const
{
    expectObject();
    const auto found = m_value.find(key);
    if (found == m_value.end() || found->is_null())
        return std::nullopt;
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

QUuid JsonReader::uuid() const
{
    const QString text = string();
    bool canonical = text.size() == 36;
    for (qsizetype i = 0; canonical && i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        canonical = (i == 8 || i == 13 || i == 18 || i == 23) ? c == u'-' : hex;
    }
    if (!canonical)
        fail(Error::Kind::dataCorrupted, QStringLiteral("Invalid UUID string: \"%1\".").arg(text));
    return QUuid::fromString(text);
}

bool JsonReader::boolean() const
{
    if (!m_value.is_boolean())
        fail(Error::Kind::typeMismatch, QStringLiteral("Expected a boolean but found %1.").arg(typeName(m_value)));
    return m_value.get<bool>();
}

qint64 JsonReader::integer() const
{
    if (m_value.is_number_integer() && !m_value.is_number_unsigned())
        return m_value.get<qint64>();
    if (m_value.is_number_unsigned() && m_value.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<qint64>::max()))
        return static_cast<qint64>(m_value.get<std::uint64_t>());
    if (m_value.is_number())
        fail(Error::Kind::typeMismatch, QStringLiteral("Expected a 64-bit integer but found %1.").arg(QString::fromStdString(m_value.dump())));
    fail(Error::Kind::typeMismatch, QStringLiteral("Expected an integer but found %1.").arg(typeName(m_value)));
}

double JsonReader::number() const
{
    if (!m_value.is_number())
        fail(Error::Kind::typeMismatch, QStringLiteral("Expected a number but found %1.").arg(typeName(m_value)));
    return m_value.get<double>();
}

qint64 JsonReader::wholeNumber() const
{
    if (m_value.is_number_integer() && !m_value.is_number_unsigned())
        return m_value.get<qint64>();
    if (m_value.is_number_unsigned() && m_value.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<qint64>::max()))
        return qint64(m_value.get<std::uint64_t>());
    if (m_value.is_number_float()) {
        // 2^63 is exactly representable; every double below it that has no fraction fits.
        constexpr double limit = 9223372036854775808.0;
        const double value = m_value.get<double>();
        if (std::trunc(value) == value && value >= -limit && value < limit)
            return qint64(value);
    }
    if (!m_value.is_number())
        fail(Error::Kind::typeMismatch, QStringLiteral("Expected a number but found %1.").arg(typeName(m_value)));
    fail(Error::Kind::dataCorrupted, QStringLiteral("Parsed JSON number <%1> does not fit in a 64-bit integer.")
                                         .arg(QString::fromStdString(m_value.dump())));
}

std::optional<QString> JsonReader::optionalString(const char *key) const
{
    if (const std::optional<JsonReader> present = optionalMember(key))
        return present->string();
    return std::nullopt;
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
