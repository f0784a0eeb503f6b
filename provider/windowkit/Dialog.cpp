/*
 * Runs dialogs from resource templates and routes their messages to a CDialog object. DoModal and
 * Create pass the object through the creation parameter; DialogProc attaches it at WM_INITDIALOG
 * and finds it by window handle from then on. HandleDialogMessage offers a message to
 * ProcessWindowMessage first and falls back to OnOK or OnCancel. Data moves through UpdateData,
 * which loads controls at start and saves them on OK.
 */
#include "windowkit/Dialog.h"

#include "windowkit/ModalHost.h"
#include "windowkit/ModuleState.h"

#include <commctrl.h>

// Runs before a dialog is created, because a template naming an unregistered control class fails
// to open. Repeated calls do no harm.
void InitCommonControlClasses() {
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&icc);
}

// Returns the value given to EndDialog, or the system's failure value if the dialog could not
// open. A null parent keeps the one set earlier.
INT_PTR CDialog::DoModal(HWND parent) {
    if (parent)
        m_parent = parent;
    InitCommonControlClasses();
    // Set before the dialog opens, since EndDialog can already be called during OnInitDialog and
    // chooses its method by this flag.
    m_modal = true;
    CHostDisabledDuringModal hostDisabled(m_parent);
    INT_PTR result = ::DialogBoxParamA(GetResourceModule(), MAKEINTRESOURCEA(m_templateId), m_parent,
                                       &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
    m_modal = false;
    return result;
}

bool CDialog::Create(HWND parent) {
    if (parent)
        m_parent = parent;
    InitCommonControlClasses();
    m_modal = false;
    HWND hWnd = ::CreateDialogParamA(GetResourceModule(), MAKEINTRESOURCEA(m_templateId), m_parent,
                                     &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
    return hWnd != nullptr;
}

// Returns false without a window or when a binding failed; after a failed save, some members may
// already hold new values.
bool CDialog::UpdateData(bool save) {
    if (!IsWindow())
        return false;
    CDataExchange dx(m_hWnd, save);
    DoDataExchange(dx);
    return !dx.m_failed;
}

// A modal dialog must end through the system call so that its message loop stops and delivers the
// result. A modeless one is destroyed, and the result is dropped.
void CDialog::EndDialog(INT_PTR result) {
    if (m_modal)
        ::EndDialog(m_hWnd, result);
    else
        ::DestroyWindow(m_hWnd);
}

BOOL CDialog::OnInitDialog() {
    // An override must create the conditions its bindings need, such as filled lists, before this
    // load runs. Returning TRUE lets the system set the initial focus.
    UpdateData(false);
    return TRUE;
}

void CDialog::OnOK() {
    // A failed save keeps the dialog open, with the user on the field that caused it.
    if (UpdateData(true))
        EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

LRESULT CDialog::DefaultProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // DefDlgProc first asks our dialog procedure; the flag makes it decline, so the
    // system's own handling runs with the (possibly changed) arguments.
    bool wasInDefault = m_inDefault;
    m_inDefault = true;
    LRESULT result = ::DefDlgProcA(m_hWnd, msg, wParam, lParam);
    m_inDefault = wasInDefault;
    return result;
}

namespace {

// Messages whose result a dialog procedure returns directly instead of through DWLP_MSGRESULT.
bool ReturnsResultDirectly(UINT msg) {
    switch (msg) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG:
        return true;
    default:
        return false;
    }
}

} // namespace

INT_PTR CDialog::HandleDialogMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (m_inDefault)
        return FALSE;
    if (msg == WM_INITDIALOG)
        return OnInitDialog();

    LRESULT result = 0;
    bool handled = ProcessWindowMessage(msg, wParam, lParam, result);
    // The fallback applies only when the message map left the command unhandled, so a dialog's own
    // OK or Cancel handler takes precedence.
    if (!handled && msg == WM_COMMAND) {
        switch (LOWORD(wParam)) {
        case IDOK:
            OnOK();
            return TRUE;
        case IDCANCEL:
            OnCancel();
            return TRUE;
        }
    }
    if (!handled)
        return FALSE;
    // For these messages the return value is itself the answer, such as a brush handle for the
    // colour messages; TRUE would be taken for that answer.
    if (ReturnsResultDirectly(msg))
        return static_cast<INT_PTR>(result);
    ::SetWindowLongPtrA(m_hWnd, DWLP_MSGRESULT, result);
    return TRUE;
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    CDialog* self = nullptr;
    if (msg == WM_INITDIALOG) {
        self = reinterpret_cast<CDialog*>(lParam);
        self->Attach(hWnd);
    } else {
        self = static_cast<CDialog*>(FromHandle(hWnd));
    }
    // Messages sent before WM_INITDIALOG, such as WM_SETFONT, find no attached object and get
    // default handling.
    if (!self)
        return FALSE;
    if (msg == WM_NCDESTROY) {
        // This is the window's last message. Detaching comes first so that the handle no longer
        // leads to the object, and self is not used after PostNcDestroy.
        self->Detach();
        self->PostNcDestroy();
        return FALSE;
    }
    return self->HandleDialogMessage(msg, wParam, lParam);
}
