// DlgConnect.h - the dialogs that name a project's repository connection.
//   CDlgConnect  working directory, CVSROOT and module ("Connect to Repository/Module ...")
//   CDlgModules  the repository's folders as a tree, listed as it is expanded ("Module Selection ...")
#pragma once

#include "resources/resource.h"
#include "windowkit/Controls.h"
#include "windowkit/Dialog.h"

#include <string>

class CCVSContext;

// Set the members, DoModal(); after IDOK the three strings hold the user's choice. The
// CVSROOT it hands back never carries a password: one typed into it is used for a login.
class CDlgConnect : public CDialog {
public:
    enum { IDD = IDD_CONNECT };

    explicit CDlgConnect(HWND parent = nullptr) : CDialog(IDD, parent) {}

    CCVSContext* m_context = nullptr;
    bool m_mayChangeWorkingDirectory = false;
    bool m_mayChangeRepository = true;
    std::string m_workingDirectory;
    std::string m_suggestedModule;
    std::string m_module;
    std::string m_cvsRoot;

    BEGIN_MSG_MAP(CDlgConnect)
        COMMAND_ID_HANDLER(IDC_CONNECT_VERIFY, OnVerifyConnection)
        COMMAND_ID_HANDLER(IDC_CONNECT_BROWSE_MODULES, OnBrowseModules)
        COMMAND_ID_HANDLER(IDC_CONNECT_BROWSE_FOLDER, OnBrowseWorkingDirectory)
        COMMAND_ID_HANDLER(IDHELP, OnHelp)
    END_MSG_MAP()

protected:
    void DoDataExchange(CDataExchange& dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    void OnVerifyConnection();
    void OnBrowseModules();
    void OnBrowseWorkingDirectory();
    void OnHelp();
    // Controls to members; the module is the selected list entry when there is one.
    void ReadFields();
    void Refuse(const char* text, int focusId);
    // A password typed into the root serves one login and the dialog goes on with the root
    // without it. False, after the failure was shown, when that login failed.
    bool UseRootPassword();
    void ReportConnection(bool connected);

    CWnd m_workingDirectoryEdit;
    CComboBox m_rootBox;
    CComboBox m_moduleBox;
};

// Set m_context and m_cvsRoot, DoModal(); after IDOK m_selectedModule is the repository
// path of the last selected folder (empty when none was chosen).
class CDlgModules : public CDialog {
public:
    enum { IDD = IDD_MODULES };

    explicit CDlgModules(HWND parent = nullptr) : CDialog(IDD, parent) {}

    CCVSContext* m_context = nullptr;
    std::string m_cvsRoot;
    std::string m_selectedModule;

    BEGIN_MSG_MAP(CDlgModules)
        NOTIFY_HANDLER(IDC_MODULES_TREE, TVN_ITEMEXPANDINGA, OnItemExpanding)
        NOTIFY_HANDLER(IDC_MODULES_TREE, TVN_ITEMEXPANDINGW, OnItemExpanding)
        NOTIFY_HANDLER(IDC_MODULES_TREE, TVN_SELCHANGEDA, OnSelectionChanged)
        NOTIFY_HANDLER(IDC_MODULES_TREE, TVN_SELCHANGEDW, OnSelectionChanged)
        NOTIFY_HANDLER(IDC_MODULES_TREE, TVN_DELETEITEMA, OnDeleteItem)
        NOTIFY_HANDLER(IDC_MODULES_TREE, TVN_DELETEITEMW, OnDeleteItem)
    END_MSG_MAP()

protected:
    void DoDataExchange(CDataExchange& dx) override;
    BOOL OnInitDialog() override;

private:
    // Lists the folders one level below `path` as children of `node`; false when there are none.
    bool ListChildren(HTREEITEM node, const std::string& path);
    void SetHasChildren(HTREEITEM node, bool hasChildren);
    LRESULT OnItemExpanding(NMHDR* header);
    LRESULT OnSelectionChanged(NMHDR* header);
    LRESULT OnDeleteItem(NMHDR* header);

    CTreeViewCtrl m_tree;
};

// Opens "PendraCVS.chm" beside the provider library in the HTML Help viewer; nothing
// happens when the file or the viewer is missing.
void ShowProviderHelp();
