#include "WindowWatcher.h"

#include "WindowPicture.h"

#include <chrono>
#include <vector>

namespace scchost {
namespace {

const DWORD kSettleMs = 400; // a dialog has drawn itself and run its initialisation by then
const int kMaxAnswersPerCaption = 3; // a login refused again and again is not retried forever

std::string TextOfControl(HWND control) {
    char text[2048] = {0};
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(control, WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 1000,
                        &ignored);
    return text;
}

std::string ClassOf(HWND window) {
    char name[64] = {0};
    GetClassNameA(window, name, sizeof(name));
    return name;
}

// The message of a message box: its static text controls (a box's text has id 0xFFFF).
std::string MessageBoxText(HWND window) {
    HWND text = GetDlgItem(window, 0xFFFF);
    if (!text || ClassOf(text) != "Static")
        return std::string();
    std::string message = TextOfControl(text);
    for (char& c : message)
        if (c == '\r' || c == '\n')
            c = ' ';
    return message;
}

std::string FileNameFor(int number, const std::string& caption) {
    std::string name;
    for (char c : caption) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (plain)
            name += c;
        else if (!name.empty() && name.back() != '-')
            name += '-';
    }
    while (!name.empty() && name.back() == '-')
        name.pop_back();
    char prefix[16];
    snprintf(prefix, sizeof(prefix), "%02d-", number);
    return prefix + (name.empty() ? std::string("window") : name) + ".png";
}

// Sets a control's text and reads it back a moment later: a dialog still setting up its
// controls on a busy machine can overwrite the first attempt.
bool TypeInto(HWND control, const std::string& text) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, 2000,
                            &ignored);
        Sleep(150);
        std::string now = TextOfControl(control);
        bool same = now == text;
        SecureZeroMemory(&now[0], now.size());
        if (same)
            return true;
    }
    return false;
}

bool IsOwnVisibleTopWindow(HWND window, HWND host) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    return pid == GetCurrentProcessId() && window != host && IsWindowVisible(window);
}

} // namespace

std::string CaptionOf(HWND window) {
    wchar_t wide[256] = {0};
    InternalGetWindowText(window, wide, 256);
    char text[512] = {0};
    WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof(text), nullptr, nullptr);
    return text;
}

WindowWatcher::WindowWatcher(WatcherSettings settings, Transcript& transcript)
    : m_settings(std::move(settings)), m_transcript(transcript), m_thread([this] { Watch(); }) {}

WindowWatcher::~WindowWatcher() {
    m_stop = true;
    m_thread.join();
}

void WindowWatcher::Watch() {
    while (!m_stop) {
        Look();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

namespace {
struct FoundWindows {
    HWND host;
    std::vector<HWND> windows;
};

// A named callback: a lambda would not have the system's calling convention on x86.
BOOL CALLBACK CollectOwnWindow(HWND window, LPARAM data) {
    auto* found = reinterpret_cast<FoundWindows*>(data);
    if (IsOwnVisibleTopWindow(window, found->host))
        found->windows.push_back(window);
    return TRUE;
}
} // namespace

void WindowWatcher::Look() {
    FoundWindows found{m_settings.hostWindow, {}};
    EnumWindows(CollectOwnWindow, reinterpret_cast<LPARAM>(&found));

    for (auto it = m_seen.begin(); it != m_seen.end();) {
        if (!IsWindow(it->first) || !IsWindowVisible(it->first))
            it = m_seen.erase(it);
        else
            ++it;
    }
    DWORD now = GetTickCount();
    HWND modal = ModalWindow(found.windows);
    for (HWND window : found.windows) {
        bool isNew = m_seen.count(window) == 0;
        Seen& seen = m_seen[window];
        if (isNew) {
            seen.firstSeen = now;
            OnNewWindow(window);
        }
        if (window == modal) {
            if (!seen.activeSince)
                seen.activeSince = now;
        } else {
            seen.activeSince = 0;
        }
        if (now - seen.firstSeen < kSettleMs)
            continue;
        if (!seen.pictured) {
            seen.pictured = true;
            TakePicture(window);
        }
        if (seen.handled)
            continue;
        std::string caption = CaptionOf(window);
        if (const DialogAnswer* rule = RuleFor(caption)) {
            seen.handled = true;
            if (++m_answersByCaption[caption] > kMaxAnswersPerCaption)
                Cancel(window, "it came back after " + std::to_string(kMaxAnswersPerCaption) + " answers");
            else
                Answer(window, *rule);
        } else if (m_settings.cancelAfterSeconds > 0 && seen.activeSince &&
                   now - seen.activeSince >= static_cast<DWORD>(m_settings.cancelAfterSeconds) * 1000) {
            seen.handled = true;
            Cancel(window, "nobody answered it within " + std::to_string(m_settings.cancelAfterSeconds) + " s");
        }
    }
}

void WindowWatcher::OnNewWindow(HWND window) {
    std::string line = "  [window] \"" + CaptionOf(window) + "\"";
    std::string message = MessageBoxText(window);
    if (!message.empty())
        line += ": " + message;
    m_transcript.Line(line);
}

void WindowWatcher::TakePicture(HWND window) {
    if (m_settings.pictureFolder.empty())
        return;
    std::string path = m_settings.pictureFolder + "\\" + FileNameFor(++m_pictureCount, CaptionOf(window));
    if (SaveWindowPicture(window, path))
        m_transcript.Line("  [window] picture " + path);
    else
        m_transcript.Line("  [window] could not save the picture " + path);
}

const DialogAnswer* WindowWatcher::RuleFor(const std::string& caption) const {
    for (const DialogAnswer& answer : m_settings.answers)
        if (answer.caption == caption)
            return &answer;
    return nullptr;
}

// The window the host's modal loop is running: the active window of the host's thread, when it
// is not the host itself and its owner is disabled. A window without an owner (a provider's
// history sheet, a login window on the desktop) counts while the host's own window is disabled,
// as a provider keeps it behind such windows. A modeless window (a progress window) is never
// active then. Wine may leave the activation with the disabled host or with nobody (the
// display's focus went to another program): then the topmost enabled one of `windows` (they
// come in Z order) counts while the host's window is disabled.
HWND WindowWatcher::ModalWindow(const std::vector<HWND>& windows) const {
    const bool hostDisabled = m_settings.hostWindow && !IsWindowEnabled(m_settings.hostWindow);
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    HWND active = nullptr;
    if (GetGUIThreadInfo(m_settings.hostThread, &info) && info.hwndActive)
        active = GetAncestor(info.hwndActive, GA_ROOT);
    if (active && active != m_settings.hostWindow) {
        HWND owner = GetWindow(active, GW_OWNER);
        if (owner)
            return IsWindowEnabled(owner) ? nullptr : active;
        return hostDisabled ? active : nullptr;
    }
    if (!hostDisabled)
        return nullptr;
    for (HWND window : windows)
        if (IsWindowEnabled(window) && HasNoEnabledOwner(window))
            return window;
    return nullptr;
}

// A window's owner, if it has one, is disabled behind it, as behind every modal window.
bool WindowWatcher::HasNoEnabledOwner(HWND window) {
    HWND owner = GetWindow(window, GW_OWNER);
    return !owner || !IsWindowEnabled(owner);
}

void WindowWatcher::Answer(HWND window, const DialogAnswer& answer) {
    std::string filled;
    for (const auto& field : answer.fields) {
        std::string text, missing;
        if (!ExpandAnswerText(field.second, m_settings.values, text, missing)) {
            Cancel(window, "its answer needs {" + missing + "}, which this run was not given");
            return;
        }
        HWND control = GetDlgItem(window, field.first);
        if (!control) {
            Cancel(window, "it has no control " + std::to_string(field.first));
            return;
        }
        bool kept = TypeInto(control, text);
        SecureZeroMemory(&text[0], text.size());
        if (!kept) {
            Cancel(window, "its control " + std::to_string(field.first) + " did not keep the answer");
            return;
        }
        // Values that hold a secret are never echoed; the others show what was typed.
        bool secret = field.second.find("{password}") != std::string::npos;
        filled += (filled.empty() ? "" : ", ") + std::to_string(field.first) + "=" +
                  (secret ? std::string("(password)") : "\"" + TextOfControl(control) + "\"");
    }
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(answer.button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, answer.button)));
    m_transcript.Line("  [window] \"" + answer.caption + "\" answered" + (filled.empty() ? "" : ": " + filled) +
                      "; pressed " + std::to_string(answer.button));
}

void WindowWatcher::Cancel(HWND window, const std::string& why) {
    m_transcript.Line("  [window] \"" + CaptionOf(window) + "\" cancelled: " + why);
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    PostMessageA(window, WM_CLOSE, 0, 0);
}

} // namespace scchost
