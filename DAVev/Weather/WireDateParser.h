#pragma once

#include <QDateTime>
#include <QTimeZone>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class SimpleDateFormat;
U_NAMESPACE_END

namespace tavrix {

// Reads the forecast service's local times ("yyyy-MM-dd'T'HH:mm", "yyyy-MM-dd") in a fixed
// offset from UTC. Strict: the whole text must match and name a real date, so 2024-02-30
// gives nothing rather than 1 March.
class WireDateParser {
public:
    // An offset beyond ±14 h cannot be a zone: the system's zone is used instead.
    WireDateParser(const char *pattern, std::int64_t utcOffsetSeconds);
    ~WireDateParser();

    std::optional<QDateTime> parse(const QString &text) const;

private:
    std::unique_ptr<icu::SimpleDateFormat> m_format;
};

} // namespace tavrix
