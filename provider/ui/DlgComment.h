// DlgComment.h - check-in comments and their templates.
//   CDlgComment        "Checkin Comments": the comment of a check-in or add, a choice of
//                      templates and the "Do not display" opt-out
//   CPanelCommentOpts  the "Comment Templates" panel of the settings dialog: create,
//                      change and remove templates
#pragma once

#include "resources/resource.h"
#include "windowkit/Controls.h"
#include "windowkit/Dialog.h"

#include <string>

class CCVSContext;

// Set m_comment (possibly empty), DoModal(). After IDOK m_comment holds the user's text
// with "\n" between its lines, as it goes to cvs, and m_doNotDisplay whether the user
// asked not to be prompted again.
class CDlgComment : public CDialog {
public:
    enum { IDD = IDD_COMMENT };

    CDlgComment(CCVSContext* context, HWND parent) : CDialog(IDD, parent), m_context(context) {}

    CCVSContext* m_context; // not owned
    std::string m_comment;
    bool m_doNotDisplay = false;
    CComboBox m_templateBox;

protected:
    BEGIN_MSG_MAP(CDlgComment)
        COMMAND_HANDLER(IDC_COMMENT_TEMPLATES, CBN_SELCHANGE, OnTemplateChosen)
    END_MSG_MAP()

    void DoDataExchange(CDataExchange& dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    // The chosen template's body replaces the comment.
    void OnTemplateChosen();
};

// A child of the settings dialog. It changes the in-memory template list of the
// process-wide settings; whoever hosts it saves them.
class CPanelCommentOpts : public CDialog {
public:
    enum { IDD = IDD_COMMENT_OPTS };

    explicit CPanelCommentOpts(HWND parent = nullptr) : CDialog(IDD, parent) {}

    CComboBox m_templateBox;
    std::string m_title; // of the template loaded by the last choice (or saved last)
    std::string m_body;  // as the multi-line edit holds it
    CWnd m_saveButton;
    CWnd m_removeButton;
    CWnd m_bodyEdit;
    CWnd m_titleEdit;

protected:
    BEGIN_MSG_MAP(CPanelCommentOpts)
        COMMAND_ID_HANDLER(IDC_COMMENT_SAVE, OnSave)
        COMMAND_ID_HANDLER(IDC_COMMENT_REMOVE, OnRemove)
        COMMAND_HANDLER(IDC_COMMENT_TEMPLATES, CBN_SELCHANGE, OnTemplateChosen)
    END_MSG_MAP()

    void DoDataExchange(CDataExchange& dx) override;
    BOOL OnInitDialog() override;
    // A child panel has no OK or Cancel of its own: Return and Escape do nothing.
    void OnOK() override {}
    void OnCancel() override {}

private:
    void FillTemplateBox();
    void EnableEditing(bool enable);
    void OnTemplateChosen();
    void OnSave();
    void OnRemove();
};
