// DialogWatcher.h - answers the provider's modal windows from a second thread, as a user would.
//   DialogWatcher  waits for top-level windows of this process with a given caption and runs
//                  an action on each one (type a password, press OK, choose Yes ...)
//   WindowTexts    the texts of a window's child controls, in order
//
// The test's own thread is inside the modal loop while the action runs, so the action talks
// to the window with messages only: WM_SETTEXT into an edit, a posted WM_COMMAND for a button.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

inline std::string TextOfWindow(HWND window) {
    char text[4096] = {0};
    SendMessageTimeoutA(window, WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                        2000, nullptr);
    return text;
}

// Enumeration callbacks are named functions: a lambda cannot carry the 32-bit build's
// stdcall convention (CALLBACK).
inline BOOL CALLBACK CollectChildText(HWND child, LPARAM data) {
    reinterpret_cast<std::vector<std::string>*>(data)->push_back(TextOfWindow(child));
    return TRUE;
}

inline std::vector<std::string> WindowTexts(HWND window) {
    std::vector<std::string> texts;
    EnumChildWindows(window, &CollectChildText, reinterpret_cast<LPARAM>(&texts));
    return texts;
}

// Presses a dialog button the way the dialog manager reports a click.
inline void PressButton(HWND dialog, int id) {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// A window's caption read without a message: GetWindowText would send one to the window's
// thread, and that thread may be waiting for this one.
inline std::string CaptionOf(HWND window) {
    wchar_t wide[256] = {0};
    InternalGetWindowText(window, wide, 256);
    char text[512] = {0};
    WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof(text), nullptr, nullptr);
    return text;
}

// Finds the visible top-level windows of this process whose caption is `caption`.
struct OwnWindowSearch {
    std::string caption;
    std::vector<HWND> found;
};

inline BOOL CALLBACK CollectOwnWindow(HWND window, LPARAM data) {
    auto* s = reinterpret_cast<OwnWindowSearch*>(data);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == GetCurrentProcessId() && IsWindowVisible(window)) {
        if (s->caption == CaptionOf(window))
            s->found.push_back(window);
    }
    return TRUE;
}

inline std::vector<HWND> FindOwnWindows(const std::string& caption) {
    OwnWindowSearch search{caption, {}};
    EnumWindows(&CollectOwnWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

class DialogWatcher {
public:
    // `action` runs on the watcher's thread, once for each new window with `caption`.
    DialogWatcher(std::string caption, std::function<void(HWND)> action)
        : m_caption(std::move(caption)), m_action(std::move(action)), m_thread([this] { Watch(); }) {}
    ~DialogWatcher() {
        m_stop = true;
        m_thread.join();
    }
    DialogWatcher(const DialogWatcher&) = delete;
    DialogWatcher& operator=(const DialogWatcher&) = delete;

    int Seen() const { return m_seen; }

private:
    void Watch() {
        std::set<HWND> handled;
        while (!m_stop) {
            for (HWND window : FindOwnWindows(m_caption)) {
                if (handled.insert(window).second) {
                    Sleep(50); // let the dialog finish its initialisation
                    // Counted before the action: the action usually ends the modal loop, and
                    // the test's thread may ask for the count before this one runs again.
                    ++m_seen;
                    m_action(window);
                }
            }
            // A closed window's handle may come back for the next one.
            for (auto it = handled.begin(); it != handled.end();)
                it = IsWindow(*it) ? std::next(it) : handled.erase(it);
            Sleep(20);
        }
    }

    std::string m_caption;
    std::function<void(HWND)> m_action;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_seen{0};
    std::thread m_thread;
};
