// DlgSettings.h - the provider's settings window and its own two panels.
//   CDlgSettings   "Pendra CVS SCC :> Settings": a tree choosing one of four panels
//   CPanelCvsOpts  "Source Control Options": cvs.exe, vendor, roots and the option flags
//   CPanelDiffCfg  "External Tools": the diff, conflict and text editor programs
// The panels change the process-wide settings in memory; OK of the dialog saves them.
#pragma once

#include "resources/resource.h"
#include "ui/DlgComment.h"
#include "ui/DlgProdInfo.h"
#include "windowkit/Dialog.h"

#include <commctrl.h>

#include <string>

class CCVSContext;

class CPanelCvsOpts : public CDialog {
public:
    enum { IDD = IDD_CVS_OPTS };

    explicit CPanelCvsOpts(CCVSContext* context, HWND parent = nullptr)
        : CDialog(IDD, parent), m_context(context) {}

    // Settings into the controls (the cvs.exe field keeps what it shows).
    void Load();
    // Controls into the settings in memory.
    void Apply();

protected:
    BEGIN_MSG_MAP(CPanelCvsOpts)
    COMMAND_ID_HANDLER(IDC_OPT_BROWSECVS, OnBrowse)
    COMMAND_ID_HANDLER(IDC_OPT_DELETEROOT, OnDeleteRoot)
    COMMAND_ID_HANDLER(IDC_OPT_COMPRESSION, Apply)
    MESSAGE_HANDLER(WM_SHOWWINDOW, OnShowWindow)
    END_MSG_MAP()

    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void OnBrowse();
    void OnDeleteRoot();
    LRESULT OnShowWindow(WPARAM shown, LPARAM, bool& handled);

    CCVSContext* m_context;
};

class CPanelDiffCfg : public CDialog {
public:
    enum { IDD = IDD_DIFF_CFG };

    explicit CPanelDiffCfg(CCVSContext* context, HWND parent = nullptr)
        : CDialog(IDD, parent), m_context(context) {}

    // The three fields into DIFFEXE, CONFLICTEXE and EDITOR.
    void Apply();

protected:
    BEGIN_MSG_MAP(CPanelDiffCfg)
    COMMAND_ID_HANDLER(IDC_TOOL_BROWSEDIFF, OnBrowseDiff)
    COMMAND_ID_HANDLER(IDC_TOOL_BROWSECONFLICT, OnBrowseConflict)
    COMMAND_ID_HANDLER(IDC_TOOL_BROWSEEDITOR, OnBrowseEditor)
    END_MSG_MAP()

    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void OnBrowseDiff() { Browse(IDC_TOOL_DIFF); }
    void OnBrowseConflict() { Browse(IDC_TOOL_CONFLICT); }
    void OnBrowseEditor() { Browse(IDC_TOOL_EDITOR); }
    void Browse(int field);

    CCVSContext* m_context;
};

class CDlgSettings : public CDialog {
public:
    enum { IDD = IDD_SETTINGS };

    CDlgSettings(CCVSContext* context, HWND parent = nullptr);
    ~CDlgSettings() override;

    CPanelCvsOpts& GetOptionsPanel() { return m_options; }
    CPanelDiffCfg& GetToolsPanel() { return m_tools; }
    CPanelCommentOpts& GetCommentsPanel() { return m_comments; }
    CPanelProdInfo& GetAboutPanel() { return m_about; }

protected:
    BEGIN_MSG_MAP(CDlgSettings)
    NOTIFY_HANDLER(IDC_SET_TREE, TVN_SELCHANGEDA, OnSelectionChanged)
    NOTIFY_HANDLER(IDC_SET_TREE, TVN_SELCHANGEDW, OnSelectionChanged)
    COMMAND_ID_HANDLER(IDHELP, OnHelp)
    END_MSG_MAP()

    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    LRESULT OnSelectionChanged(NMHDR* header);
    void OnHelp();

    CCVSContext* m_context;
    HIMAGELIST m_images = nullptr;
    CPanelCvsOpts m_options;
    CPanelDiffCfg m_tools;
    CPanelCommentOpts m_comments;
    CPanelProdInfo m_about;
};
