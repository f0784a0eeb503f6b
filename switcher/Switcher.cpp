/*
 * Runs a tray icon with two popup menus, one to pick the active source-control provider and one to
 * open a provider's settings. Start takes the mutex, then creates the window, menus, registry keys
 * and tray icon, each step building on earlier ones, and Run pumps messages until the quit.
 * WindowProc finds the object through the window's user data, and OnMessage passes events on to
 * OnTrayEvent and OnCommand. m_active indexes m_providers and ties together the check mark, the
 * tray icon and the ProviderRegKey value. Stop gives back the icon, keys and menus, the destructor
 * also the window and mutex.
 */
#include "Switcher.h"

#include "SwitcherText.h"
#include "resource.h"

#include <shlwapi.h>

#include <vector>

namespace {
// The two builds manage different provider lists (their own registry views), so one of
// each may run; the 32-bit build keeps the original name.
#ifdef _WIN64
const char kMutexName[] = "PendraHopvane64";
#else
// Without a Global prefix the name belongs to the logon session, so each session can run its own
// switcher.
const char kMutexName[] = "PendraHopvane";
#endif
const char kTrayMessageName[] = "Hopvane_Iconmessage";
// The shell broadcasts this message under exactly this name when it has created a taskbar.
const char kTaskbarCreatedName[] = "TaskbarCreated";
const char kCallerName[] = "Hopvane";
const char kSccKey[] = "SOFTWARE\\SourceCodeControlProvider";
const char kRunKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
const char kAutostartValue[] = "Hopvane";
const UINT kTrayIconId = 4711;
// The tooltip buffer holds 127 characters. Menu items are cut far below the 200 characters
// a start item may hold: a longer item would stretch the menu across the whole screen.
const size_t kTooltipRoom = sizeof(NOTIFYICONDATAA::szTip) - 1;
const size_t kMenuTextRoom = 80;

// The calling convention must match the provider's exports. In a 32-bit process a mismatch would
// leave the stack unbalanced after the call.
typedef LONG(__cdecl* SccInitializeFn)(LPVOID*, HWND, LPCSTR, LPSTR, LPLONG, LPSTR, LPLONG, LPLONG);
typedef LONG(__cdecl* SccRunSccFn)(LPVOID, HWND, LONG, LPCSTR*);
typedef LONG(__cdecl* SccUninitializeFn)(LPVOID);

// Tells FitText which bytes begin a double-byte character in the system's ANSI code page.
bool IsLeadByte(unsigned char c) { return IsDBCSLeadByte(c) != FALSE; }

std::string MenuText(const std::string& text) { return FitText(text, kMenuTextRoom, IsLeadByte); }

std::string SystemMessage(DWORD code) {
    char* text = nullptr;
    // With ALLOCATE_BUFFER the function expects the address of the pointer, hence the cast, and
    // the text must be freed with LocalFree. IGNORE_INSERTS leaves marks such as %1 alone, as no
    // arguments are passed. For an unknown code text stays null and the result is empty.
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPSTR>(&text), 0,
                   nullptr);
    std::string message = text ? text : "";
    if (text)
        LocalFree(text);
    return message;
}

INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}
} // namespace

CSwitcher::CSwitcher(HINSTANCE resources) : m_resources(resources) {}

CSwitcher::~CSwitcher() {
    // Comes first, so the tray icon is removed while its window still exists.
    Stop();
    if (m_window) {
        // The owner ends the switcher, not the thread: the window goes without the quit that
        // Exit posts, which would close the next modal window of the thread's own loop.
        SetWindowLongPtrA(m_window, GWLP_USERDATA, 0);
        // WindowProc finds no object any more and leaves WM_DESTROY to the default procedure.
        // Windows lets only the creating thread destroy a window, so the object must die on the
        // thread that called Start.
        DestroyWindow(m_window);
    }
    if (m_mutex) {
        ReleaseMutex(m_mutex);
        CloseHandle(m_mutex);
    }
}

std::string CSwitcher::LoadText(UINT id) const {
    char text[1024] = {0};
    LoadStringA(m_resources, id, text, sizeof(text));
    return text;
}

CSwitcher::StartResult CSwitcher::Start() {
    // An existing mutex still yields a valid handle and shows only in the last error, so an older
    // error must not be left standing here.
    SetLastError(0);
    m_mutex = CreateMutexA(nullptr, TRUE, kMutexName);
    if (!m_mutex || GetLastError() != 0) {
        // Another switcher holds the name (or the name is taken otherwise): only one runs.
        if (m_mutex)
            CloseHandle(m_mutex);
        // This instance does not own the mutex, and null keeps the destructor from releasing it.
        m_mutex = nullptr;
        return StartResult::AlreadyRunning;
    }
    char path[MAX_PATH + 1] = {0};
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A return value of MAX_PATH means the path was cut off. An empty path is kept then instead of
    // a wrong one.
    m_programPath = length < MAX_PATH ? path : "";
    m_className = LoadText(IDS_CLASS_NAME);
    m_startPattern = LoadText(IDS_START_PATTERN);
    m_disabledName = LoadText(IDS_SCC_DISABLED);
    m_trayMessage = RegisterWindowMessageA(kTrayMessageName);
    m_taskbarCreated = RegisterWindowMessageA(kTaskbarCreatedName);

    // The window comes first. LoadMenus is skipped if it fails, and GetLastError is read before
    // any other call can change it.
    if (!CreateHiddenWindow() || !LoadMenus()) {
        m_lastError = GetLastError();
        return StartResult::Failed;
    }
    OpenRunKey();
    // Sets m_lastError itself, because registry functions return their error instead of setting
    // the last error. It needs the icons from LoadMenus, and FillMenus and AddTrayIcon need the
    // list and m_active that it sets.
    if (!OpenProviderRegistry())
        return StartResult::Failed;
    FillMenus();
    AddTrayIcon();
    return StartResult::Started;
}

bool CSwitcher::CreateHiddenWindow() {
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &CSwitcher::WindowProc;
    windowClass.hInstance = m_resources;
    windowClass.hIcon = LoadIconA(m_resources, MAKEINTRESOURCEA(IDI_HOPVANE_WINDOW));
    windowClass.hIconSm = LoadIconA(m_resources, MAKEINTRESOURCEA(IDI_HOPVANE));
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = m_className.c_str();
    // A class left registered by an earlier switcher in the same process is accepted.
    if (!RegisterClassExA(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return false;
    // The window is never shown. It is still a normal top-level window, since a message-only one
    // would not receive the shell's TaskbarCreated broadcast. The last argument carries this
    // object to WindowProc.
    m_window = CreateWindowExA(0, m_className.c_str(), "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0,
                               nullptr, nullptr, m_resources, this);
    return m_window != nullptr;
}

bool CSwitcher::LoadMenus() {
    m_programIcon = LoadIconA(m_resources, MAKEINTRESOURCEA(IDI_HOPVANE));
    m_disabledIcon = LoadIconA(m_resources, MAKEINTRESOURCEA(IDI_SCC_DISABLED));
    m_menuBar = LoadMenuA(m_resources, MAKEINTRESOURCEA(IDM_HOPVANE));
    m_accelerators = LoadAcceleratorsA(m_resources, MAKEINTRESOURCEA(IDA_HOPVANE));
    // Only the program icon and the menu bar are required here. Run checks for missing
    // accelerators itself.
    if (!m_programIcon || !m_menuBar)
        return false;
    // The submenu belongs to the menu bar and is destroyed with it. The start menu is attached to
    // nothing, so Stop has to destroy it separately.
    m_mainMenu = GetSubMenu(m_menuBar, 0);
    m_startMenu = CreatePopupMenu();
    if (!m_mainMenu || !m_startMenu)
        return false;
    MENUINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIM_STYLE | MIM_APPLYTOSUBMENUS;
    // Check marks and provider pictures share one column instead of taking one each.
    info.dwStyle = MNS_CHECKORBMP;
    SetMenuInfo(m_mainMenu, &info);
    return true;
}

// Failure here does not stop the start: the menu item is greyed, and ToggleAutostart does nothing
// while the key is null.
void CSwitcher::OpenRunKey() {
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE,
                        nullptr, &m_runKey, nullptr) != ERROR_SUCCESS) {
        m_runKey = nullptr;
        EnableMenuItem(m_mainMenu, IDM_AUTOSTART, MF_BYCOMMAND | MF_GRAYED);
        return;
    }
    // Only the presence of the value counts, not the program it names.
    m_autostart = RegQueryValueExA(m_runKey, kAutostartValue, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    CheckMenuItem(m_mainMenu, IDM_AUTOSTART, MF_BYCOMMAND | (m_autostart ? MF_CHECKED : MF_UNCHECKED));
}

bool CSwitcher::OpenProviderRegistry() {
    // Write access is asked for at once because SelectProvider later writes through this same
    // handle. An account without that right to the key gets the error here, and Start fails.
    LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSccKey, 0,
                            KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE | kRegistryView, &m_sccKey);
    if (rc != ERROR_SUCCESS) {
        m_sccKey = nullptr;
        m_lastError = static_cast<DWORD>(rc);
        return false;
    }
    std::string active;
    if (!ReadRegistryText(m_sccKey, "ProviderRegKey", active))
        active.clear(); // absent counts as the empty text
    HKEY installed = nullptr;
    rc = RegOpenKeyExA(m_sccKey, "InstalledSCCProviders", 0,
                       KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE | kRegistryView, &installed);
    DWORD values = 0;
    if (rc == ERROR_SUCCESS)
        rc = RegQueryInfoKeyA(installed, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                              nullptr, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) {
        if (installed)
            RegCloseKey(installed);
        m_lastError = static_cast<DWORD>(rc);
        return false;
    }
    m_providers.Build(installed, m_disabledName, m_disabledIcon, m_programIcon);
    RegCloseKey(installed);
    // A registered key path that matches no entry gives 0, so the disabled entry is shown as
    // active. The registry stays as it is until the user selects something.
    m_active = m_providers.IndexOfKeyPath(active);
    return true;
}

void CSwitcher::FillMenus() {
    for (size_t i = 0; i < m_providers.Count(); ++i) {
        const ProviderEntry& entry = m_providers[i];
        std::string text = MenuText(entry.displayName);
        MENUITEMINFOA item = {};
        item.cbSize = sizeof(item);
        item.fMask = MIIM_ID | MIIM_STRING | MIIM_STATE | (entry.menuBitmap ? MIIM_BITMAP : 0);
        // The item's id carries the entry's index. Entry 3 gets IDM_SELECT_FIRST + 3 here and
        // IDM_START_FIRST + 3 in the start menu, and OnCommand subtracts the base again.
        item.wID = IDM_SELECT_FIRST + static_cast<UINT>(i);
        // The menu call wants a writable pointer, and text has to live until InsertMenuItemA has
        // copied it.
        item.dwTypeData = &text[0];
        item.fState = i == m_active ? MFS_CHECKED : MFS_UNCHECKED;
        item.hbmpItem = entry.menuBitmap;
        InsertMenuItemA(m_mainMenu, GetMenuItemCount(m_mainMenu), TRUE, &item);
        // The disabled entry has no library whose settings could be opened, so it appears in the
        // main menu only.
        if (i == 0)
            continue;
        std::string start = m_startPattern;
        // The slot is filled by text replacement, not by a printf call, so a percent sign in a
        // provider's name stays an ordinary character. A pattern without the slot is used as it
        // is.
        size_t slot = start.find("%s");
        if (slot != std::string::npos)
            start.replace(slot, 2, entry.displayName);
        start = MenuText(start);
        AppendMenuA(m_startMenu, MF_STRING, IDM_START_FIRST + i, start.c_str());
    }
    if (m_active != 0)
        SetMenuDefaultItem(m_startMenu, IDM_START_FIRST + static_cast<UINT>(m_active), FALSE);
}

void CSwitcher::AddTrayIcon() {
    m_tray.cbSize = sizeof(m_tray);
    m_tray.hWnd = m_window;
    m_tray.uID = kTrayIconId;
    // Set anew on every call, as UpdateTrayIcon leaves the flags without NIF_MESSAGE and an icon
    // added again after a shell restart needs its callback.
    m_tray.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE;
    m_tray.uCallbackMessage = m_trayMessage;
    m_tray.hIcon = m_providers[m_active].icon;
    lstrcpynA(m_tray.szTip, FitText(m_providers[m_active].displayName, kTooltipRoom, IsLeadByte).c_str(),
              sizeof(m_tray.szTip));
    // Once true, the flag stays true even if a later add fails, so Stop still asks the shell to
    // remove the icon.
    m_trayAdded = Shell_NotifyIconA(NIM_ADD, &m_tray) != FALSE || m_trayAdded;
}

void CSwitcher::UpdateTrayIcon() {
    m_tray.uFlags = NIF_ICON | NIF_TIP;
    m_tray.hIcon = m_providers[m_active].icon;
    lstrcpynA(m_tray.szTip, FitText(m_providers[m_active].displayName, kTooltipRoom, IsLeadByte).c_str(),
              sizeof(m_tray.szTip));
    Shell_NotifyIconA(NIM_MODIFY, &m_tray);
}

int CSwitcher::Run() {
    MSG message;
    BOOL got;
    // GetMessage returns 0 for WM_QUIT but -1 on an error, which a plain truth test would take for
    // a message. The null window lets in all messages of the thread, WM_QUIT among them.
    while ((got = GetMessageA(&message, nullptr, 0, 0)) != 0) {
        if (got == -1)
            break;
        // An accelerator key reaches OnCommand as a WM_COMMAND to m_window, and the key message
        // itself must then not be dispatched as well.
        if (m_accelerators && TranslateAcceleratorA(m_window, m_accelerators, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return got == -1 ? 1 : static_cast<int>(message.wParam);
}

// May run more than once, since each handle is tested and then reset. The window and the mutex are
// left to the destructor.
void CSwitcher::Stop() {
    if (m_trayAdded) {
        NOTIFYICONDATAA remove = {};
        remove.cbSize = sizeof(remove);
        // The shell knows an icon by window and id. The handle comes from m_tray because m_window
        // is already null when WM_DESTROY has been handled.
        remove.hWnd = m_tray.hWnd;
        remove.uID = kTrayIconId;
        Shell_NotifyIconA(NIM_DELETE, &remove);
        m_trayAdded = false;
    }
    if (m_sccKey)
        RegCloseKey(m_sccKey);
    if (m_runKey)
        RegCloseKey(m_runKey);
    m_sccKey = m_runKey = nullptr;
    m_providers.Clear(); // the menus only borrow the bitmaps, which go with the menus below
    if (m_menuBar)
        DestroyMenu(m_menuBar);
    if (m_startMenu)
        DestroyMenu(m_startMenu);
    m_menuBar = m_mainMenu = m_startMenu = nullptr;
}

void CSwitcher::ShowStartError(DWORD error) const {
    std::string text = LoadText(IDS_REGISTRY_ERROR);
    // An error of 0 adds no reason, and the message then shows the general text alone.
    std::string reason = error ? SystemMessage(error) : std::string();
    if (!reason.empty())
        text += "\r\n" + reason;
    MessageBoxA(nullptr, text.c_str(), LoadText(IDS_ERROR_CAPTION).c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

void CSwitcher::SelectProvider(size_t index) {
    if (index >= m_providers.Count())
        return;
    // The old check mark must go before m_active changes, because its item id is computed from the
    // old index.
    CheckMenuItem(m_mainMenu, IDM_SELECT_FIRST + static_cast<UINT>(m_active), MF_BYCOMMAND | MF_UNCHECKED);
    m_active = index;
    CheckMenuItem(m_mainMenu, IDM_SELECT_FIRST + static_cast<UINT>(m_active), MF_BYCOMMAND | MF_CHECKED);
    if (index != 0)
        SetMenuDefaultItem(m_startMenu, IDM_START_FIRST + static_cast<UINT>(index), FALSE);
    UpdateTrayIcon();
    // The empty text of "SCC Disabled" switches source control off for every host.
    const std::string& keyPath = m_providers[index].keyPath;
    // The length of a registry text includes its terminator, so even the empty key path of entry 0
    // is written as one byte.
    if (m_sccKey)
        RegSetValueExA(m_sccKey, "ProviderRegKey", 0, REG_SZ, reinterpret_cast<const BYTE*>(keyPath.c_str()),
                       static_cast<DWORD>(keyPath.size() + 1));
}

namespace {

std::string WindowsText(UINT (WINAPI* get)(LPSTR, UINT)) {
    char text[MAX_PATH] = {0};
    UINT length = get(text, MAX_PATH);
    // Both system functions return the needed size when the buffer is too small, so a length of
    // MAX_PATH or more gives an empty text.
    return length > 0 && length < MAX_PATH ? std::string(text, length) : std::string();
}

// The folders the loader searches for a registered library, the current folder left out:
// the switcher's own, the system's, then those of PATH.
std::vector<std::string> LibrarySearchFolders(const std::string& programPath) {
    std::vector<std::string> folders;
    folders.push_back(programPath.substr(0, programPath.find_last_of("\\/")));
    folders.push_back(WindowsText(GetSystemDirectoryA));
    folders.push_back(WindowsText(GetWindowsDirectoryA));
    // The first call returns the size with the terminator, the second the length without it: a
    // PATH of 10 characters gives 11, then 10. If the variable grew in between, the second result
    // is not below size and the text is dropped.
    DWORD size = GetEnvironmentVariableA("PATH", nullptr, 0);
    if (size > 0) {
        std::string path(size, '\0');
        DWORD length = GetEnvironmentVariableA("PATH", &path[0], size);
        path.resize(length < size ? length : 0);
        for (const std::string& folder : PathFolders(path))
            folders.push_back(folder);
    }
    return folders;
}

// The library a provider's SCCServerPath names, as the loader would find it but never in the
// current folder; empty when there is none (or only a placeholder text).
std::string FindProviderLibrary(const std::string& path, const std::string& programPath) {
    for (const std::string& candidate : ProviderLibraryCandidates(path, LibrarySearchFolders(programPath))) {
        DWORD attributes = GetFileAttributesA(candidate.c_str());
        // The first candidate that exists as a file wins, and a folder of the same name is passed
        // over.
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return candidate;
    }
    return std::string();
}

} // namespace

void CSwitcher::OpenProviderSettings(size_t index) {
    if (index >= m_providers.Count())
        return;
    // Loaded by its full path only, so the loader's own search (current folder included) never
    // runs; never a placeholder, never a provider of the other architecture.
    const std::string path = FindProviderLibrary(m_providers[index].libraryPath, m_programPath);
    if (path.empty() || !IsLibraryOfThisArchitecture(path))
        return;
    // With this flag and a full path, the libraries that the provider itself needs are looked for
    // first in the provider's folder, not in the switcher's.
    HMODULE library = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!library)
        return;
    auto initialize = reinterpret_cast<SccInitializeFn>(GetProcAddress(library, "SccInitialize"));
    auto runScc = reinterpret_cast<SccRunSccFn>(GetProcAddress(library, "SccRunScc"));
    auto uninitialize = reinterpret_cast<SccUninitializeFn>(GetProcAddress(library, "SccUninitialize"));
    // All three exports must be there before the first is called, so that a context once made can
    // also be ended.
    if (initialize && runScc && uninitialize) {
        LPVOID context = nullptr;
        char name[32 + 1] = {0};
        char auxLabel[36 + 1] = {0};
        LONG caps = 0, checkoutCommentLength = 0, commentLength = 0;
        // A provider that refused to initialise has no context to run or free.
        if (initialize(&context, nullptr, kCallerName, name, &caps, auxLabel, &checkoutCommentLength,
                       &commentLength) >= 0) {
            // No files are passed: the count is 0 and the array holds just a null. There is no
            // parent window either, so the provider's windows stand on their own.
            LPCSTR files[1] = {nullptr};
            runScc(context, nullptr, 0, files);
            uninitialize(context);
        }
    }
    // Must follow uninitialize, since the provider's code is unmapped when its last reference
    // goes.
    FreeLibrary(library);
}

// m_autostart changes only after the registry call succeeded, so the check mark set at the end
// shows what is really stored.
void CSwitcher::ToggleAutostart() {
    if (!m_runKey)
        return;
    if (!m_autostart) {
        // Quoted: the Run key holds a command line, and the program's folder has a blank in it.
        std::string command = "\"" + m_programPath + "\"";
        if (RegSetValueExA(m_runKey, kAutostartValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                           static_cast<DWORD>(command.size() + 1)) == ERROR_SUCCESS)
            m_autostart = true;
    } else if (RegDeleteValueA(m_runKey, kAutostartValue) == ERROR_SUCCESS) {
        m_autostart = false;
    }
    CheckMenuItem(m_mainMenu, IDM_AUTOSTART, MF_BYCOMMAND | (m_autostart ? MF_CHECKED : MF_UNCHECKED));
}

void CSwitcher::ShowMenu(HMENU menu, UINT buttonFlag) {
    // The foreground window and the empty message afterwards let the menu close when the
    // user clicks elsewhere.
    SetForegroundWindow(m_window);
    POINT cursor = {};
    GetCursorPos(&cursor);
    // Without TPM_RETURNCMD the choice arrives as a WM_COMMAND at m_window. The menu's bottom
    // right corner is put at the cursor, so it opens up and to the left.
    TrackPopupMenu(menu, TPM_RIGHTALIGN | TPM_BOTTOMALIGN | buttonFlag, cursor.x, cursor.y, 0, m_window, nullptr);
    PostMessageA(m_window, WM_NULL, 0, 0);
}

void CSwitcher::OnTrayEvent(UINT mouseMessage) {
    switch (mouseMessage) {
    case WM_LBUTTONDOWN:
        ShowMenu(m_startMenu, TPM_LEFTBUTTON);
        break;
    case WM_LBUTTONDBLCLK:
        OpenProviderSettings(m_active);
        break;
    case WM_RBUTTONDOWN:
        ShowMenu(m_mainMenu, TPM_RIGHTBUTTON);
        break;
    }
}

// Serves both menus and the accelerator keys. The provider ranges may be wider than the list, and
// the called methods ignore an index beyond its end.
void CSwitcher::OnCommand(UINT command) {
    if (command == IDM_ABOUT) {
        DialogBoxParamA(m_resources, MAKEINTRESOURCEA(IDD_ABOUTBOX), m_window, AboutProc, 0);
    } else if (command == IDM_EXIT) {
        // Given up before the window goes, so a new switcher can start while this one is still
        // ending. The null keeps the destructor from releasing it again.
        if (m_mutex) {
            ReleaseMutex(m_mutex);
            CloseHandle(m_mutex);
            m_mutex = nullptr;
        }
        // Sends WM_DESTROY before it returns. OnMessage then clears m_window and posts the quit
        // that makes Run return 0.
        DestroyWindow(m_window);
    } else if (command == IDM_SETTINGS) {
        OpenProviderSettings(m_active);
    } else if (command == IDM_AUTOSTART) {
        ToggleAutostart();
    } else if (command >= IDM_SELECT_FIRST && command < IDM_SELECT_FIRST + IDM_PER_MENU) {
        SelectProvider(command - IDM_SELECT_FIRST);
    } else if (command >= IDM_START_FIRST && command < IDM_START_FIRST + IDM_PER_MENU) {
        OpenProviderSettings(command - IDM_START_FIRST);
    }
}

LRESULT CSwitcher::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Registered message numbers are known only at run time, so they cannot be case labels. The
    // test against 0 matters because a failed registration gives 0, which is also WM_NULL, the
    // message that ShowMenu posts.
    if (message == m_taskbarCreated && m_taskbarCreated != 0) {
        AddTrayIcon(); // the shell restarted and forgot every icon
        return 0;
    }
    if (message == m_trayMessage && m_trayMessage != 0) {
        // The low word of lParam holds the mouse message that happened over the icon.
        OnTrayEvent(LOWORD(lParam));
        return 0;
    }
    switch (message) {
    case WM_COMMAND:
        OnCommand(LOWORD(wParam));
        return 0;
    case WM_WININICHANGE:
        return 0;
    case WM_DESTROY:
        m_window = nullptr;
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK CSwitcher::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        // WM_NCCREATE brings the pointer that CreateHiddenWindow passed. Messages sent before it
        // find no object and get the default handling.
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<CSwitcher*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // The default procedure must answer WM_NCCREATE, as a result of 0 would make the window's
    // creation fail.
    if (!self || message == WM_NCCREATE || message == WM_NCDESTROY)
        return DefWindowProcA(window, message, wParam, lParam);
    return self->OnMessage(window, message, wParam, lParam);
}
