// WindowWatcher.h - stands in for the user at the provider's windows during unattended runs.
// A thread looks at this process's top-level windows every tenth of a second: it reports each
// new one (with a message box's text), takes its picture once, answers the windows that a rule
// names, and cancels the active modal window that nobody answered after a while.
#pragma once

#include "HostText.h"
#include "Transcript.h"

#include <windows.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace scchost {

struct WatcherSettings {
    std::vector<DialogAnswer> answers;
    std::map<std::string, std::string> values; // {password}, {comment}, ... (never printed)
    std::string pictureFolder;                  // empty: no pictures
    int cancelAfterSeconds = 0;                 // 0: never cancel a window
    HWND hostWindow = nullptr;
    DWORD hostThread = 0;
};

class WindowWatcher {
public:
    WindowWatcher(WatcherSettings settings, Transcript& transcript);
    ~WindowWatcher();
    WindowWatcher(const WindowWatcher&) = delete;
    WindowWatcher& operator=(const WindowWatcher&) = delete;

private:
    struct Seen {
        DWORD firstSeen = 0;
        DWORD activeSince = 0;
        bool pictured = false;
        bool handled = false;
    };

    void Watch();
    void Look();
    void OnNewWindow(HWND window);
    void TakePicture(HWND window);
    void Answer(HWND window, const DialogAnswer& answer);
    void Cancel(HWND window, const std::string& why);
    const DialogAnswer* RuleFor(const std::string& caption) const;
    HWND ModalWindow(const std::vector<HWND>& windows) const;
    static bool HasNoEnabledOwner(HWND window);

    WatcherSettings m_settings;
    Transcript& m_transcript;
    std::map<HWND, Seen> m_seen;
    std::map<std::string, int> m_answersByCaption;
    int m_pictureCount = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A window's caption without sending it a message (its thread may be waiting for us).
std::string CaptionOf(HWND window);

} // namespace scchost
