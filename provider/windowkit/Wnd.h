// Wnd.h - the base of every window object, and the message map.
//   CWnd              an HWND with the few helpers the provider's windows use
//   BEGIN_MSG_MAP ... the table that routes commands and messages to typed handlers
#pragma once

#include <windows.h>

#include <string>

// A message map is an ordered table of routes, written inside the class:
//
//   BEGIN_MSG_MAP(CDlgStatus)
//       COMMAND_ID_HANDLER(IDC_STATUS_CANCEL, OnCancelClicked)   // void OnCancelClicked()
//       MESSAGE_HANDLER(WM_ACTIVATE, OnActivate)                 // LRESULT OnActivate(WPARAM, LPARAM, bool&
//       handled)
//   END_MSG_MAP()
//
// The first route that takes the message ends the search; a message no route takes goes
// to the class's default handling (see CDialog). CHAIN_MSG_MAP(Base) consults a base's table.
#define BEGIN_MSG_MAP(thisClass)                                                                             \
    bool ProcessWindowMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) override {          \
        (void)wParam;                                                                                        \
        (void)lParam;                                                                                        \
        (void)lResult;

// LRESULT func(WPARAM, LPARAM, bool& handled): clear `handled` for default handling.
#define MESSAGE_HANDLER(msg, func)                                                                           \
    if (uMsg == (msg)) {                                                                                     \
        bool handled = true;                                                                                 \
        lResult = func(wParam, lParam, handled);                                                             \
        if (handled)                                                                                         \
            return true;                                                                                     \
    }

// void func(): a button click, menu item or accelerator with this id.
#define COMMAND_ID_HANDLER(id, func)                                                                         \
    if (uMsg == WM_COMMAND && LOWORD(wParam) == (id)) {                                                      \
        func();                                                                                              \
        lResult = 0;                                                                                         \
        return true;                                                                                         \
    }

// void func(): one notification code of one control (EN_CHANGE, CBN_SELCHANGE, LBN_DBLCLK ...).
#define COMMAND_HANDLER(id, code, func)                                                                      \
    if (uMsg == WM_COMMAND && LOWORD(wParam) == (id) && HIWORD(wParam) == (code)) {                          \
        func();                                                                                              \
        lResult = 0;                                                                                         \
        return true;                                                                                         \
    }

// LRESULT func(NMHDR*): a WM_NOTIFY of one control (TVN_SELCHANGED, NM_DBLCLK ...).
#define NOTIFY_HANDLER(id, notifyCode, func)                                                                 \
    if (uMsg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->idFrom == static_cast<UINT_PTR>(id) &&        \
        reinterpret_cast<NMHDR*>(lParam)->code == static_cast<UINT>(notifyCode)) {                           \
        lResult = func(reinterpret_cast<NMHDR*>(lParam));                                                    \
        return true;                                                                                         \
    }

#define CHAIN_MSG_MAP(baseClass)                                                                             \
    if (baseClass::ProcessWindowMessage(uMsg, wParam, lParam, lResult))                                      \
        return true;

#define END_MSG_MAP()                                                                                        \
    return false;                                                                                            \
    }

class CWnd {
public:
    CWnd() = default;
    // Destroying the object of a live window destroys the window too, without calling
    // back into the half-destroyed object.
    virtual ~CWnd();

    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;

    operator HWND() const { return m_hWnd; }
    bool IsWindow() const { return m_hWnd && ::IsWindow(m_hWnd); }
    bool IsWindowVisible() const { return IsWindow() && ::IsWindowVisible(m_hWnd); }

    HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
    std::string GetWindowText() const;
    void SetWindowText(const std::string& text) { ::SetWindowTextA(m_hWnd, text.c_str()); }
    std::string GetDlgItemText(int id) const;
    void SetDlgItemText(int id, const std::string& text) { ::SetDlgItemTextA(m_hWnd, id, text.c_str()); }
    void EnableDlgItem(int id, bool enable) { ::EnableWindow(GetDlgItem(id), enable); }
    LRESULT SendDlgItemMessage(int id, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::SendDlgItemMessageA(m_hWnd, id, msg, wParam, lParam);
    }

    // Moves the window to the middle of `other` (the desktop when null).
    void CenterWindow(HWND other = nullptr);

    // Routes one message through the object's message map; true when a route took it.
    virtual bool ProcessWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
        return false;
    }

    // Takes over an existing window (of any class): its messages go through this object's
    // message map first, the rest to the class's own procedure.
    bool SubclassWindow(HWND hWnd);
    HWND UnsubclassWindow();

    // The object that owns a window, or null.
    static CWnd* FromHandle(HWND hWnd);

protected:
    // Runs the default handling of a message, also with changed arguments.
    virtual LRESULT DefaultProc(UINT msg, WPARAM wParam, LPARAM lParam);
    // Called once the window is gone (after WM_NCDESTROY); a window that owns its own
    // object deletes it here.
    virtual void PostNcDestroy() {}

    void Attach(HWND hWnd);
    // Cuts the link between window and object without touching the window.
    void Detach();

private:
    static LRESULT CALLBACK SubclassProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

    WNDPROC m_superProc = nullptr;
};

// Reads a whole window text.
std::string GetWindowTextOf(HWND hWnd);
// A string resource of the provider library, or empty text when it is missing.
std::string LoadResString(UINT id);
