#include "desktop/Desktop.h"

#include <cstdio>
#include <cstdlib>

namespace {
IDesktop* g_desktop = nullptr;
}

IDesktop& Desktop() {
    if (g_desktop == nullptr) {
        std::fputs("layercopier: no desktop installed\n", stderr);
        std::abort();
    }
    return *g_desktop;
}

void SetDesktop(IDesktop* desktop) {
    g_desktop = desktop;
}
