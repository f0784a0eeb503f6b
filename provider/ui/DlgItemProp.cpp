/*
 * Shows one file on three pages: facts read from the disk and the working copy, and the lists of
 * its watchers and editors, asked through a controller. A list page fills itself first from a
 * low-priority worker thread, and later on the window's thread when refreshed. The worker hands
 * its rows over by a sent message, so the list control is filled by the window's thread. Both list
 * pages share one gate, which keeps their commands from overlapping. While the window's thread
 * waits for the gate or a worker, it still answers sent messages, as the two could otherwise block
 * each other.
 */
#include "ui/DlgItemProp.h"

#include "engine/CVSContext.h"
#include "engine/RunText.h"
#include "operations/CVSController.h"
#include "ui/HistoryText.h"
#include "workcopy/CVSPath.h"

#include <ctime>

namespace {

const char kNotAvailable[] = "N/A";

// "%A, %B %d, %Y %I:%M:%S %p" of a file time in the local time of the current time zone.
std::string FormatFileTime(const FILETIME& time) {
    // A time that cannot be converted gives an empty string.
    SYSTEMTIME utc, local;
    if (!FileTimeToSystemTime(&time, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        return std::string();
    std::tm fields = {};
    // std::tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2.
    fields.tm_year = local.wYear - 1900;
    fields.tm_mon = local.wMonth - 1;
    fields.tm_mday = local.wDay;
    fields.tm_hour = local.wHour;
    fields.tm_min = local.wMinute;
    fields.tm_sec = local.wSecond;
    fields.tm_wday = local.wDayOfWeek;
    char text[128] = {0};
    std::strftime(text, sizeof(text), "%A, %B %d, %Y %I:%M:%S %p", &fields);
    return text;
}

std::string YesNo(bool value) {
    return value ? "yes" : "no";
}

} // namespace

// A worker that sends its listing is blocked until the window's thread answers. A plain wait for
// that worker here would therefore never end.
void WaitLettingSentMessagesThrough(HANDLE handle) {
    for (;;) {
        // With one handle, WAIT_OBJECT_0 means the handle and WAIT_OBJECT_0 + 1 means that a sent
        // message has arrived.
        DWORD result = MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_SENDMESSAGE);
        if (result != WAIT_OBJECT_0 + 1)
            return; // signalled (or abandoned, or a broken handle: nothing to wait for)
        MSG msg;
        // Peeking is what delivers the sent messages; the result is not needed, and PM_NOREMOVE
        // leaves the queue as it is.
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

// Pass true on the thread that owns the pages' windows. The worker owns no window, so a plain wait
// is enough there.
void CCommandGate::Enter(bool windowThread) {
    if (windowThread)
        WaitLettingSentMessagesThrough(m_mutex);
    else
        WaitForSingleObject(m_mutex, INFINITE);
}

// General page

CPageItemGeneral::Fields CPageItemGeneral::Describe(const std::string& path) {
    Fields f;
    CCVSPath file(path);
    f.fileName = file.GetFileName();
    f.location = path;
    // These stay for a file that is not listed in its folder's CVS data; the size and times below
    // are still read.
    f.cvsRoot = f.module = f.revision = f.tag = f.encoding = f.status = kNotAvailable;
    if (file.IsListed()) {
        // The file's own folder says where it comes from, whatever project is open.
        std::string root = file.GetCvsRoot();
        std::string module = file.GetRepository();
        // A CVS/Root written by another client may hold a password: never shown.
        f.cvsRoot = root.empty() ? kNotAvailable : MaskCvsRootPassword(root);
        f.module = module.empty() ? kNotAvailable : module;
        std::string revision = file.GetEntryRevision();
        f.revision = revision.empty() ? kNotAvailable : revision;
        f.status = file.IsWritable() ? "Checked Out" : "Checked In";
        std::string options = file.GetEntryOptions();
        // Any other option, and none at all, counts as text.
        f.encoding = options == "-kb" ? "Binary" : options == "-ku" ? "Unicode" : "Text";
        std::string tag = file.GetEntryTagDate();
        // The entry marks a tag with a leading T, so "Trel1" shows as "rel1"; a date keeps its
        // leading letter.
        if (!tag.empty() && tag[0] == 'T')
            tag.erase(0, 1);
        f.tag = tag.empty() ? kNotAvailable : tag;
    }
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
        // The size comes in two halves of 32 bits: a high part of 1 and a low part of 0 make
        // 4294967296 bytes. Without the cast the shift would be done in 32 bits.
        f.size = FormatByteCount((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
        f.created = FormatFileTime(data.ftCreationTime);
        f.modified = FormatFileTime(data.ftLastWriteTime);
        f.accessed = FormatFileTime(data.ftLastAccessTime);
    } else {
        f.size = f.created = f.modified = f.accessed = kNotAvailable;
    }
    return f;
}

BOOL CPageItemGeneral::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    Fields f = Describe(m_path);
    struct {
        int id;
        // The table holds references, so f has to outlive it.
        const std::string& text;
    } shown[] = {
        {IDC_PROP_FILENAME, f.fileName}, {IDC_PROP_CVSROOT, f.cvsRoot},   {IDC_PROP_MODULE, f.module},
        {IDC_PROP_SIZE, f.size},         {IDC_PROP_REVISION, f.revision}, {IDC_PROP_TAG, f.tag},
        {IDC_PROP_ENCODING, f.encoding}, {IDC_PROP_STATUS, f.status},     {IDC_PROP_LOCATION, f.location},
        {IDC_PROP_CREATED, f.created},   {IDC_PROP_MODIFIED, f.modified}, {IDC_PROP_ACCESSED, f.accessed},
    };
    for (const auto& field : shown)
        SetDlgItemText(field.id, field.text);
    return TRUE;
}

// List pages

CPageItemList::~CPageItemList() {
    WaitForWorker();
}

void CPageItemList::WaitForWorker() {
    // The handle is null when no thread was started or it was already waited for, so repeated
    // calls do nothing.
    if (!m_worker)
        return;
    WaitLettingSentMessagesThrough(m_worker);
    CloseHandle(m_worker);
    m_worker = nullptr;
}

BOOL CPageItemList::OnInitDialog() {
    m_list.m_hWnd = GetDlgItem(IDC_PROP_LIST);
    CPropertyPage::OnInitDialog();
    int index = 0;
    for (const Column& column : Columns())
        m_list.InsertColumn(index++, column.title, column.width);
    BeginRefresh();
    // The thread starts suspended, so its priority is lowered before it runs any of its code.
    m_worker = CreateThread(nullptr, 0, &CPageItemList::WorkerMain, this, CREATE_SUSPENDED, nullptr);
    if (m_worker) {
        SetThreadPriority(m_worker, THREAD_PRIORITY_LOWEST);
        ResumeThread(m_worker);
    }
    return TRUE;
}

void CPageItemList::BeginRefresh() {
    for (int id : Buttons())
        EnableDlgItem(id, false);
    m_list.DeleteAllItems();
    m_list.InsertItem(0, "Updating ...");
}

CPageItemList::Listing CPageItemList::RunListing(bool windowThread) {
    Listing listing;
    // Only the command runs inside the gate. It is left before the rows are shown, so a message
    // box does not hold up the other page.
    m_gate->Enter(windowThread);
    listing.ok = List(listing.rows, listing.error);
    m_gate->Leave();
    return listing;
}

DWORD WINAPI CPageItemList::WorkerMain(void* data) {
    auto* page = static_cast<CPageItemList*>(data);
    // The listing lives on this thread's stack. That works because SendMessageA returns only after
    // the handler is done with it; a posted message would outlive it.
    Listing listing = page->RunListing(false);
    // The page's own thread fills the list. Once the page's window is gone the message
    // goes nowhere, so a closed sheet is never touched.
    HWND window = page->m_hWnd;
    if (window && ::IsWindow(window))
        ::SendMessageA(window, kListingDone, 0, reinterpret_cast<LPARAM>(&listing));
    return 0;
}

LRESULT CPageItemList::OnListingDone(WPARAM, LPARAM lParam, bool&) {
    ShowListing(*reinterpret_cast<const Listing*>(lParam));
    return 0;
}

// Runs on the window's thread for both paths, the worker's message and Refresh.
void CPageItemList::ShowListing(const Listing& listing) {
    if (!IsWindow())
        return;
    if (!listing.ok) {
        MessageBoxA(m_hWnd, listing.error.c_str(), nullptr, MB_OK);
        return; // "Updating ..." stays, the buttons stay disabled
    }
    m_list.DeleteAllItems();
    // Each row goes in at the top: the list shows the records in reverse order.
    for (const std::vector<std::string>& row : listing.rows) {
        int at = m_list.InsertItem(0, row.empty() ? std::string() : row[0]);
        for (size_t column = 1; at >= 0 && column < row.size(); ++column)
            m_list.SetItemText(at, static_cast<int>(column), row[column]);
    }
    for (int id : Buttons())
        EnableDlgItem(id, true);
}

void CPageItemList::Refresh() {
    BeginRefresh();
    // Here the command runs on the window's thread, and true keeps that thread answering a worker
    // while it waits for the gate.
    ShowListing(RunListing(true));
}

void CPageItemList::OnRefreshClicked() {
    HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    Refresh();
    SetCursor(previous);
}

std::vector<CPageItemList::Column> CPageItemWatchers::Columns() const {
    return {{"Filename", 150}, {"Username", 80}, {"edit", 45}, {"unedit", 45}, {"commit", 45}};
}

// Called on the worker or on the window's thread, so it only fills its arguments and leaves the
// controls alone.
bool CPageItemWatchers::List(std::vector<std::vector<std::string>>& rows, std::string& error) {
    CCVSController controller(m_context);
    std::vector<CCVSWatcher> watchers;
    if (!controller.GetWatchers({m_path}, watchers)) {
        // The controller's own text comes first; the context's serves when that is empty.
        error = controller.GetLastErrorText();
        if (error.empty())
            error = m_context->GetErrorText();
        return false;
    }
    for (const CCVSWatcher& w : watchers)
        rows.push_back({w.file, w.user, YesNo(w.watchesEdit), YesNo(w.watchesUnedit), YesNo(w.watchesCommit)});
    return true;
}

void CPageItemWatchers::ChangeWatch(bool add) {
    HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    m_gate->Enter(true);
    {
        // The inner block destroys the controller before the gate is left, so its cleanup is
        // covered too.
        CCVSController controller(m_context);
        if (add)
            controller.AddWatch({m_path});
        else
            controller.RemoveWatch({m_path});
    }
    m_gate->Leave();
    // Whatever happened, the listing shows the state the server now has.
    Refresh();
    SetCursor(previous);
}

std::vector<CPageItemList::Column> CPageItemEditors::Columns() const {
    return {{"Filename", 90}, {"Username", 80}, {"Date/Time", 166}, {"Hostname", 80}, {"Working Directory", 150}};
}

// The same rules hold as for the watchers: either thread may call it, and the values follow the
// order of Columns().
bool CPageItemEditors::List(std::vector<std::vector<std::string>>& rows, std::string& error) {
    CCVSController controller(m_context);
    std::vector<CCVSEditor> editors;
    if (!controller.GetEditors({m_path}, editors)) {
        error = controller.GetLastErrorText();
        if (error.empty())
            error = m_context->GetErrorText();
        return false;
    }
    for (const CCVSEditor& e : editors)
        rows.push_back({e.file, e.user, e.date, e.host, e.directory});
    return true;
}

CDlgItemProp::CDlgItemProp(CCVSContext* context, const std::string& caption, const std::string& path, HWND parent)
    : CPropertySheet(caption, parent), m_general(context, path), m_watchers(context, path, &m_gate),
      m_editors(context, path, &m_gate) {
    // The general page runs no command and so gets no gate.
    m_extraFlags |= PSH_NOAPPLYNOW;
    AddPage(&m_general);
    AddPage(&m_watchers);
    AddPage(&m_editors);
}
