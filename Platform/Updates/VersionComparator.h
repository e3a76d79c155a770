#pragma once

#include <QString>

namespace tavrix::platform {

// Orders dotted version texts numerically ("1.10" > "1.9", "1.2" == "1.2.0"); a part that
// is not a number counts as 0.
class VersionComparator {
public:
    static int compare(const QString &left, const QString &right);
};

} // namespace tavrix::platform
