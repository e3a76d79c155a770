#include "DAVev/Net/UserTimestampV3Wire.h"

#include "DAVev/Core/JsonReader.h"

namespace tavrix {

UserTimestampV3Wire UserTimestampV3Wire::fromJson(const JsonReader &reader)
{
    if (reader.value().is_number())
        return {reader.number()};
    return {reader.string()};
}

} // namespace tavrix
