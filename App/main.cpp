#include "App/TavrixApp.h"

#include <malloc.h>

int main(int argc, char *argv[])
{
    // Panels allocate pictures of a few megabytes while they animate. A fixed threshold keeps
    // such blocks mapped on their own, so that they go back to the system when freed; glibc's
    // default raises it after the first such free and keeps later ones in the heap.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    return tavrix::TavrixApp::run(argc, argv);
}
