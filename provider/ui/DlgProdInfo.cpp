#include "ui/DlgProdInfo.h"

#include "ui/UpdateCheck.h"

void CPanelProdInfo::DoDataExchange(CDataExchange&) {
    // Every transfer formats the line; only the first one still finds the "%s" to fill.
    SetDlgItemText(IDC_PROD_LINE, FormatProductLine(GetDlgItemText(IDC_PROD_LINE), ProviderVersionText()));
}

BOOL CPanelProdInfo::OnInitDialog() {
    CDialog::OnInitDialog();
    UpdateData(true);
    ::EnableWindow(GetDlgItem(IDC_PROD_CHECKUPDATES), TRUE);
    return TRUE;
}

void CPanelProdInfo::OnCheckForUpdates() {
    if (CheckForUpdates(UpdateServer()) == UpdateCheckResult::NoNewerVersion)
        MessageBoxA(m_hWnd, "No updates available.", nullptr, MB_OK);
}
