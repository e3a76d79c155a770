#pragma once

namespace tavrix {

// The two quick docks: one of applications (desktop entries), one of folders. Never stored.
enum class QuickDockKind { apps, folders };

} // namespace tavrix
