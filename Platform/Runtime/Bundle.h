#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavrix::platform {

// A resource bundle: a folder whose Info.json holds its information keys.
class Bundle {
public:
    // Opens `folder` as a bundle; nothing when it has no readable Info.json object.
    static std::optional<Bundle> open(const QString &folder);

    // The first candidate folder that opens.
    static std::optional<Bundle> locate(const QStringList &candidates);

    const QString &path() const { return m_path; }
    const QJsonObject &info() const { return m_info; }
    // An information entry, only when it is a string.
    std::optional<QString> infoString(const QString &key) const;
    QString resourcePath(const QString &relative) const { return m_path + QLatin1Char('/') + relative; }

private:
    Bundle(QString path, QJsonObject info) : m_path(std::move(path)), m_info(std::move(info)) {}

    QString m_path;
    QJsonObject m_info;
};

} // namespace tavrix::platform
