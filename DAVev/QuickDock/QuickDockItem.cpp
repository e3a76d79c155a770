#include "DAVev/QuickDock/QuickDockItem.h"

#include "DAVev/Routing/Launcher.h"

#include <QFileInfo>

namespace tavrix {

QString QuickDockItem::name() const
{
    static const QString extension = QStringLiteral(".desktop");
    QString last = Launcher::lastPathComponent(path);
    if (last.endsWith(extension))
        last.chop(extension.size());
    return last;
}

bool QuickDockItem::exists() const
{
    return QFileInfo::exists(path);
}

nlohmann::json QuickDockItem::toJson() const
{
    return {{"path", path.toStdString()}};
}

std::optional<QuickDockItem> QuickDockItem::fromJson(const nlohmann::json &value)
{
    if (!value.is_object())
        return std::nullopt;
    const auto member = value.find("path");
    if (member == value.end() || !member->is_string())
        return std::nullopt;
    return QuickDockItem{QString::fromStdString(member->get<std::string>())};
}

} // namespace tavrix
