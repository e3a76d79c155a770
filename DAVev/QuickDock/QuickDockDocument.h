#pragma once

#include "DAVev/QuickDock/QuickDockItem.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace tavrix {

// The file of one quick dock: a compact JSON array of {"path": …} objects in dock order.
// Reading ignores unknown members; anything else that is not that shape fails the whole file.
class QuickDockDocument {
public:
    static QByteArray encode(const QList<QuickDockItem> &items);
    static std::optional<QList<QuickDockItem>> decode(const QByteArray &bytes);
};

} // namespace tavrix
