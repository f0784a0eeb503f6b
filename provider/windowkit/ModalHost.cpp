#include "windowkit/ModalHost.h"

namespace {
thread_local const IModalHost* t_host = nullptr;

HWND TopLevelOf(HWND window) {
    if (!window || !::IsWindow(window) || window == ::GetDesktopWindow())
        return nullptr;
    HWND root = ::GetAncestor(window, GA_ROOT);
    return root ? root : window;
}
} // namespace

CModalHostScope::CModalHostScope(const IModalHost* host) : m_previous(t_host) {
    if (host)
        t_host = host;
}

CModalHostScope::~CModalHostScope() {
    t_host = m_previous;
}

HWND CurrentModalHostWindow() {
    return t_host ? TopLevelOf(t_host->GetModalHostWindow()) : nullptr;
}

CHostDisabledDuringModal::CHostDisabledDuringModal(HWND owner) {
    HWND host = CurrentModalHostWindow();
    // The modal window's own owner is disabled by the system and enabled again in the right
    // order; only a host it does not cover is this object's to handle.
    if (host && host != TopLevelOf(owner) && ::IsWindowEnabled(host)) {
        ::EnableWindow(host, FALSE);
        m_disabled = host;
    }
}

CHostDisabledDuringModal::~CHostDisabledDuringModal() {
    if (m_disabled && ::IsWindow(m_disabled))
        ::EnableWindow(m_disabled, TRUE);
}

int ProviderMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    CHostDisabledDuringModal disabled(owner);
    return ::MessageBoxA(owner, text, caption, type);
}
