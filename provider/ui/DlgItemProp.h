// DlgItemProp.h - the properties sheet of one file.
//   CDlgItemProp       "General", "Watchers" and "Editors"
//   CPageItemGeneral   what the working copy knows about the file
//   CPageItemWatchers  who watches the file (with Watch Add / Watch Remove)
//   CPageItemEditors   who has the file open for edit
//   CCommandGate       lets one cvs command at a time run on the sheet's context
//
// The two list pages fetch their first listing on a worker thread of their own, so the
// sheet opens without waiting for the repository; later refreshes run on the sheet's thread.
#pragma once

#include "operations/QueryRecords.h"
#include "resources/resource.h"
#include "windowkit/Controls.h"
#include "windowkit/PropertySheet.h"

#include <string>
#include <vector>

class CCVSContext;

// A context runs one command at a time. The worker threads wait for the gate plainly; the
// sheet's thread waits letting sent messages through, because a worker's command sends its
// output to the IDE through a window of that thread.
class CCommandGate {
public:
    CCommandGate() : m_mutex(CreateMutexA(nullptr, FALSE, nullptr)) {}
    ~CCommandGate() { CloseHandle(m_mutex); }
    CCommandGate(const CCommandGate&) = delete;
    CCommandGate& operator=(const CCommandGate&) = delete;

    void Enter(bool windowThread);
    void Leave() { ReleaseMutex(m_mutex); }

private:
    HANDLE m_mutex;
};

// Waits for a handle while answering messages other threads send to this one.
void WaitLettingSentMessagesThrough(HANDLE handle);

class CPageItemGeneral : public CPropertyPage {
public:
    enum { IDD = IDD_ITEM_GENERAL };
    CPageItemGeneral(CCVSContext* context, const std::string& path)
        : CPropertyPage(IDD, "General"), m_context(context), m_path(path) {}

    // The shown texts, by control id.
    struct Fields {
        std::string fileName, cvsRoot, module, size, revision, tag, encoding, status, location, created,
            modified, accessed;
    };
    // What the page shows for a file (also without a window).
    static Fields Describe(const std::string& path);

protected:
    BOOL OnInitDialog() override;

private:
    CCVSContext* m_context;
    std::string m_path;
};

// The shared design of the two list pages: columns, the refresh routine and its worker.
class CPageItemList : public CPropertyPage {
public:
    ~CPageItemList() override;

    BEGIN_MSG_MAP(CPageItemList)
        COMMAND_ID_HANDLER(IDC_PROP_REFRESH, OnRefreshClicked)
        MESSAGE_HANDLER(kListingDone, OnListingDone)
    END_MSG_MAP()

    // The worker thread's handle (null before the page was first shown).
    HANDLE GetWorker() const { return m_worker; }
    // Returns once the worker has ended. Called by the derived pages' destructors: the
    // worker calls their listing until it ends.
    void WaitForWorker();

protected:
    CPageItemList(UINT templateId, const char* title, CCVSContext* context, const std::string& path,
                  CCommandGate* gate)
        : CPropertyPage(templateId, title), m_context(context), m_path(path), m_gate(gate) {}

    BOOL OnInitDialog() override;

    struct Column {
        const char* title;
        int width;
    };
    virtual std::vector<Column> Columns() const = 0;
    // Runs the listing on the calling thread; the rows, each a list of column texts.
    virtual bool List(std::vector<std::vector<std::string>>& rows, std::string& error) = 0;
    // The buttons a refresh disables while it runs.
    virtual std::vector<int> Buttons() const { return {IDC_PROP_REFRESH}; }

    void OnRefreshClicked();
    // The refresh routine on the sheet's thread.
    void Refresh();

    CCVSContext* m_context;
    std::string m_path;
    CCommandGate* m_gate;
    CListViewCtrl m_list;

private:
    static const UINT kListingDone = WM_APP + 0x211;
    struct Listing {
        bool ok = false;
        std::string error;
        std::vector<std::vector<std::string>> rows;
    };
    void BeginRefresh();
    Listing RunListing(bool windowThread);
    void ShowListing(const Listing& listing);
    LRESULT OnListingDone(WPARAM, LPARAM lParam, bool& handled);
    static DWORD WINAPI WorkerMain(void* page);

    HANDLE m_worker = nullptr;
};

class CPageItemWatchers : public CPageItemList {
public:
    enum { IDD = IDD_ITEM_WATCHERS };
    CPageItemWatchers(CCVSContext* context, const std::string& path, CCommandGate* gate)
        : CPageItemList(IDD, "Watchers", context, path, gate) {}
    ~CPageItemWatchers() override { WaitForWorker(); }

    BEGIN_MSG_MAP(CPageItemWatchers)
        COMMAND_ID_HANDLER(IDC_PROP_WATCHADD, OnWatchAdd)
        COMMAND_ID_HANDLER(IDC_PROP_WATCHREMOVE, OnWatchRemove)
        CHAIN_MSG_MAP(CPageItemList)
    END_MSG_MAP()

protected:
    std::vector<Column> Columns() const override;
    bool List(std::vector<std::vector<std::string>>& rows, std::string& error) override;
    std::vector<int> Buttons() const override { return {IDC_PROP_REFRESH, IDC_PROP_WATCHADD, IDC_PROP_WATCHREMOVE}; }

private:
    void OnWatchAdd() { ChangeWatch(true); }
    void OnWatchRemove() { ChangeWatch(false); }
    void ChangeWatch(bool add);
};

class CPageItemEditors : public CPageItemList {
public:
    enum { IDD = IDD_ITEM_EDITORS };
    CPageItemEditors(CCVSContext* context, const std::string& path, CCommandGate* gate)
        : CPageItemList(IDD, "Editors", context, path, gate) {}
    ~CPageItemEditors() override { WaitForWorker(); }

protected:
    std::vector<Column> Columns() const override;
    bool List(std::vector<std::vector<std::string>>& rows, std::string& error) override;
};

class CDlgItemProp : public CPropertySheet {
public:
    CDlgItemProp(CCVSContext* context, const std::string& caption, const std::string& path, HWND parent = nullptr);

    CPageItemGeneral& GetGeneralPage() { return m_general; }
    CPageItemWatchers& GetWatchersPage() { return m_watchers; }
    CPageItemEditors& GetEditorsPage() { return m_editors; }

private:
    // Declared first: the pages wait for their workers when destroyed, and those still use it.
    CCommandGate m_gate;
    CPageItemGeneral m_general;
    CPageItemWatchers m_watchers;
    CPageItemEditors m_editors;
};
