#pragma once

namespace tavrix {

// What adding one favourite did.
enum class BookmarkAddResult { added, duplicate, empty };

} // namespace tavrix
