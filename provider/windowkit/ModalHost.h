// ModalHost.h - the IDE's window stays disabled while a provider's modal window is up.
//   IModalHost            names the IDE window of the request running on a thread
//   CModalHostScope       makes one the thread's host for the life of the scope (nests)
//   CHostDisabledDuringModal  held around a modal loop: disables the host's top-level window
//   ProviderMessageBox    MessageBoxA with the same rule
#pragma once

#include <windows.h>

// A modal window disables its owner, so the user cannot reach the IDE behind it. Some of the
// provider's modal windows have no owner in the IDE (the login dialog belongs to the desktop),
// and an IDE left enabled could close the solution and destroy the context inside the modal
// loop. Each request therefore names its IDE window, and every modal loop of the provider
// keeps that window disabled as an owner would.
class IModalHost {
public:
    // The IDE window of the request; null or the desktop window when there is none.
    virtual HWND GetModalHostWindow() const = 0;

protected:
    ~IModalHost() = default;
};

class CModalHostScope {
public:
    // A null host leaves the thread's host as it is.
    explicit CModalHostScope(const IModalHost* host);
    ~CModalHostScope();
    CModalHostScope(const CModalHostScope&) = delete;
    CModalHostScope& operator=(const CModalHostScope&) = delete;

private:
    const IModalHost* m_previous;
};

// The top-level IDE window of the innermost scope on this thread; null when none is to be kept
// disabled (no scope, no window, the desktop).
HWND CurrentModalHostWindow();

// `owner` is the window the modal window itself is given (it disables that one itself). When
// the thread's host window is another top-level window and enabled, it is disabled until the
// object goes, then enabled again.
class CHostDisabledDuringModal {
public:
    explicit CHostDisabledDuringModal(HWND owner);
    ~CHostDisabledDuringModal();
    CHostDisabledDuringModal(const CHostDisabledDuringModal&) = delete;
    CHostDisabledDuringModal& operator=(const CHostDisabledDuringModal&) = delete;

private:
    HWND m_disabled = nullptr;
};

int ProviderMessageBox(HWND owner, const char* text, const char* caption, UINT type);
