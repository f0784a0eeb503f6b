/*
 * Masks the typed password and overwrites it on cancel and on destruction, so after IDOK the
 * caller must use m_password while the dialog object still exists.
 */
#include "operations/DlgPassword.h"

void WipeText(std::string& text) {
    // clear() alone only drops the length, so the characters are overwritten first.
    if (!text.empty())
        ::SecureZeroMemory(&text[0], text.size());
    text.clear();
}

CDlgPassword::~CDlgPassword() {
    WipeText(m_password);
}

void CDlgPassword::DoDataExchange(CDataExchange& dx) {
    DDX_Text(dx, IDC_PASSWORD_PASSWORD, m_password);
    DDX_Text(dx, IDC_PASSWORD_CVSROOT, m_cvsRoot);
}

BOOL CDlgPassword::OnInitDialog() {
    CDialog::OnInitDialog();
    SendDlgItemMessage(IDC_PASSWORD_PASSWORD, EM_SETPASSWORDCHAR, '*');
    if (!m_cvsRoot.empty())
        SendDlgItemMessage(IDC_PASSWORD_CVSROOT, EM_SETREADONLY, TRUE);
    ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::BringWindowToTop(m_hWnd);
    return TRUE;
}

void CDlgPassword::OnCancel() {
    WipeText(m_password);
    EndDialog(IDCANCEL);
}
