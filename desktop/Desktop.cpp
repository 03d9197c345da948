#include "desktop/Desktop.h"

#include <chrono>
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

std::int64_t IPlatform::MonotonicMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
