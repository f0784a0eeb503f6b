// DlgCmdOpts.h - the advanced-option sheets of get/check-out and check-in/add.
//   CDlgGetCmdOpts    "Get/Check-out Advanced Options..." with CPageUpdateOpts
//   CPageUpdateOpts   merging, version, update switches and keyword substitution (CHECKOUT_*)
//   CDlgCheckInOpts   "Check-in Advanced Options..." with CPageCheckinOpts
//   CPageCheckinOpts  force, check edits, commit to a branch (COMMIT_*)
// The pages read and write the context's command-options table; Cancel leaves it alone.
#pragma once

#include "resources/resource.h"
#include "windowkit/PropertySheet.h"

#include <string>

class CCVSContext;

class CPageUpdateOpts : public CPropertyPage {
public:
    enum { IDD = IDD_UPDATE_OPTS };
    explicit CPageUpdateOpts(CCVSContext* context) : CPropertyPage(IDD, "Options"), m_context(context) {}

    // The entries of the keyword list, and the option an entry stands for ("-kkvl" ...; empty
    // for a text that is no entry).
    static const int kKeywordEntryCount = 6;
    static const char* const kKeywordEntries[kKeywordEntryCount];
    static std::string KeywordOption(const std::string& entry);

    BEGIN_MSG_MAP(CPageUpdateOpts)
        COMMAND_ID_HANDLER(IDC_UPD_USEKEYWORD, OnChoiceClicked)
        COMMAND_ID_HANDLER(IDC_UPD_DONTMERGE, OnChoiceClicked)
        COMMAND_ID_HANDLER(IDC_UPD_MERGE1, OnChoiceClicked)
        COMMAND_ID_HANDLER(IDC_UPD_MERGE2, OnChoiceClicked)
        COMMAND_ID_HANDLER(IDC_UPD_DEFAULTVER, OnChoiceClicked)
        COMMAND_ID_HANDLER(IDC_UPD_REVVER, OnChoiceClicked)
        COMMAND_ID_HANDLER(IDC_UPD_DATEVER, OnChoiceClicked)
        COMMAND_ID_HANDLER(IDC_UPD_PICKTAG1, OnPickMergeTag1)
        COMMAND_ID_HANDLER(IDC_UPD_PICKREVTAG, OnPickRevisionTag)
        COMMAND_ID_HANDLER(IDC_UPD_PICKTAG2, OnPickMergeTag2)
    END_MSG_MAP()

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange& dx) override;
    bool OnKillActive() override;

private:
    void OnChoiceClicked();
    void OnPickMergeTag1() { PickTag(m_mergeTag1); }
    void OnPickRevisionTag() { PickTag(m_revisionTag); }
    void OnPickMergeTag2() { PickTag(m_mergeTag2); }
    void PickTag(std::string& field);
    // Radio buttons and the keyword check box into the members.
    void TakeChoices();
    void ApplyEnableRules();
    // Members into the controls, then the enable rules and the radio buttons.
    void ShowMembers();
    void Save();

    CCVSContext* m_context;
    bool m_dontMerge = false, m_mergeOne = false, m_mergeTwo = false;
    bool m_defaultVersion = false, m_byTag = false, m_byDate = false;
    bool m_resetSticky = false, m_newDirectories = false, m_prune = false, m_cleanCopy = false;
    bool m_useKeyword = false;
    std::string m_keywordEntry;
    std::string m_mergeTag1, m_mergeTag2, m_revisionTag;
    SYSTEMTIME m_date = {};
};

class CPageCheckinOpts : public CPropertyPage {
public:
    enum { IDD = IDD_CHECKIN_OPTS };
    explicit CPageCheckinOpts(CCVSContext* context) : CPropertyPage(IDD, "Options"), m_context(context) {}

    BEGIN_MSG_MAP(CPageCheckinOpts)
        COMMAND_ID_HANDLER(IDC_CI_BRANCH, OnBranchClicked)
        COMMAND_ID_HANDLER(IDC_CI_PICKBRANCH, OnPickBranch)
    END_MSG_MAP()

protected:
    // Loading reads the table, saving writes it: the base's first transfer loads the page.
    void DoDataExchange(CDataExchange& dx) override;
    bool OnKillActive() override;

private:
    void OnBranchClicked();
    void OnPickBranch();

    CCVSContext* m_context;
    bool m_force = false, m_checkEdits = false, m_branch = false;
    std::string m_branchName;
};

class CDlgGetCmdOpts : public CPropertySheet {
public:
    CDlgGetCmdOpts(CCVSContext* context, const std::string& caption, HWND parent);

private:
    CPageUpdateOpts m_page;
};

class CDlgCheckInOpts : public CPropertySheet {
public:
    CDlgCheckInOpts(CCVSContext* context, const std::string& caption, HWND parent);

private:
    CPageCheckinOpts m_page;
};
