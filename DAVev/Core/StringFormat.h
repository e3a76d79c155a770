#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>
#include <type_traits>
#include <variant>
#include <vector>

namespace tavrix {

// printf-style formatting of translated texts ("%@", "%d", "%lld", "%.1f", "%2$@", "%%"),
// safe against any format string: a specifier whose argument is missing is written as it
// stands, and an argument of another type is shown sensibly, never reinterpreted.
class StringFormat {
public:
    using Argument = std::variant<std::int64_t, std::uint64_t, double, QString>;

    static QString format(const QString &pattern, const std::vector<Argument> &arguments,
                          const QLocale &locale = QLocale::system());

    template <typename T>
    static Argument argument(const T &value)
    {
        if constexpr (std::is_same_v<T, bool>)
            return std::int64_t(value ? 1 : 0);
        else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
            return std::int64_t(value);
        else if constexpr (std::is_integral_v<T>)
            return std::uint64_t(value);
        else if constexpr (std::is_floating_point_v<T>)
            return double(value);
        else
            return QString(value);
    }
};

} // namespace tavrix
