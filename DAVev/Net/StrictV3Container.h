#pragma once

#include "DAVev/Core/JsonReader.h"

#include <initializer_list>

namespace tavrix {

// The first step of reading a strict web-service record: an object carrying a member that is
// not one of `keys` (even with a null value) fails as corrupt, before any member is read, so
// a change on the server surfaces as a failed request. Throws `JsonReader::Error`.
const JsonReader &strictV3Container(const JsonReader &value, std::initializer_list<const char *> keys);

} // namespace tavrix
