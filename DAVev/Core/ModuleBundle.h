#pragma once

#include "Platform/Runtime/Bundle.h"

#include <QStringList>

namespace tavrix {

// The feature library's resource bundle "DAVev_DAVev.bundle": string tables, icons,
// holiday data and the preview page.
class ModuleBundle {
public:
    // Found once on first use and kept. Stops the process with
    // "unable to find bundle named DAVev_DAVev" when no candidate opens.
    static const platform::Bundle &get();

    // Where `get()` looks, in order: the resources folder of an installed layout
    // (<exe>/../share/tavrix), the folder of the binary that holds this library's code,
    // and the executable's own folder.
    static QStringList candidates();

    // The first of `candidates` that opens; stops the process with `missingMessage` otherwise.
    static platform::Bundle locateOrStop(const QStringList &candidates);

    static constexpr const char *missingMessage = "unable to find bundle named DAVev_DAVev";
};

} // namespace tavrix
