// SwitcherTestUtil.h - what the switcher and setup-hook tests share.
//   SetMachineText / ReadMachineText   HKLM texts in this program's registry view
//   RunningProgram      a started program: its process, window, end
//   FindProcessWindow   a top-level window of a class owned by a process
//   TrayIconExists      asks the shell whether it holds an icon of a window
//   WaitUntil           polls a condition with a deadline
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <functional>
#include <string>

inline bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = 10000) {
    DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > timeoutMs)
            return false;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(20);
    }
    return true;
}

inline void SetMachineText(const std::string& key, const char* name, const std::string& value) {
    HKEY handle = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr) ==
        ERROR_SUCCESS) {
        RegSetValueExA(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
        RegCloseKey(handle);
    }
}

// The text, or "<absent>" when there is no such value.
inline std::string ReadMachineText(const std::string& key, const char* name, HKEY root = HKEY_LOCAL_MACHINE) {
    HKEY handle = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return "<absent>";
    char value[2048] = {0};
    DWORD size = sizeof(value) - 1, type = 0;
    LONG rc = RegQueryValueExA(handle, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(handle);
    if (rc != ERROR_SUCCESS)
        return "<absent>";
    if (type != REG_SZ)
        return "<not a text>";
    return std::string(value);
}

struct WindowSearch {
    DWORD process;
    const char* className;
    bool visibleOnly;
    HWND found;
};

inline BOOL CALLBACK MatchProcessWindow(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<WindowSearch*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char name[256] = {0};
    GetClassNameA(window, name, sizeof(name));
    if (owner == search->process && lstrcmpA(name, search->className) == 0 &&
        (!search->visibleOnly || IsWindowVisible(window))) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

inline HWND FindProcessWindow(DWORD process, const char* className, bool visibleOnly = false) {
    WindowSearch search = {process, className, visibleOnly, nullptr};
    EnumWindows(MatchProcessWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

struct ClassCount {
    const char* className;
    int n;
};

// A named function, not a lambda: a lambda cannot carry the 32-bit build's stdcall convention.
inline BOOL CALLBACK CountClassWindow(HWND window, LPARAM data) {
    auto* count = reinterpret_cast<ClassCount*>(data);
    char name[256] = {0};
    GetClassNameA(window, name, sizeof(name));
    if (lstrcmpA(name, count->className) == 0)
        ++count->n;
    return TRUE;
}

inline int CountWindowsOfClass(const char* className) {
    ClassCount count = {className, 0};
    EnumWindows(CountClassWindow, reinterpret_cast<LPARAM>(&count));
    return count.n;
}

class RunningProgram {
public:
    explicit RunningProgram(const std::string& path) {
        STARTUPINFOA startup = {};
        startup.cb = sizeof(startup);
        std::string command = "\"" + path + "\"";
        m_started = CreateProcessA(path.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                   &m_info) != FALSE;
        if (m_started)
            CloseHandle(m_info.hThread);
    }
    ~RunningProgram() {
        if (m_started) {
            if (Running())
                TerminateProcess(m_info.hProcess, 99);
            WaitForSingleObject(m_info.hProcess, 5000);
            CloseHandle(m_info.hProcess);
        }
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool Started() const { return m_started; }
    DWORD Id() const { return m_info.dwProcessId; }
    HANDLE Handle() const { return m_info.hProcess; }
    bool Running() const { return m_started && WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT; }
    // True when the program ended within the time; its exit code in `code`.
    bool WaitForEnd(DWORD timeoutMs, DWORD* code = nullptr) const {
        if (!m_started || WaitForSingleObject(m_info.hProcess, timeoutMs) != WAIT_OBJECT_0)
            return false;
        if (code)
            GetExitCodeProcess(m_info.hProcess, code);
        return true;
    }
    HWND WaitForWindow(const char* className, DWORD timeoutMs = 10000) const {
        HWND window = nullptr;
        WaitUntil([&] { return (window = FindProcessWindow(Id(), className)) != nullptr || !Running(); },
                  timeoutMs);
        return window;
    }

private:
    bool m_started = false;
    PROCESS_INFORMATION m_info = {};
};

// NIM_MODIFY changing nothing succeeds exactly when the shell holds the icon.
inline bool TrayIconExists(HWND window, UINT id = 4711) {
    NOTIFYICONDATAA probe = {};
    probe.cbSize = sizeof(probe);
    probe.hWnd = window;
    probe.uID = id;
    probe.uFlags = 0;
    return Shell_NotifyIconA(NIM_MODIFY, &probe) != FALSE;
}
