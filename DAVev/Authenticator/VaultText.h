#pragma once

#include <QString>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <optional>

namespace tavrix::vaulttext {

// Texts of the vault compare by canonical equivalence: a name typed on another device in
// decomposed form is the same name.
inline bool same(const QString &a, const QString &b)
{
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

inline bool same(const std::optional<QString> &a, const std::optional<QString> &b)
{
    return a.has_value() == b.has_value() && (!a || same(*a, *b));
}

// The 36-character form with upper-case digits.
inline std::string uuid(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper().toStdString();
}

inline void putOptional(nlohmann::json &json, const char *key, const std::optional<QString> &value)
{
    if (value)
        json[key] = value->toStdString();
}

} // namespace tavrix::vaulttext
