/*
 * Shows the log of one file at a time in a sortable list and acts on the chosen revisions.
 * Choosing a file loads its records into m_records and sorts the rows; each row carries the index
 * of its record, so sorting moves rows and never records. Changes of the selection fill the
 * comment box and enable the buttons. The tool buttons fetch a copy of each chosen revision, build
 * a command line and pass it to StartToolProcess, which finds the program and starts it without
 * waiting.
 */
#include "ui/DlgItemHistory.h"

#include "engine/CVSContext.h"
#include "operations/CVSController.h"
#include "settings/CVSSettings.h"
#include "ui/HistoryText.h"

#include "program_search.h"

#include <cctype>

namespace {

const char kErrorCaption[] = "Pendra :> Error";

// The values are the list's column numbers, so their order has to match the InsertColumn calls in
// OnInitDialog; CompareRows picks the field to compare by them.
enum Column { kDate, kRevision, kAuthor, kBranch, kComment };

// A list row is one line: a message's line breaks show as blanks there, and in full in
// the comment box.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

std::string SystemMessage(DWORD code) {
    char* text = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), reinterpret_cast<LPSTR>(&text), 0,
                   nullptr);
    // When the system has no text for the code, nothing is allocated and the message is empty.
    std::string message = text ? text : "";
    if (text)
        LocalFree(text);
    return message;
}

} // namespace

std::string ProviderFolder() {
    // Asking by the address of this function gives the module that holds the code, while a null
    // handle would name the executable of the process. The reference count is left alone, so there
    // is nothing to release.
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&ProviderFolder), &self);
    char path[MAX_PATH + 1] = {0};
    DWORD length = GetModuleFileNameA(self, path, MAX_PATH);
    // A path that does not fit is cut off and reported as MAX_PATH long, so it is refused here
    // rather than used in part.
    if (length == 0 || length >= MAX_PATH)
        return std::string();
    std::string text(path, length);
    size_t slash = text.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : text.substr(0, slash);
}

bool IsExistingFile(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

std::string ProcessPathVariable() {
    // The first call counts the closing null and the second does not: a PATH of 20 characters
    // gives 21, then 20. If the variable grew in between, the second result is not below size and
    // the text becomes empty.
    DWORD size = GetEnvironmentVariableA("PATH", nullptr, 0);
    if (size == 0)
        return std::string();
    std::string text(size, '\0');
    DWORD length = GetEnvironmentVariableA("PATH", &text[0], size);
    text.resize(length < size ? length : 0);
    return text;
}

// The full path of a tool: as configured when that is a full path, else from the folders of
// PATH, never from the current folder (a working copy, where anything may lie).
bool FindToolProgram(const std::string& program, std::string& found, std::string& why) {
    cvs::ProgramSearch search = cvs::search_program(program, ProcessPathVariable(), true);
    if (!search.refusal.empty()) {
        why = "Cannot start " + program + ": " + search.refusal;
        return false;
    }
    // The candidates are tried in the order given and the first one that exists wins; found is
    // left untouched when none does.
    for (const std::string& candidate : search.candidates)
        if (IsExistingFile(candidate)) {
            found = candidate;
            return true;
        }
    why = "Cannot start " + program +
          (cvs::is_full_path(program, true) ? ": the file does not exist."
                                            : ": it is not a full path and no folder of PATH holds it.");
    return false;
}

bool IsBatchFile(const std::string& path) {
    // Only the last four characters matter, so "TOOL.BAT" is compared as ".bat"; a shorter path is
    // taken whole.
    std::string lower = path.substr(path.size() > 4 ? path.size() - 4 : 0);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == ".bat" || lower == ".cmd";
}

void ReportStartFailure(CCVSContext* context, const std::string& reason, const char* caption) {
    if (context)
        context->SendText(reason.c_str(), 1);
    MessageBoxA(nullptr, reason.c_str(), caption, MB_OK);
}

} // namespace

bool StartToolProcess(CCVSContext* context, const ToolCommand& command, const char* caption) {
    std::string program, why;
    if (!FindToolProgram(command.program, program, why)) {
        ReportStartFailure(context, why, caption);
        return false;
    }
    // The application name is handed over apart from the command line, so Windows starts exactly
    // this file and does no search of its own.
    std::string application = program;
    std::string commandLine = command.commandLine;
    if (IsBatchFile(program)) {
        // A batch file runs in the system's command interpreter; /s keeps the line as it is
        // between the outer quotes.
        char system[MAX_PATH] = {0};
        UINT length = GetSystemDirectoryA(system, MAX_PATH);
        application = std::string(system, length < MAX_PATH ? length : 0) + "\\cmd.exe";
        // The command line must begin with the program in quotes, and the 2 stands for those
        // quotes. For the program diff.bat, 8 + 2 characters are dropped, and the rest, with its
        // leading blank, then follows the full path.
        const std::string arguments = command.commandLine.substr(command.program.size() + 2);
        commandLine = "cmd.exe /d /s /c \"\"" + program + "\"" + arguments + "\"";
    }
    // This changes the current folder of the whole process, and the tool inherits it because
    // CreateProcessA is given no folder.
    SetCurrentDirectoryA(ProviderFolder().c_str());
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process = {};
    // CreateProcessA takes a command line it may write to, so it gets a modifiable copy with a
    // closing null.
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    if (CreateProcessA(application.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &process)) {
        // Nothing waits for the tool, so both handles are closed at once; that does not end it.
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return true;
    }
    // The error code has to be read before another system call replaces it.
    ReportStartFailure(context, SystemMessage(GetLastError()), caption);
    return false;
}

CPageItemRevHist::CPageItemRevHist(CCVSContext* context, const std::vector<std::string>& files)
    : CPropertyPage(IDD, "Revisions"), m_context(context), m_files(files) {}

BOOL CPageItemRevHist::OnInitDialog() {
    // Only the handles: the page itself answers the controls' notifications.
    m_list.m_hWnd = GetDlgItem(IDC_HIST_LIST);
    m_fileBox.m_hWnd = GetDlgItem(IDC_HIST_FILES);
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    CPropertyPage::OnInitDialog();
    LONG_PTR style = ::GetWindowLongPtrA(m_list, GWL_STYLE);
    ::SetWindowLongPtrA(m_list, GWL_STYLE, style | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER);
    m_list.InsertColumn(kDate, "Date/Time", 120);
    m_list.InsertColumn(kRevision, "Revision", 70);
    m_list.InsertColumn(kAuthor, "Author", 80);
    m_list.InsertColumn(kBranch, "Branch", 80);
    m_list.InsertColumn(kComment, "Comment", 400);

    for (size_t i = 0; i < m_files.size(); ++i) {
        // Without a slash find_last_of gives npos, and npos + 1 is 0, so the whole name is kept.
        std::string name = m_files[i].substr(m_files[i].find_last_of("\\/") + 1);
        int index = m_fileBox.AddString(name);
        // The index into m_files goes along as item data, so the lookup does not depend on an
        // entry's position in the box.
        if (index >= 0)
            SendDlgItemMessage(IDC_HIST_FILES, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(i));
    }
    // Selecting by code sends no CBN_SELCHANGE, so the first file has to be loaded by an explicit
    // call.
    m_fileBox.SetCurSel(0);
    OnFileSelected();

    EnableRevisionButtons(false);
    EnableDlgItem(IDC_HIST_DIFF, false);
    SetDlgItemText(IDC_HIST_COMMENT, "");
    return TRUE;
}

void CPageItemRevHist::EnableRevisionButtons(bool enable) {
    for (int id : {IDC_HIST_UPDATECOMMENT, IDC_HIST_REFRESH, IDC_HIST_DIFFLOCAL, IDC_HIST_VIEW, IDC_HIST_REPLACELOCAL})
        EnableDlgItem(id, enable);
}

void CPageItemRevHist::OnFileSelected() {
    int selected = m_fileBox.GetCurSel();
    if (selected < 0)
        return;
    // A failed lookup gives CB_ERR, -1, which becomes a huge size_t and is turned away by the
    // range check below.
    size_t index = static_cast<size_t>(SendDlgItemMessage(IDC_HIST_FILES, CB_GETITEMDATA, selected));
    if (index >= m_files.size())
        return;
    m_currentFile = m_files[index];
    EnableRevisionButtons(false);
    SetDlgItemText(IDC_HIST_COMMENT, "");
    LoadList();
    // Twice on the date column: ascending, then the same column again descending, so the
    // newest revision comes first.
    m_sortAscending = true;
    SortByColumn(kDate);
    m_sortAscending = true;
    SortByColumn(kDate);
}

void CPageItemRevHist::LoadList() {
    CCVSController controller(m_context);
    m_sortAscending = true;
    // The rows go before m_records is replaced, so no old row is left with an index into the new
    // log.
    m_list.DeleteAllItems();
    SetDlgItemText(IDC_HIST_COMMENT, "");
    m_records = controller.GetFileHistory(m_currentFile);
    for (size_t i = 0; i < m_records.size(); ++i) {
        const CCVSRevision& record = m_records[i];
        // The last argument is the record's index; it stays with the row through sorting, and
        // RecordOfRow and CompareRows rely on it.
        int row = m_list.InsertItem(static_cast<int>(i), record.GetDate(), static_cast<LPARAM>(i));
        if (row < 0)
            continue;
        m_list.SetItemText(row, kRevision, record.GetRevision());
        m_list.SetItemText(row, kAuthor, record.GetAuthor());
        m_list.SetItemText(row, kBranch, record.GetBranches());
        m_list.SetItemText(row, kComment, OneLine(record.GetComment()));
    }
}

// The pointer leads into m_records and is valid only until LoadList replaces the records.
const CCVSRevision* CPageItemRevHist::RecordOfRow(int row) const {
    size_t index = static_cast<size_t>(m_list.GetItemData(row));
    return index < m_records.size() ? &m_records[index] : nullptr;
}

// The first two arguments are the rows' item data, so they are record indexes and not row
// positions.
int CALLBACK CPageItemRevHist::CompareRows(LPARAM left, LPARAM right, LPARAM self) {
    auto* page = reinterpret_cast<CPageItemRevHist*>(self);
    size_t l = static_cast<size_t>(left), r = static_cast<size_t>(right);
    if (l >= page->m_records.size() || r >= page->m_records.size())
        return 0;
    const CCVSRevision& a = page->m_records[l];
    const CCVSRevision& b = page->m_records[r];
    int order = 0;
    switch (page->m_sortColumn) {
    case kDate:
        order = a.GetDate().compare(b.GetDate());
        break;
    case kRevision:
        order = CompareRevisionNumbers(a.GetRevision(), b.GetRevision());
        break;
    case kAuthor:
        order = a.GetAuthor().compare(b.GetAuthor());
        break;
    case kBranch:
        order = a.GetBranches().compare(b.GetBranches());
        break;
    default:
        order = a.GetComment().compare(b.GetComment());
        break;
    }
    // Reducing the result to -1, 0 or 1 keeps the negation below from overflowing.
    order = order < 0 ? -1 : order > 0 ? 1 : 0;
    return page->m_sortAscending ? order : -order;
}

void CPageItemRevHist::SortByColumn(int column) {
    // A new column starts ascending and the same one again turns round: after Date, a click on
    // Author sorts ascending and a second click descending.
    m_sortAscending = column != m_sortColumn ? true : !m_sortAscending;
    m_sortColumn = column;
    ::SendMessageA(m_list, LVM_SORTITEMS, reinterpret_cast<WPARAM>(this),
                   reinterpret_cast<LPARAM>(&CPageItemRevHist::CompareRows));
}

LRESULT CPageItemRevHist::OnHeaderNotify(WPARAM, LPARAM lParam, bool& handled) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    handled = false;
    // iItem lies at the same place in the ANSI and the Unicode structure, so one cast serves both
    // codes.
    if (header->code == HDN_ITEMCLICKA || header->code == HDN_ITEMCLICKW) {
        if (::GetParent(header->hwndFrom) == m_list.m_hWnd) {
            SortByColumn(reinterpret_cast<NMHEADERA*>(lParam)->iItem);
            handled = true;
        }
    }
    return 0;
}

std::vector<int> CPageItemRevHist::SelectedRows() const {
    std::vector<int> rows;
    // -1 starts the search before the first row and each hit starts the next search, so the rows
    // come back from top to bottom.
    int row = -1;
    while ((row = static_cast<int>(::SendMessageA(m_list, LVM_GETNEXTITEM, static_cast<WPARAM>(row),
                                                  LVNI_SELECTED))) >= 0)
        rows.push_back(row);
    return rows;
}

LRESULT CPageItemRevHist::OnRowChanged(NMHDR* header) {
    auto* change = reinterpret_cast<NMLISTVIEW*>(header);
    // A change reported for all rows at once has iItem -1 and names no record to show.
    if (!(change->uChanged & LVIF_STATE) || change->iItem < 0)
        return 0;
    EnableDlgItem(IDC_HIST_COMMENT, true);
    if (const CCVSRevision* record = RecordOfRow(change->iItem))
        SetDlgItemText(IDC_HIST_COMMENT, CommentForEditBox(record->GetComment()));
    std::vector<int> selected = SelectedRows();
    EnableRevisionButtons(!selected.empty());
    EnableDlgItem(IDC_HIST_DIFF, selected.size() > 1);
    // With rows 0 and 2 chosen, adding row 5 makes three, and row 5 is cleared again. Clearing it
    // sends this notification once more, now with two rows chosen, so it ends there.
    if (selected.size() >= 3) {
        // At most two revisions are chosen at any time: the newest choice gives way.
        LVITEMA item = {};
        item.stateMask = LVIS_SELECTED;
        item.state = 0;
        ::SendMessageA(m_list, LVM_SETITEMSTATE, static_cast<WPARAM>(change->iItem),
                       reinterpret_cast<LPARAM>(&item));
    }
    return 0;
}

void CPageItemRevHist::OnUpdateComments() {
    std::vector<int> selected = SelectedRows();
    if (selected.empty())
        return;
    // With two rows chosen, the upper one gets the comment.
    const CCVSRevision* record = RecordOfRow(selected.front());
    if (!record)
        return;
    std::string text = GetDlgItemText(IDC_HIST_COMMENT);
    if (text.size() > 4999)
        text.resize(4999);
    CCVSController controller(m_context);
    const std::string revision = record->GetRevision();
    // A success reads the log again, after which record must not be used.
    if (controller.SetRevisionComment(m_currentFile, revision, CommentFromEditBox(text)))
        LoadList();
    else
        MessageBoxA(m_hWnd, m_context->GetErrorText().c_str(), kErrorCaption, MB_OK);
}

void CPageItemRevHist::OnReplaceLocal() {
    std::vector<int> selected = SelectedRows();
    if (selected.empty())
        return;
    const CCVSRevision* record = RecordOfRow(selected.front());
    if (!record)
        return;
    CCVSController controller(m_context);
    controller.GetRevisionFile(m_currentFile, record->GetRevision(), true);
}

void CPageItemRevHist::OnViewRevision() {
    LaunchTool(ToolLaunch::Editor);
}

void CPageItemRevHist::OnDiff() {
    LaunchTool(ToolLaunch::Diff);
}

void CPageItemRevHist::OnDiffWithLocal() {
    LaunchTool(ToolLaunch::DiffWithLocal);
}

void CPageItemRevHist::LaunchTool(ToolLaunch kind) {
    // The copies are gathered from the top row down, so the current sorting decides their order.
    std::vector<std::string> copies;
    for (int row : SelectedRows()) {
        const CCVSRevision* record = RecordOfRow(row);
        if (!record)
            return;
        CCVSController controller(m_context);
        std::string copy = controller.GetRevisionFile(m_currentFile, record->GetRevision(), false);
        // The file name "invalid" marks a copy that cannot be used; one such copy cancels the
        // launch, even when another was fetched before it.
        if (copy.substr(copy.find_last_of("\\/") + 1) == "invalid")
            return;
        copies.push_back(copy);
    }
    CCVSSettings& settings = GetSettings();
    const std::string tool = kind == ToolLaunch::Editor ? settings.GetEditor() : settings.GetDiffExe();
    // IsExistingFile is passed as a function for BuildToolCommand to test paths with. The null
    // caption gives a failure's message box the system's default title.
    StartToolProcess(m_context, BuildToolCommand(tool, copies, m_currentFile, kind, IsExistingFile), nullptr);
}

CDlgItemHistory::CDlgItemHistory(CCVSContext* context, const std::vector<std::string>& files,
                                 const std::string& caption, HWND parent)
    : CPropertySheet(caption, parent), m_page(context, files) {
    m_extraFlags |= PSH_NOAPPLYNOW;
    AddPage(&m_page);
}

void CDlgItemHistory::OnInitSheet() {
    RECT sheet, desktop;
    ::GetWindowRect(m_hWnd, &sheet);
    ::GetWindowRect(::GetDesktopWindow(), &desktop);
    // Half of the space left over goes on each side: a desktop 1920 wide and a sheet 500 wide give
    // x = 710.
    int x = (desktop.right - desktop.left - (sheet.right - sheet.left)) / 2;
    int y = (desktop.bottom - desktop.top - (sheet.bottom - sheet.top)) / 2;
    ::SetWindowPos(m_hWnd, HWND_TOP, x, y, 0, 0, SWP_NOSIZE);
    ::BringWindowToTop(m_hWnd);
}
