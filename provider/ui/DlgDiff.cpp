/*
 * Lets the user pick one of a file's revisions from a box filled from its history. Filling the box
 * also builds m_entryRecords, which turns a box position back into a record, so the two must stay
 * in step. OK without a choice keeps the dialog open.
 */
#include "ui/DlgDiff.h"

#include "operations/CVSController.h"

CCVSRevision CDlgDiff::GetSelectedRevision() const {
    // -1 stands for no choice and gives a default record.
    if (m_selectedIndex < 0 || static_cast<size_t>(m_selectedIndex) >= m_entryRecords.size())
        return CCVSRevision();
    return m_records[m_entryRecords[static_cast<size_t>(m_selectedIndex)]];
}

void CDlgDiff::DoDataExchange(CDataExchange& dx) {
    DDX_Text(dx, IDC_DIFF_FILE, m_fileName);
    DDX_CBIndex(dx, IDC_DIFF_REVISIONS, m_selectedIndex);
}

BOOL CDlgDiff::OnInitDialog() {
    {
        CCVSController controller(m_context);
        m_records = controller.GetFileHistory(m_fileName);
    }
    m_entryRecords.clear();
    // The limit counts records looked at, not entries added: if 2 of the first 30 are skipped, the
    // box gets 28.
    for (size_t i = 0; i < m_records.size() && i < kMaxEntries; ++i) {
        std::string text = m_records[i].GetDisplayText();
        // CB_FINDSTRING finds an entry that begins with the text, without regard to case.
        if (text.empty() || SendDlgItemMessage(IDC_DIFF_REVISIONS, CB_FINDSTRING, static_cast<WPARAM>(-1),
                                               reinterpret_cast<LPARAM>(text.c_str())) != CB_ERR)
            continue;
        if (SendDlgItemMessage(IDC_DIFF_REVISIONS, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())) >= 0)
            m_entryRecords.push_back(i);
    }
    m_selectedIndex = m_entryRecords.empty() ? -1 : 0;
    CDialog::OnInitDialog();
    CenterWindow();
    return TRUE;
}

void CDlgDiff::OnOK() {
    UpdateData(true);
    if (m_selectedIndex < 0) {
        MessageBoxA(m_hWnd, "No revision selected", nullptr, MB_OK);
        return;
    }
    EndDialog(IDOK);
}
