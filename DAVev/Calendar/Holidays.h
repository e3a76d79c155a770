#pragma once

#include <QDateTime>
#include <QString>

#include <map>
#include <optional>

namespace tavrix {

enum class HolidayKind {
    rest, // an official day off
    work, // a weekend day that is a working day
};

// The mainland rest and make-up work days of the bundle resource "china-holidays.json":
// one object of "yyyy-MM-dd" members whose values are "off" or "work".
class Holidays {
public:
    // Reads the file once; a missing, unreadable or malformed file gives no days.
    explicit Holidays(const QString &path);

    // The table of the resource bundle, loaded on first use.
    static const Holidays &shared();
    static std::optional<HolidayKind> kind(const QDateTime &date) { return shared().kindOf(date); }

    std::optional<HolidayKind> kindOf(const QDateTime &date) const;
    bool isEmpty() const { return m_days.empty(); }

private:
    std::map<QString, QString> m_days;
};

} // namespace tavrix
