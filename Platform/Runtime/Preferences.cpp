#include "Platform/Runtime/Preferences.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/JsonWriter.h"
#include "Platform/Files/Places.h"

#include <QDateTime>
#include <QFile>

#include <nlohmann/json.hpp>

namespace tavrix::platform {

namespace {

using nlohmann::json;

// Each value is stored with its type so that reading never guesses: {"type": …, "value": …}.
json encode(const Preferences::Value &value)
{
    return std::visit(
        [](const auto &v) -> json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>)
                return {{"type", "bool"}, {"value", v}};
            else if constexpr (std::is_same_v<T, qint64>)
                return {{"type", "int"}, {"value", static_cast<std::int64_t>(v)}};
            else if constexpr (std::is_same_v<T, double>)
                return {{"type", "double"}, {"value", v}};
            else if constexpr (std::is_same_v<T, QString>)
                return {{"type", "string"}, {"value", v.toStdString()}};
            else if constexpr (std::is_same_v<T, QByteArray>)
                return {{"type", "data"}, {"value", v.toBase64().toStdString()}};
            else {
                json list = json::array();
                for (const QString &item : v)
                    list.push_back(item.toStdString());
                return {{"type", "strings"}, {"value", list}};
            }
        },
        value);
}

std::optional<Preferences::Value> decode(const json &entry)
{
    if (!entry.is_object() || !entry.contains("type") || !entry.contains("value") || !entry["type"].is_string())
        return std::nullopt;
    const std::string type = entry["type"].get<std::string>();
    const json &v = entry["value"];
    if (type == "bool" && v.is_boolean())
        return Preferences::Value(v.get<bool>());
    if (type == "int" && v.is_number_integer())
        return Preferences::Value(static_cast<qint64>(v.get<std::int64_t>()));
    if (type == "double" && v.is_number())
        return Preferences::Value(v.get<double>());
    if (type == "string" && v.is_string())
        return Preferences::Value(QString::fromStdString(v.get<std::string>()));
    if (type == "data" && v.is_string())
        return Preferences::Value(QByteArray::fromBase64(QByteArray::fromStdString(v.get<std::string>())));
    if (type == "strings" && v.is_array()) {
        QStringList list;
        for (const json &item : v) {
            if (!item.is_string())
                return std::nullopt;
            list << QString::fromStdString(item.get<std::string>());
        }
        return Preferences::Value(list);
    }
    return std::nullopt;
}

} // namespace

Preferences::Preferences(QString path, QObject *parent) : QObject(parent), m_path(std::move(path))
{
    load();
}

QString Preferences::defaultPath()
{
    return Places::configFolder() + QStringLiteral("/preferences.json");
}

void Preferences::set(const QString &key, Value value)
{
    m_values[key] = std::move(value);
    save();
    emit changed(key);
}

void Preferences::remove(const QString &key)
{
    if (m_values.erase(key) == 0)
        return;
    save();
    emit changed(key);
}

void Preferences::load()
{
    QFile file(m_path);
    if (!file.exists())
        return;
    json document;
    if (file.open(QIODevice::ReadOnly))
        document = json::parse(file.readAll().toStdString(), nullptr, false);
    if (!document.is_object()) {
        // Never write over preferences we could not read: keep them for the user to recover.
        const QString aside = m_path + QStringLiteral(".corrupt-") + QString::number(QDateTime::currentSecsSinceEpoch());
        QFile::rename(m_path, aside);
        return;
    }
    for (const auto &[key, entry] : document.items()) {
        if (auto value = decode(entry))
            m_values.emplace(QString::fromStdString(key), std::move(*value));
    }
}

void Preferences::save()
{
    json document = json::object();
    for (const auto &[key, value] : m_values)
        document[key.toStdString()] = encode(value);
    m_lastWriteError = AtomicFile::write(m_path, JsonWriter::pretty(document));
}

} // namespace tavrix::platform
