#include "windowkit/Wnd.h"

#include "windowkit/ModuleState.h"

#include <vector>

namespace {
// The property naming the object of a window; set for every window the layer manages.
const char kObjectProp[] = "PendraWndObject";
} // namespace

std::string GetWindowTextOf(HWND hWnd) {
    int length = ::GetWindowTextLengthA(hWnd);
    if (length <= 0)
        return std::string();
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    int got = ::GetWindowTextA(hWnd, buffer.data(), length + 1);
    std::string text(buffer.data(), got > 0 ? static_cast<size_t>(got) : 0);
    // The text may be a password: leave no copy of it behind in freed memory.
    ::SecureZeroMemory(buffer.data(), buffer.size());
    return text;
}

std::string LoadResString(UINT id) {
    // Only the wide function hands out the resource itself (length 0), so no size is guessed.
    const wchar_t* text = nullptr;
    int length = ::LoadStringW(GetResourceModule(), id, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || !text)
        return std::string();
    int bytes = ::WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0)
        ::WideCharToMultiByte(CP_ACP, 0, text, length, &result[0], bytes, nullptr, nullptr);
    return result;
}

CWnd::~CWnd() {
    // A subclassed window goes back to its own procedure and lives on; its creator ends it.
    if (m_superProc) {
        UnsubclassWindow();
        return;
    }
    // Only a window the object manages is destroyed; a control bound by DDX_Control is not.
    if (IsWindow() && FromHandle(m_hWnd) == this) {
        HWND hWnd = m_hWnd;
        Detach();
        ::DestroyWindow(hWnd);
    }
}

std::string CWnd::GetWindowText() const {
    return GetWindowTextOf(m_hWnd);
}

std::string CWnd::GetDlgItemText(int id) const {
    return GetWindowTextOf(GetDlgItem(id));
}

void CWnd::CenterWindow(HWND other) {
    RECT outer = {}, own = {};
    ::GetWindowRect(other ? other : ::GetDesktopWindow(), &outer);
    ::GetWindowRect(m_hWnd, &own);
    int width = own.right - own.left, height = own.bottom - own.top;
    int x = outer.left + ((outer.right - outer.left) - width) / 2;
    int y = outer.top + ((outer.bottom - outer.top) - height) / 2;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

CWnd* CWnd::FromHandle(HWND hWnd) {
    return hWnd ? static_cast<CWnd*>(::GetPropA(hWnd, kObjectProp)) : nullptr;
}

void CWnd::Attach(HWND hWnd) {
    m_hWnd = hWnd;
    ::SetPropA(hWnd, kObjectProp, this);
}

void CWnd::Detach() {
    if (m_hWnd && ::GetPropA(m_hWnd, kObjectProp) == this)
        ::RemovePropA(m_hWnd, kObjectProp);
    m_hWnd = nullptr;
}

bool CWnd::SubclassWindow(HWND hWnd) {
    if (!::IsWindow(hWnd) || m_hWnd)
        return false;
    Attach(hWnd);
    m_superProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::SubclassProc)));
    if (!m_superProc) {
        Detach();
        return false;
    }
    return true;
}

HWND CWnd::UnsubclassWindow() {
    HWND hWnd = m_hWnd;
    if (m_superProc && hWnd) {
        ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_superProc));
        m_superProc = nullptr;
        Detach();
    }
    return hWnd;
}

LRESULT CWnd::DefaultProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (m_superProc)
        return ::CallWindowProcA(m_superProc, m_hWnd, msg, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, msg, wParam, lParam);
}

LRESULT CALLBACK CWnd::SubclassProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    CWnd* self = FromHandle(hWnd);
    if (!self)
        return ::DefWindowProcA(hWnd, msg, wParam, lParam);
    LRESULT result = 0;
    if (msg != WM_NCDESTROY && self->ProcessWindowMessage(msg, wParam, lParam, result))
        return result;
    WNDPROC super = self->m_superProc;
    if (msg == WM_NCDESTROY) {
        // The window is going: give it back its own procedure, then let the object go.
        ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(super));
        self->m_superProc = nullptr;
        self->Detach();
        result = ::CallWindowProcA(super, hWnd, msg, wParam, lParam);
        self->PostNcDestroy();
        return result;
    }
    return ::CallWindowProcA(super, hWnd, msg, wParam, lParam);
}
