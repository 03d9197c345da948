#include "base/win32/Win32Api.h"

#include <utility>

#include "cli/CommandLoop.h"

namespace {
// The console's control handler runs on a thread of its own: it counts and wakes the loop.
volatile LONG g_interrupts = 0;
HANDLE g_wake = nullptr;

BOOL WINAPI OnConsoleControl(DWORD type) {
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) {
        return FALSE;
    }
    InterlockedIncrement(&g_interrupts);
    if (g_wake != nullptr) {
        SetEvent(g_wake);
    }
    return TRUE;
}
} // namespace

struct CommandLoop::Watch {};

struct CommandLoop::Signals {
    Signals() {
        g_interrupts = 0;
        g_wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        SetConsoleCtrlHandler(&OnConsoleControl, TRUE);
    }
    ~Signals() {
        SetConsoleCtrlHandler(&OnConsoleControl, FALSE);
        if (g_wake != nullptr) {
            CloseHandle(g_wake);
            g_wake = nullptr;
        }
    }
};

CommandLoop::CommandLoop() : m_signals(std::make_unique<Signals>()) {}

CommandLoop::~CommandLoop() = default;

int CommandLoop::InterruptCount() const {
    return static_cast<int>(InterlockedCompareExchange(&g_interrupts, 0, 0));
}

// The Windows desktop reads no connection of its own: its events come as messages.
std::shared_ptr<void> CommandLoop::WatchFd(int fd, std::function<void()> pump) {
    (void)fd;
    (void)pump;
    return nullptr;
}

void CommandLoop::Wait(int timeoutMs) {
    const DWORD timeout = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
    const DWORD handles = g_wake != nullptr ? 1 : 0;
    MsgWaitForMultipleObjects(handles, &g_wake, FALSE, timeout, QS_ALLINPUT);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}
