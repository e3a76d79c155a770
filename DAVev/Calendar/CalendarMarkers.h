#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace tavrix {

enum class DaySublabelKind { lunar, term, festival };

// The short text under a day number.
struct DaySublabel {
    QString text;
    DaySublabelKind kind = DaySublabelKind::lunar;
    bool operator==(const DaySublabel &) const = default;
};

// Which text a calendar day shows.
class CalendarMarkers {
public:
    // Chinese mode: festival, else solar term, else weekday-rule festival, else the lunar
    // day (always a text). Other mode: the region's public holiday, if any.
    static std::optional<DaySublabel> sublabel(const QDateTime &date, bool chinese, const QString &region);
    static DaySublabel sublabel(const QDateTime &date);
};

} // namespace tavrix
