#pragma once

#include <array>

namespace tavrix {

// What the editor shows: the source alone, source and preview, or the preview alone.
enum class MDDisplayMode { edit, split, preview };

inline constexpr std::array<MDDisplayMode, 3> allDisplayModes{MDDisplayMode::edit, MDDisplayMode::split, MDDisplayMode::preview};

} // namespace tavrix
