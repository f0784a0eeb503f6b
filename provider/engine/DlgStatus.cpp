#include "engine/DlgStatus.h"

#include "engine/TextUtil.h"
#include "windowkit/ModuleState.h"

#include <atomic>

namespace {
// A count rather than a flag: should two objects ever overlap (a worker thread's request),
// the first one's end must not claim that none is left.
std::atomic<int> g_statusWindows{0};
} // namespace

bool CDlgStatus::NoStatusWindow() {
    return g_statusWindows.load() == 0;
}

CDlgStatus::CDlgStatus(IStatusOwner* owner, HWND parent) : CDialog(IDD, parent), m_owner(owner) {
    ++g_statusWindows;
}

CDlgStatus::~CDlgStatus() {
    --g_statusWindows;
}

void CDlgStatus::DoDataExchange(CDataExchange& dx) {
    DDX_Control(dx, IDC_STATUS_ANIMATION, m_animation);
    DDX_Text(dx, IDC_STATUS_ACTIVITY, m_activity);
    DDX_Text(dx, IDC_STATUS_DETAILS, m_details);
}

BOOL CDlgStatus::OnInitDialog() {
    CDialog::OnInitDialog();
    if (m_animation.Open(GetResourceModule(), IDR_AVI_STATUS))
        m_animation.Play();
    CenterWindow(::GetDesktopWindow());
    ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
    return TRUE;
}

void CDlgStatus::Dispose() {
    HWND hWnd = m_hWnd;
    if (!hWnd || !::IsWindow(hWnd)) {
        delete this;
        return;
    }
    if (::GetWindowThreadProcessId(hWnd, nullptr) == ::GetCurrentThreadId()) {
        ::DestroyWindow(hWnd); // the window deletes its object
        return;
    }
    m_owner = nullptr;
    ::PostMessageA(hWnd, WM_STATUS_DISPOSE, 0, 0);
}

LRESULT CDlgStatus::OnDispose(WPARAM, LPARAM, bool&) {
    ::DestroyWindow(m_hWnd); // on the window's own thread; the window deletes its object
    return 0;
}

void CDlgStatus::SetActivity(const std::string& text) {
    m_activity = text;
    Repaint();
}

void CDlgStatus::SetDetails(const std::string& text) {
    m_details = RemoveLineFeeds(text);
    Repaint();
}

void CDlgStatus::Repaint() {
    if (!IsWindowVisible())
        return;
    UpdateData(false);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    // The controls are repainted too: their new texts must appear before cvs returns.
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void CDlgStatus::ProcessPendingInput() {
    if (!IsWindow())
        return;
    HWND hWnd = m_hWnd;
    MSG msg;
    // The window filter also matches the window's children (the Cancel button).
    while (::IsWindow(hWnd) && ::PeekMessageA(&msg, hWnd, 0, 0, PM_REMOVE)) {
        if (!::IsDialogMessageA(hWnd, &msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
}

void CDlgStatus::OnCancelClicked() {
    // A second click queued before the button was disabled must not abort again.
    if (m_aborting)
        return;
    m_aborting = true;
    SetActivity("Aborting Operation ...");
    if (IStatusOwner* owner = m_owner)
        owner->Abort();
    m_activity = "Working ...";
    EnableDlgItem(IDC_STATUS_CANCEL, false);
}

LRESULT CDlgStatus::OnMouseActivate(WPARAM, LPARAM, bool& handled) {
    // A window that is not shown yet must not take the activation from the IDE.
    if (IsWindowVisible()) {
        handled = false;
        return 0;
    }
    return MA_NOACTIVATE;
}

LRESULT CDlgStatus::OnActivate(WPARAM wParam, LPARAM lParam, bool& handled) {
    if (IsWindowVisible()) {
        handled = false;
        return 0;
    }
    return DefaultProc(WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, HIWORD(wParam)), lParam);
}
