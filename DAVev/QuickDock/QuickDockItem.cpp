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

} // namespace tavrix
