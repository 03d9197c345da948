/*
 * Holds the process-wide backend pointer without owning it; Platform() aborts unless SetPlatform
 * has installed one first.
 */
#include "platform/Platform.h"

#include <cstdio>
#include <cstdlib>

namespace {
IPlatform* g_platform = nullptr;
}

IPlatform& Platform() {
    if (g_platform == nullptr) {
        std::fputs("layercopier: no platform backend installed\n", stderr);
        std::abort();
    }
    return *g_platform;
}

void SetPlatform(IPlatform* platform) {
    g_platform = platform;
}
