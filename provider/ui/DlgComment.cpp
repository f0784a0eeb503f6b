/*
 * Lets the user write a check-in comment, optionally starting from a template, and maintain the
 * templates themselves. Both dialogs work on the template list of the process-wide settings and
 * find a template by its position in the combo box, so box and list must keep the same order. In
 * the comment dialog the box index is the template index; in the panel it is one higher, because
 * "<New...>" comes first. The comment leaves with LF line ends, while the panel keeps a body with
 * the CR LF of its edit control.
 */
#include "ui/DlgComment.h"

#include "settings/CVSSettings.h"
#include "ui/CommentText.h"

#include <vector>

namespace {

std::string TitleOf(int index) {
    return CCVSSettings::TemplateTitle(GetSettings().GetTemplate(index));
}

std::string ComboItemText(HWND box, int index) {
    LRESULT length = ::SendMessageA(box, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == CB_ERR || length < 0)
        return std::string();
    // CB_GETLBTEXTLEN does not count the terminating null that CB_GETLBTEXT writes, hence the
    // extra byte.
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    ::SendMessageA(box, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data()));
    return std::string(buffer.data());
}

} // namespace

// ---- CDlgComment ----

void CDlgComment::DoDataExchange(CDataExchange& dx) {
    // The edit shows line breaks only as CR LF; cvs gets the lines with "\n".
    std::string shown = TextForEdit(m_comment);
    DDX_Text(dx, IDC_COMMENT_TEXT, shown);
    if (dx.m_saving)
        m_comment = TextFromEdit(shown);
    DDX_Check(dx, IDC_COMMENT_DONOTDISPLAY, m_doNotDisplay);
    DDX_Control(dx, IDC_COMMENT_TEMPLATES, m_templateBox);
}

// The base call comes first: its transfer attaches m_templateBox, which the code below fills.
BOOL CDlgComment::OnInitDialog() {
    CDialog::OnInitDialog();
    CCVSSettings& settings = GetSettings();
    for (int i = 0; i < settings.GetTemplateCount(); ++i)
        m_templateBox.AddString(TitleOf(i));
    const std::string& recent = settings.GetMruTemplate();
    // The template used last is preselected only for an empty comment, so a text supplied by the
    // caller is not replaced.
    if (!recent.empty() && m_comment.empty()) {
        for (int i = 0; i < m_templateBox.GetCount(); ++i) {
            if (StartsWithNoCase(ComboItemText(m_templateBox, i), recent)) {
                m_templateBox.SetCurSel(i);
                // CB_SETCURSEL sends no CBN_SELCHANGE, so the handler is called directly to load
                // the body.
                OnTemplateChosen();
                break;
            }
        }
    }
    ::SetFocus(GetDlgItem(IDC_COMMENT_TEXT));
    CenterWindow(m_parent);
    // FALSE tells Windows that the focus was already set; TRUE would move it to the default
    // control.
    return FALSE;
}

void CDlgComment::OnTemplateChosen() {
    int chosen = m_templateBox.GetCurSel();
    if (chosen < 0)
        return;
    // A body saved by the panel contains CR LF. It is brought to LF here, the form m_comment has
    // everywhere, and the transfer turns it back for display.
    m_comment = TextFromEdit(TemplateBody(GetSettings().GetTemplate(chosen)));
    UpdateData(false);
    ::SetFocus(GetDlgItem(IDC_COMMENT_TEXT));
}

void CDlgComment::OnOK() {
    int chosen = m_templateBox.GetCurSel();
    if (chosen >= 0) {
        // The title is remembered and saved on OK alone, so cancelling does not change which
        // template is offered next time. With nothing selected the earlier one stays.
        GetSettings().SetMruTemplate(TitleOf(chosen));
        GetSettings().Save();
    }
    UpdateData(true);
    EndDialog(IDOK);
}

// ---- CPanelCommentOpts ----

void CPanelCommentOpts::DoDataExchange(CDataExchange& dx) {
    DDX_Control(dx, IDC_COMMENT_TEMPLATES, m_templateBox);
    DDX_Text(dx, IDC_COMMENT_TEXT, m_title);
    // Only loading needs the conversion. When saving, the text is taken as the edit returns it,
    // with CR LF.
    std::string shown = dx.m_saving ? std::string() : TextForEdit(m_body);
    DDX_Text(dx, IDC_COMMENT_BODY, shown);
    if (dx.m_saving)
        m_body = shown;
    DDX_Control(dx, IDC_COMMENT_SAVE, m_saveButton);
    DDX_Control(dx, IDC_COMMENT_REMOVE, m_removeButton);
    DDX_Control(dx, IDC_COMMENT_BODY, m_bodyEdit);
    DDX_Control(dx, IDC_COMMENT_TEXT, m_titleEdit);
}

BOOL CPanelCommentOpts::OnInitDialog() {
    CDialog::OnInitDialog();
    FillTemplateBox();
    return TRUE;
}

// Entry i + 1 of the box is template i of the list, always: titles that differ only in
// letter case are two templates, and the box shows both.
void CPanelCommentOpts::FillTemplateBox() {
    m_templateBox.ResetContent();
    ::SendMessageA(m_templateBox, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("<New...>"));
    CCVSSettings& settings = GetSettings();
    for (int i = 0; i < settings.GetTemplateCount(); ++i)
        m_templateBox.AddString(TitleOf(i));
}

void CPanelCommentOpts::EnableEditing(bool enable) {
    ::EnableWindow(m_bodyEdit, enable);
    ::EnableWindow(m_titleEdit, enable);
    ::EnableWindow(m_saveButton, enable);
    ::EnableWindow(m_removeButton, enable);
}

void CPanelCommentOpts::OnTemplateChosen() {
    int chosen = m_templateBox.GetCurSel();
    // Index 0 is "<New...>" and a negative index means no selection; both start with empty fields.
    // Index 3 loads template 2.
    if (chosen <= 0) {
        m_title.clear();
        m_body.clear();
    } else {
        std::string text = GetSettings().GetTemplate(chosen - 1);
        m_title = CCVSSettings::TemplateTitle(text);
        m_body = TemplateBody(text);
    }
    UpdateData(false);
    EnableEditing(true);
    ::SetFocus(m_bodyEdit);
}

void CPanelCommentOpts::OnSave() {
    // UpdateData overwrites m_title with the typed title, so the loaded one is kept first; it is
    // needed to remove the old template after a renaming.
    std::string loadedTitle = m_title;
    UpdateData(true);
    if (m_title.empty()) {
        ::MessageBoxA(m_hWnd, "Missing/Invalid Template Title", nullptr, MB_OK);
        return;
    }
    CCVSSettings& settings = GetSettings();
    // Saving under a new title replaces the template that was loaded; saving under a
    // title that another template has replaces that one: what the user saves is what
    // the list then holds.
    settings.UpdateTemplateList(loadedTitle, true);
    settings.UpdateTemplateList(m_title, true);
    settings.UpdateTemplateList(m_title + "\n" + m_body, false);
    // Refilling drops the selection, so the saved template is searched by its exact title and
    // selected again, one place further down for "<New...>".
    FillTemplateBox();
    for (int i = 0; i < settings.GetTemplateCount(); ++i) {
        if (TitleOf(i) == m_title) {
            m_templateBox.SetCurSel(i + 1);
            break;
        }
    }
}

void CPanelCommentOpts::OnRemove() {
    // Removes the template that was loaded or saved last. The fields are not read first, so a
    // title typed since then has no effect.
    GetSettings().UpdateTemplateList(m_title, true);
    FillTemplateBox();
    // After the removal nothing is loaded, so editing stays off until the user picks an entry
    // again.
    EnableEditing(false);
    m_title.clear();
    m_body.clear();
    UpdateData(false);
}
