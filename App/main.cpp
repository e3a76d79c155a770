#include "App/TavrixApp.h"
#include "Platform/Runtime/CoreDumps.h"

#include <malloc.h>

int main(int argc, char *argv[])
{
#ifndef TAVRIX_KEEPS_CORE_DUMPS
    // A crash dump would hold every secret in the clear. Debug builds keep their dumps.
    tavrix::platform::CoreDumps::forbid();
#endif
    // Panels allocate pictures of a few megabytes while they animate. A fixed threshold keeps
    // such blocks mapped on their own, so that they go back to the system when freed; glibc's
    // default raises it after the first such free and keeps later ones in the heap. Below it,
    // the blocks each animation frame takes and frees (clip spans, bands) stay in the heap,
    // whose top is not cut back between frames: each hide trims it.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 8 * 1024 * 1024);
    return tavrix::TavrixApp::run(argc, argv);
}
