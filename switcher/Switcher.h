// Switcher.h - CSwitcher: hopvane's hidden window, tray icon, menus and registry state.
// The program is one CSwitcher: Start, then the message loop, then Stop.
#pragma once

#include "ProviderList.h"

#include <windows.h>

#include <shellapi.h>

#include <string>

class CSwitcher {
public:
    enum class StartResult { Started, AlreadyRunning, Failed };

    // `resources` holds the icons, menu, dialog and texts (the program itself in hopvane.exe).
    explicit CSwitcher(HINSTANCE resources);
    ~CSwitcher();
    CSwitcher(const CSwitcher&) = delete;
    CSwitcher& operator=(const CSwitcher&) = delete;

    // Start steps: single instance, window, menus, autostart state, provider list, tray icon.
    // On Failed, LastError() is the system error code behind it (0 when there is none).
    StartResult Start();
    // The message loop with the accelerators; returns the loop's exit code.
    int Run();
    // Removes the tray icon, closes the keys, frees the list and the menus (also done on destruction).
    void Stop();
    // The start error box: string 110, the system's text for `error`, caption string 111.
    void ShowStartError(DWORD error) const;

    DWORD LastError() const { return m_lastError; }
    HWND Window() const { return m_window; }
    HMENU MainMenu() const { return m_mainMenu; }
    HMENU StartMenu() const { return m_startMenu; }
    size_t ActiveIndex() const { return m_active; }
    bool Autostart() const { return m_autostart; }
    const CProviderList& Providers() const { return m_providers; }
    // What the tray icon shows now: its icon and tooltip as last handed to the shell.
    HICON TrayIcon() const { return m_tray.hIcon; }
    std::string TrayTip() const { return m_tray.szTip; }

    // Menu and tray actions, as the window's messages reach them.
    void SelectProvider(size_t index);
    void OpenProviderSettings(size_t index);
    void ToggleAutostart();

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void OnCommand(UINT command);
    void OnTrayEvent(UINT mouseMessage);
    void ShowMenu(HMENU menu, UINT buttonFlag);

    bool CreateHiddenWindow();
    bool LoadMenus();
    void OpenRunKey();
    bool OpenProviderRegistry();
    void FillMenus();
    void AddTrayIcon();
    void UpdateTrayIcon();
    std::string LoadText(UINT id) const;

    HINSTANCE m_resources;
    HANDLE m_mutex = nullptr;
    HWND m_window = nullptr;
    HMENU m_menuBar = nullptr;   // menu 109; its first popup is the main menu
    HMENU m_mainMenu = nullptr;
    HMENU m_startMenu = nullptr;
    HACCEL m_accelerators = nullptr;
    HICON m_programIcon = nullptr;
    HICON m_disabledIcon = nullptr;
    HKEY m_sccKey = nullptr;
    HKEY m_runKey = nullptr;
    CProviderList m_providers;
    size_t m_active = 0;
    bool m_autostart = false;
    bool m_trayAdded = false;
    NOTIFYICONDATAA m_tray = {};
    UINT m_trayMessage = 0;
    UINT m_taskbarCreated = 0;
    DWORD m_lastError = 0;
    std::string m_programPath;
    std::string m_className;
    std::string m_startPattern;
    std::string m_disabledName;
};
