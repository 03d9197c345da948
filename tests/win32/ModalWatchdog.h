// Keeps a test of modal loops from hanging: when a loop is still running after the time is up,
// every dialog and message box of the thread is told to end (IDCANCEL), and the test fails.
#pragma once

#include "ui/win32/Win32UiApi.h"

#include <gtest/gtest.h>

class ModalWatchdog {
public:
    explicit ModalWatchdog(UINT timeoutMs = 10000) {
        s_fired = false;
        m_timer = SetTimer(nullptr, 0, timeoutMs, &Fire);
    }
    ~ModalWatchdog() {
        KillTimer(nullptr, m_timer);
        EXPECT_FALSE(s_fired) << "a modal loop did not end by itself";
    }
    ModalWatchdog(const ModalWatchdog&) = delete;
    ModalWatchdog& operator=(const ModalWatchdog&) = delete;

private:
    static void CALLBACK Fire(HWND, UINT, UINT_PTR, DWORD) {
        s_fired = true;
        EnumThreadWindows(GetCurrentThreadId(), &EndOne, 0);
    }
    static BOOL CALLBACK EndOne(HWND hwnd, LPARAM) {
        PostMessageA(hwnd, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    }

    static inline bool s_fired = false;
    UINT_PTR m_timer = 0;
};
