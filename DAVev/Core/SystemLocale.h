#pragma once

#include <QString>

namespace tavrix {

// The locale the environment sets for one category ("LC_TIME", "LC_MEASUREMENT", …), read
// afresh on every call, and the parts of a POSIX locale name ("zh_TW.UTF-8@euro").
class SystemLocale {
public:
    // LC_ALL, then the category's own variable, then LANG; empty when none is set.
    static QString name(const char *category);
    // The region code ("TW"); empty when the name has none.
    static QString region(const QString &posixName);
    // The language code ("zh"); empty for C, POSIX or nothing.
    static QString language(const QString &posixName);
};

} // namespace tavrix
