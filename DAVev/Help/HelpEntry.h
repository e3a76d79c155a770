#pragma once

#include <QColor>
#include <QString>

namespace tavrix {

// One row of the help guide: a tool (or a group of tools) with its tile and texts.
struct HelpEntry {
    // The row's identity; for most rows also the feature whose binding is shown.
    QString id;
    QString icon;
    QColor color;
    QString titleKey;
    QString detailKey;
};

} // namespace tavrix
