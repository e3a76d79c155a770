#pragma once

#include <QString>

namespace tavrix {

// One dock entry: a path, which is also its identity.
struct QuickDockItem {
    QString path;

    const QString &id() const { return path; }
    // The last path component, without a final ".desktop" (exactly in that case).
    QString name() const;
    // Whether something exists at the path right now.
    bool exists() const;

    friend bool operator==(const QuickDockItem &, const QuickDockItem &) = default;
};

} // namespace tavrix
