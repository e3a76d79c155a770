#pragma once

#include <QDateTime>
#include <QString>

#include <map>
#include <vector>
#include <optional>

namespace tavrix {

// Public holidays of regions other than the mainland, from the bundle resource
// "holidays.json": region code → "yyyy-MM-dd" → [display name, type, …].
class HolidayProvider {
public:
    struct Entry {
        QString name;
        QString type; // carried from the file, not interpreted
        bool operator==(const Entry &) const = default;
    };

    // Reads the file once; a missing, unreadable or malformed file gives no regions.
    explicit HolidayProvider(const QString &path);

    static const HolidayProvider &shared();
    static std::optional<Entry> holiday(const QString &region, const QDateTime &date)
    {
        return shared().holidayOf(region, date);
    }
    static bool hasData(const QString &region) { return shared().hasSection(region); }

    std::optional<Entry> holidayOf(const QString &region, const QDateTime &date) const;
    bool hasSection(const QString &region) const;

private:
    std::map<QString, std::map<QString, std::vector<QString>>> m_regions;
};

} // namespace tavrix
