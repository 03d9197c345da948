/*
 * Holds the installed UI as a pointer it does not own: SetUi has to run before the first Ui(),
 * which otherwise aborts the process.
 */
#include "ui/Ui.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {
IUi* g_ui = nullptr;
}

IUi& Ui() {
    if (g_ui == nullptr) {
        std::fputs("layercopier: no UI installed\n", stderr);
        std::abort();
    }
    return *g_ui;
}

void SetUi(IUi* ui) {
    g_ui = ui;
}

std::int64_t IUi::MonotonicMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
