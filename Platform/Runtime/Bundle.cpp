#include "Platform/Runtime/Bundle.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>


namespace tavrix::platform {

std::optional<Bundle> Bundle::open(const QString &folder)
{
    QFile file(folder + QStringLiteral("/Info.json"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return std::nullopt;
    return Bundle(QDir(folder).absolutePath(), document.object());
}

std::optional<Bundle> Bundle::locate(const QStringList &candidates)
{
    for (const QString &candidate : candidates) {
        if (auto bundle = open(candidate))
            return bundle;
    }
    return std::nullopt;
}

std::optional<QString> Bundle::infoString(const QString &key) const
{
    const QJsonValue value = m_info.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace tavrix::platform
