// UiTestUtil.h - driving windows from a test.
//   UiTest              fixture: resources from this test program, the library's visual styles
//   PumpMessages        lets queued messages (paints, timers) run for a while
//   RunInNextModalLoop  runs an action from inside the modal loop that the test then enters
#pragma once

#include "windowkit/ModuleState.h"
#include "WinTestUtil.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

inline void PumpMessages(DWORD ms = 50) {
    DWORD start = GetTickCount();
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(5);
    } while (GetTickCount() - start < ms);
}

namespace detail {
inline std::function<void()>& PendingModalAction() {
    static std::function<void()> action;
    return action;
}
inline void CALLBACK RunPendingModalAction(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    std::function<void()> action;
    action.swap(PendingModalAction());
    if (action)
        action();
}
} // namespace detail

// The action runs on this thread from the first timer tick that the (modal) loop dispatches.
inline void RunInNextModalLoop(std::function<void()> action, UINT delayMs = 100) {
    detail::PendingModalAction() = std::move(action);
    SetTimer(nullptr, 0, delayMs, &detail::RunPendingModalAction);
}

// Types text into a control as the keyboard would, one WM_CHAR per character.
inline void TypeText(HWND control, const std::string& text) {
    for (char c : text)
        SendMessageA(control, WM_CHAR, static_cast<unsigned char>(c), 1);
}

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The templates are linked into this program, as they are into orvik.dll.
        SetResourceModule(TestModule());
        m_guard = std::make_unique<CModuleStateGuard>();
    }
    void TearDown() override {
        PumpMessages(10);
        m_guard.reset();
    }

private:
    std::unique_ptr<CModuleStateGuard> m_guard;
};
