#pragma once

#include <QString>

#include <variant>

namespace tavrix {

class JsonReader;

// A timestamp the service sends either as a number or as a string.
struct UserTimestampV3Wire {
    std::variant<double, QString> value;

    // A number, else a string; anything else fails as a string would. Throws `JsonReader::Error`.
    static UserTimestampV3Wire fromJson(const JsonReader &reader);
};

} // namespace tavrix
