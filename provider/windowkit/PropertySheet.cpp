/*
 * Runs a modal property sheet over page objects that the caller owns. DoModal turns each page into
 * a system description carrying the object's pointer, and PageProc ties that object to its window
 * at WM_INITDIALOG. From then on sheet notifications become virtual calls on the page, and an
 * accepted apply is recorded in the sheet's m_applied, from which DoModal derives its answer. A
 * thread-local pointer leads the sheet callback to its object.
 */
#include "windowkit/PropertySheet.h"

#include "windowkit/ModalHost.h"
#include "windowkit/ModuleState.h"

void CPropertyPage::SetModified(bool changed) {
    HWND sheet = GetSheetWindow();
    if (sheet)
        ::SendMessageA(sheet, changed ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

PROPSHEETPAGEA CPropertyPage::MakePageDescription() {
    PROPSHEETPAGEA page = {};
    page.dwSize = sizeof(page);
    page.dwFlags = PSP_DEFAULT;
    page.hInstance = GetResourceModule();
    page.pszTemplate = MAKEINTRESOURCEA(m_templateId);
    page.pfnDlgProc = &CPropertyPage::PageProc;
    page.lParam = reinterpret_cast<LPARAM>(this);
    // pszTitle points into m_title, so the title must stay unchanged while the description is in
    // use.
    if (!m_title.empty()) {
        page.dwFlags |= PSP_USETITLE;
        page.pszTitle = m_title.c_str();
    }
    return page;
}

bool CPropertyPage::HandleSheetNotify(const NMHDR* header, LRESULT& result) {
    switch (header->code) {
    case PSN_SETACTIVE:
        // Zero accepts the activation and -1 refuses it; for PSN_KILLACTIVE below, TRUE is what
        // holds the user on the page.
        result = OnSetActive() ? 0 : -1;
        return true;
    case PSN_KILLACTIVE:
        result = OnKillActive() ? FALSE : TRUE;
        return true;
    case PSN_APPLY: {
        bool accepted = OnApply();
        // The flag is only ever set here and is cleared at the start of DoModal, so an accepted
        // Apply followed by Cancel still yields IDOK.
        if (accepted && m_sheet)
            m_sheet->m_applied = true;
        result = accepted ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE;
        return true;
    }
    case PSN_RESET:
        OnReset();
        result = 0;
        return true;
    default:
        return false;
    }
}

INT_PTR CALLBACK CPropertyPage::PageProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    CPropertyPage* self = nullptr;
    if (msg == WM_INITDIALOG) {
        // The sheet passes (a copy of) the page description; its lParam is the object.
        self = reinterpret_cast<CPropertyPage*>(reinterpret_cast<const PROPSHEETPAGEA*>(lParam)->lParam);
        self->Attach(hWnd);
        self->m_modal = false;
    } else {
        self = static_cast<CPropertyPage*>(FromHandle(hWnd));
    }
    // Messages that arrive before WM_INITDIALOG find no attached object and are left to the
    // system.
    if (!self)
        return FALSE;
    if (msg == WM_NCDESTROY) {
        // Detach comes first because PostNcDestroy may delete the object; nothing may touch self
        // afterwards.
        self->Detach();
        self->PostNcDestroy();
        return FALSE;
    }
    if (msg == WM_NOTIFY) {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
        // The return value of a dialog procedure only says that the message was handled; the
        // answer itself, such as -1 from PSN_SETACTIVE, reaches the sheet through DWLP_MSGRESULT.
        LRESULT result = 0;
        // The page's own message map may answer first (for its controls' notifications).
        if (self->ProcessWindowMessage(msg, wParam, lParam, result) ||
            (header->hwndFrom == ::GetParent(hWnd) && self->HandleSheetNotify(header, result))) {
            ::SetWindowLongPtrA(hWnd, DWLP_MSGRESULT, result);
            return TRUE;
        }
        return FALSE;
    }
    // Pages have no OK or Cancel of their own: the sheet's buttons speak through notifications.
    if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        LRESULT result = 0;
        return self->ProcessWindowMessage(msg, wParam, lParam, result) ? TRUE : FALSE;
    }
    return self->HandleDialogMessage(msg, wParam, lParam);
}

namespace {
// The sheet being created on this thread, for the callback that has no user data.
thread_local CPropertySheet* t_creatingSheet = nullptr;
} // namespace

int CALLBACK CPropertySheet::SheetCallback(HWND hWnd, UINT msg, LPARAM lParam) {
    if (msg == PSCB_INITIALIZED && t_creatingSheet) {
        t_creatingSheet->m_hWnd = hWnd;
        t_creatingSheet->OnInitSheet();
    }
    return 0;
}

INT_PTR CPropertySheet::DoModal() {
    if (m_pages.empty())
        return -1;
    InitCommonControlClasses();
    m_applied = false;
    std::vector<PROPSHEETPAGEA> pages;
    pages.reserve(m_pages.size());
    for (CPropertyPage* page : m_pages) {
        page->m_sheet = this;
        pages.push_back(page->MakePageDescription());
    }

    PROPSHEETHEADERA header = {};
    header.dwSize = sizeof(header);
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_USECALLBACK | m_extraFlags;
    header.hwndParent = m_parent;
    header.hInstance = GetResourceModule();
    header.pszCaption = m_caption.c_str();
    header.nPages = static_cast<UINT>(pages.size());
    // A start index past the end falls back to the first page: with 3 pages, 2 is kept and 3
    // becomes 0.
    header.nStartPage = m_startPage < pages.size() ? m_startPage : 0;
    header.ppsp = pages.data();
    header.pfnCallback = &CPropertySheet::SheetCallback;

    // A page may open another sheet inside this modal loop, so the previous pointer is saved and
    // put back afterwards.
    CPropertySheet* outer = t_creatingSheet;
    t_creatingSheet = this;
    INT_PTR result = 0;
    {
        // The inner block enables the host window again as soon as the sheet closes.
        CHostDisabledDuringModal hostDisabled(m_parent);
        result = ::PropertySheetA(&header);
    }
    t_creatingSheet = outer;
    m_hWnd = nullptr;
    for (CPropertyPage* page : m_pages)
        page->m_sheet = nullptr;
    // Checked only after the cleanup, so a failed call also leaves no page pointing at this sheet.
    if (result < 0)
        return -1;
    // The system's own answer says only whether something changed; what the caller needs is
    // whether the pages accepted an OK or Apply.
    return m_applied ? IDOK : IDCANCEL;
}
