/*
 * Lists the tags reported for m_path while the dialog opens and leaves the selected one in
 * m_chosenTag on OK. The caller must set m_path before running the dialog; a failed listing just
 * leaves the box empty.
 */
#include "ui/DlgTagSelect.h"

#include "operations/CVSController.h"

#include <vector>

BOOL CDlgTagSelect::OnInitDialog() {
    CDialog::OnInitDialog();
    std::vector<std::string> tags;
    bool ok = false;
    {
        CCVSController controller(m_context);
        ok = controller.GetTagList(m_path, tags);
    }
    // Each tag goes in at the top: the box shows them in reverse order of the report.
    for (size_t i = 0; ok && i < tags.size(); ++i)
        SendDlgItemMessage(IDC_TAGSEL_LIST, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(tags[i].c_str()));
    return TRUE;
}

void CDlgTagSelect::OnOK() {
    m_chosenTag.clear();
    int selected = static_cast<int>(SendDlgItemMessage(IDC_TAGSEL_LIST, LB_GETCURSEL));
    if (selected >= 0) {
        int length = static_cast<int>(SendDlgItemMessage(IDC_TAGSEL_LIST, LB_GETTEXTLEN, selected));
        if (length > 0) {
            // LB_GETTEXT also writes an ending zero that the length does not count, hence one
            // extra character, cut off again afterwards.
            std::string text(static_cast<size_t>(length) + 1, '\0');
            SendDlgItemMessage(IDC_TAGSEL_LIST, LB_GETTEXT, selected, reinterpret_cast<LPARAM>(&text[0]));
            text.resize(static_cast<size_t>(length));
            m_chosenTag = text;
        }
    }
    EndDialog(IDOK);
}
