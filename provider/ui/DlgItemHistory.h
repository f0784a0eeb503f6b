// DlgItemHistory.h - the history sheet of one or more files.
//   CDlgItemHistory   "History" sheet with one page
//   CPageItemRevHist  "Revisions": a file's log, its comments, and the tools started on
//                     chosen revisions (viewer, diff program, replacing the working file)
#pragma once

#include "operations/QueryRecords.h"
#include "resources/resource.h"
#include "ui/HistoryText.h"
#include "windowkit/Controls.h"
#include "windowkit/PropertySheet.h"

#include <string>
#include <vector>

class CCVSContext;
enum class ToolLaunch;

class CPageItemRevHist : public CPropertyPage {
public:
    enum { IDD = IDD_ITEM_REVHIST };

    CPageItemRevHist(CCVSContext* context, const std::vector<std::string>& files);

    // The log of the current file, in the order cvs printed it.
    const std::vector<CCVSRevision>& GetRecords() const { return m_records; }
    const std::string& GetCurrentFile() const { return m_currentFile; }
    // Sorts the rows as a click on a column's header does.
    void SortByColumn(int column);

    BEGIN_MSG_MAP(CPageItemRevHist)
        COMMAND_HANDLER(IDC_HIST_FILES, CBN_SELCHANGE, OnFileSelected)
        COMMAND_ID_HANDLER(IDC_HIST_REFRESH, LoadList)
        COMMAND_ID_HANDLER(IDC_HIST_UPDATECOMMENT, OnUpdateComments)
        COMMAND_ID_HANDLER(IDC_HIST_REPLACELOCAL, OnReplaceLocal)
        COMMAND_ID_HANDLER(IDC_HIST_VIEW, OnViewRevision)
        COMMAND_ID_HANDLER(IDC_HIST_DIFF, OnDiff)
        COMMAND_ID_HANDLER(IDC_HIST_DIFFLOCAL, OnDiffWithLocal)
        NOTIFY_HANDLER(IDC_HIST_LIST, LVN_ITEMCHANGED, OnRowChanged)
        MESSAGE_HANDLER(WM_NOTIFY, OnHeaderNotify)
    END_MSG_MAP()

protected:
    BOOL OnInitDialog() override;

private:
    void OnFileSelected();
    void LoadList();
    void OnUpdateComments();
    void OnReplaceLocal();
    void OnViewRevision();
    void OnDiff();
    void OnDiffWithLocal();
    LRESULT OnRowChanged(NMHDR* header);
    LRESULT OnHeaderNotify(WPARAM, LPARAM lParam, bool& handled);

    void EnableRevisionButtons(bool enable);
    std::vector<int> SelectedRows() const;
    const CCVSRevision* RecordOfRow(int row) const;
    void LaunchTool(ToolLaunch kind);
    static int CALLBACK CompareRows(LPARAM left, LPARAM right, LPARAM self);

    CCVSContext* m_context;
    std::vector<std::string> m_files;
    std::string m_currentFile;
    std::vector<CCVSRevision> m_records;
    int m_sortColumn = -1;
    bool m_sortAscending = true;
    CComboBox m_fileBox;
    CListViewCtrl m_list;
};

class CDlgItemHistory : public CPropertySheet {
public:
    CDlgItemHistory(CCVSContext* context, const std::vector<std::string>& files, const std::string& caption,
                    HWND parent = nullptr);

    CPageItemRevHist& GetPage() { return m_page; }

protected:
    void OnInitSheet() override;

private:
    CPageItemRevHist m_page;
};

// Starts a tool from the provider library's folder without waiting for it: its program by
// full path (as configured, or found in a folder of PATH; never the current folder's), a
// batch file through the system's command interpreter. On failure the reason goes to the
// IDE's output and into a message box.
bool StartToolProcess(CCVSContext* context, const ToolCommand& command, const char* caption);
// Whether a path names an existing file (not a folder).
bool IsExistingFile(const std::string& path);
// The folder of the provider library (the module holding this code).
std::string ProviderFolder();
