// PropertySheet.h - tabbed sheets of dialog pages.
//   CPropertyPage   one page: a dialog template plus the sheet's questions, answered with a bool
//   CPropertySheet  the modal sheet holding the pages (it does not own them)
#pragma once

#include "windowkit/Dialog.h"

#include <commctrl.h>
#include <prsht.h>

#include <string>
#include <vector>

class CPropertySheet;

class CPropertyPage : public CDialog {
public:
    // `title` replaces the template's caption on the tab when not empty.
    explicit CPropertyPage(UINT templateId, const std::string& title = std::string())
        : CDialog(templateId), m_title(title) {}

    // The page is about to be shown; false keeps the sheet on the page it was on.
    virtual bool OnSetActive() { return true; }
    // The page is about to be left (another tab, or OK/Apply); false keeps the user on it.
    virtual bool OnKillActive() { return UpdateData(true); }
    // OK or Apply, after every page accepted OnKillActive; false keeps the sheet open.
    virtual bool OnApply() { return true; }
    // Cancel.
    virtual void OnReset() {}

    // Enables the sheet's Apply button for this page's changes.
    void SetModified(bool changed = true);

    // The description the sheet hands to the system; valid while this object lives.
    PROPSHEETPAGEA MakePageDescription();

protected:
    HWND GetSheetWindow() const { return ::GetParent(m_hWnd); }

private:
    static INT_PTR CALLBACK PageProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
    // Turns the sheet's notifications into the bool questions above.
    bool HandleSheetNotify(const NMHDR* header, LRESULT& result);

    friend class CPropertySheet;
    std::string m_title;
    CPropertySheet* m_sheet = nullptr; // while the sheet is shown
};

class CPropertySheet {
public:
    explicit CPropertySheet(const std::string& caption, HWND parent = nullptr, UINT startPage = 0)
        : m_caption(caption), m_parent(parent), m_startPage(startPage) {}
    virtual ~CPropertySheet() = default;

    void AddPage(CPropertyPage* page) { m_pages.push_back(page); }
    size_t GetPageCount() const { return m_pages.size(); }

    // Shows the sheet modally: IDOK after OK (or after Apply, then close), IDCANCEL otherwise.
    INT_PTR DoModal();

    // Sheet styles beyond the defaults (PSH_NOAPPLYNOW, PSH_NOCONTEXTHELP ...).
    DWORD m_extraFlags = PSH_NOCONTEXTHELP;
    HWND m_hWnd = nullptr; // the sheet's window while it is shown

protected:
    // The sheet's window exists; the pages are not created yet.
    virtual void OnInitSheet() {}

private:
    static int CALLBACK SheetCallback(HWND hWnd, UINT msg, LPARAM lParam);

    friend class CPropertyPage;
    bool m_applied = false;

    std::string m_caption;
    HWND m_parent;
    UINT m_startPage;
    std::vector<CPropertyPage*> m_pages;
};
