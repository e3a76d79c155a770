#pragma once

#include "DAVev/Core/RawEnum.h"

namespace tavrix {

// The browsers whose bookmarks the import menu offers.
enum class BookmarkBrowser { firefox, chrome };

template <>
struct RawValues<BookmarkBrowser> {
    static constexpr std::array<std::pair<BookmarkBrowser, const char *>, 2> cases{{
        {BookmarkBrowser::firefox, "firefox"},
        {BookmarkBrowser::chrome, "chrome"},
    }};
};

} // namespace tavrix
