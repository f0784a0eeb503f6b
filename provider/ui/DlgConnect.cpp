/*
 * Asks for a working folder, a cvs root and a module, tests the connection on request and lets the
 * user pick the module from a tree of the repository's folders. A root typed with a password is
 * used in full for one login on the shared context, then stripped before it is shown again, saved
 * in the settings or handed to the module tree. The tree is filled level by level as nodes are
 * opened. Each listed node owns a heap string with its path, which is freed when the node is
 * deleted.
 */
#include "ui/DlgConnect.h"

#include "engine/CVSContext.h"
#include "operations/CVSController.h"
#include "settings/CVSSettings.h"
#include "windowkit/ModuleState.h"
#include "windowkit/WaitCursor.h"
#include "workcopy/RootText.h"

#include <shlobj.h>

namespace {
const char kHelpFile[] = "PendraCVS.chm";
const UINT kHelpDisplayTopic = 0; // HH_DISPLAY_TOPIC

typedef HWND(WINAPI* HtmlHelpFunction)(HWND, LPCSTR, UINT, DWORD_PTR);

// The viewer from the system folder only, loaded on first use and kept.
HtmlHelpFunction LoadHtmlHelp() {
    // The initializer runs once, so a failed load is remembered as well and later calls return
    // null. The library is not freed, which keeps the returned pointer valid.
    static HtmlHelpFunction function = [] {
        char system[MAX_PATH] = {0};
        UINT length = GetSystemDirectoryA(system, MAX_PATH);
        // A length of zero is a failure, and one of MAX_PATH or more means the buffer was too
        // small. The margin leaves room for the 11 characters of "\hhctrl.ocx" and the null.
        if (length == 0 || length >= MAX_PATH - 16)
            return static_cast<HtmlHelpFunction>(nullptr);
        HMODULE viewer = LoadLibraryA((std::string(system) + "\\hhctrl.ocx").c_str());
        return viewer ? reinterpret_cast<HtmlHelpFunction>(GetProcAddress(viewer, "HtmlHelpA")) : nullptr;
    }();
    return function;
}

// Starting at -1 searches the list from its top. CB_FINDSTRING ignores letter case and accepts an
// item that merely begins with the text.
int FindPrefix(const CComboBox& box, const std::string& text) {
    return static_cast<int>(
        SendMessageA(box.m_hWnd, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str())));
}

std::string ItemText(const CComboBox& box, int index) {
    LRESULT length = SendMessageA(box.m_hWnd, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == CB_ERR)
        return std::string();
    // One byte more than the text, for the null that CB_GETLBTEXT writes; the resize below removes
    // it again.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    SendMessageA(box.m_hWnd, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(static_cast<size_t>(length));
    return text;
}
} // namespace

// Looks for the help file in the folder of the resource module, not in the current directory. Each
// failure ends quietly, without a message.
void ShowProviderHelp() {
    char module[MAX_PATH] = {0};
    DWORD length = GetModuleFileNameA(GetResourceModule(), module, MAX_PATH);
    // A truncated path comes back with the full buffer size as its length, so that value counts as
    // a failure too.
    if (length == 0 || length >= MAX_PATH)
        return;
    std::string folder(module);
    folder = folder.substr(0, folder.find_last_of('\\'));
    char path[2 * MAX_PATH] = {0};
    wsprintfA(path, "%s\\%s", folder.c_str(), kHelpFile);
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES)
        return;
    if (HtmlHelpFunction htmlHelp = LoadHtmlHelp())
        htmlHelp(nullptr, path, kHelpDisplayTopic, 0);
}

// ---- CDlgConnect ----

void CDlgConnect::DoDataExchange(CDataExchange& dx) {
    DDX_Control(dx, IDC_CONNECT_WORKDIR, m_workingDirectoryEdit);
    DDX_Control(dx, IDC_CONNECT_CVSROOT, m_rootBox);
    DDX_Control(dx, IDC_CONNECT_MODULE, m_moduleBox);
    DDX_Text(dx, IDC_CONNECT_WORKDIR, m_workingDirectory);
    DDX_Text(dx, IDC_CONNECT_MODULE, m_module);
    DDX_Text(dx, IDC_CONNECT_CVSROOT, m_cvsRoot);
}

BOOL CDlgConnect::OnInitDialog() {
    CDialog::OnInitDialog();
    EnableDlgItem(IDC_CONNECT_WORKDIR, m_mayChangeWorkingDirectory);
    SendDlgItemMessage(IDC_CONNECT_WORKDIR, EM_SETREADONLY, m_mayChangeWorkingDirectory ? FALSE : TRUE);
    EnableDlgItem(IDC_CONNECT_BROWSE_FOLDER, m_mayChangeWorkingDirectory);

    if (!m_suggestedModule.empty() && FindPrefix(m_moduleBox, m_suggestedModule) == CB_ERR)
        m_moduleBox.AddString(m_suggestedModule);
    // The suggestion fills the field only when the caller gave no module. It goes into the window,
    // not into m_module, which gets it when ReadFields runs.
    if (m_module.empty() && !m_suggestedModule.empty())
        m_moduleBox.SetWindowText(m_suggestedModule);

    CCVSSettings& settings = GetSettings();
    for (int i = 0; i < settings.GetRootCount(); ++i)
        m_rootBox.AddString(settings.GetRoot(i));
    // A root that reaches the window with a password (a project string of an earlier
    // build) is shown without it; its password already serves the context.
    m_cvsRoot = workcopy::RootWithoutPassword(m_cvsRoot);
    // The base call has already shown the root as it came in, so the window text must be set again
    // after the password is removed.
    m_rootBox.SetWindowText(m_cvsRoot);
    EnableDlgItem(IDC_CONNECT_CVSROOT, m_mayChangeRepository);
    EnableDlgItem(IDC_CONNECT_VERIFY, m_mayChangeRepository);

    for (int i = 0; i < settings.GetModuleCount(); ++i)
        m_moduleBox.AddString(settings.GetModule(i));

    // The focus goes to the first field the user may change: folder, then root, then module.
    int focus = m_mayChangeWorkingDirectory ? IDC_CONNECT_WORKDIR
                : m_mayChangeRepository     ? IDC_CONNECT_CVSROOT
                                            : IDC_CONNECT_MODULE;
    ::SetFocus(GetDlgItem(focus));
    ::BringWindowToTop(m_hWnd);
    return FALSE;
}

// A selected list entry takes precedence over the module text that the transfer read.
void CDlgConnect::ReadFields() {
    UpdateData(true);
    int selected = m_moduleBox.GetCurSel();
    if (selected != CB_ERR)
        m_module = ItemText(m_moduleBox, selected);
}

void CDlgConnect::Refuse(const char* text, int focusId) {
    ::MessageBoxA(m_hWnd, text, "Error", MB_OK);
    ::SetFocus(GetDlgItem(focusId));
}

// The checks form a chain, so the user gets one message at a time, with the focus on the field
// concerned. The login comes last, once all three fields are filled; if it fails, the dialog stays
// open.
void CDlgConnect::OnOK() {
    ReadFields();
    if (m_workingDirectory.empty())
        Refuse("Missing local path", IDC_CONNECT_WORKDIR);
    else if (m_cvsRoot.empty())
        Refuse("Missing cvs root", IDC_CONNECT_CVSROOT);
    else if (m_module.empty())
        Refuse("Missing cvs module", IDC_CONNECT_MODULE);
    else if (UseRootPassword())
        EndDialog(IDOK);
}

// A root without a password passes at once, with no login attempted. Otherwise the result of the
// login decides, and the password is taken out of the member and the box even when the login
// fails.
bool CDlgConnect::UseRootPassword() {
    if (!workcopy::RootHasPassword(m_cvsRoot))
        return true;
    bool connected = false;
    {
        CCVSController controller(m_context);
        connected = controller.Login(m_cvsRoot, true);
    }
    m_cvsRoot = workcopy::RootWithoutPassword(m_cvsRoot);
    m_rootBox.SetWindowText(m_cvsRoot);
    // Reported after the stripping, because the message quotes m_cvsRoot and would otherwise show
    // the password.
    if (!connected)
        ReportConnection(false);
    return connected;
}

void CDlgConnect::ReportConnection(bool connected) {
    std::string text = connected ? "Successfully connected to " + m_cvsRoot + "."
                                 : "Unable to connect to " + m_cvsRoot + "\n\n" + m_context->GetErrorText();
    ::MessageBoxA(m_hWnd, text.c_str(), "Pendra :> Connection Test", MB_OK | MB_ICONINFORMATION);
}

void CDlgConnect::OnVerifyConnection() {
    m_cvsRoot = m_rootBox.GetWindowText();
    CCVSController controller(m_context);
    ReadFields();
    const bool connected = controller.Login(m_cvsRoot, true);
    // Login needs the full root, while everything after it must not have the password: the search
    // in the box, the saved root list and the message.
    m_cvsRoot = workcopy::RootWithoutPassword(m_cvsRoot);
    if (connected) {
        CWaitCursor wait;
        int index = FindPrefix(m_rootBox, m_cvsRoot);
        if (index == CB_ERR) {
            m_rootBox.AddString(m_cvsRoot);
            CCVSSettings& settings = GetSettings();
            settings.UpdateRootList(m_cvsRoot, false);
            settings.Save();
        } else {
            m_rootBox.SetCurSel(index);
        }
    }
    // Puts the stripped root back into the box, after a failed login too.
    UpdateData(false);
    ReportConnection(connected);
}

void CDlgConnect::OnBrowseModules() {
    // Reads just the root; folder and module need not be filled in to browse.
    m_cvsRoot = m_rootBox.GetWindowText();
    if (m_cvsRoot.empty()) {
        ::MessageBoxA(m_hWnd, "Please enter a CVSROOT", nullptr, MB_OK);
        return;
    }
    if (!UseRootPassword())
        return;
    CDlgModules modules(m_hWnd);
    modules.m_context = m_context;
    modules.m_cvsRoot = m_cvsRoot;
    if (modules.DoModal() == IDOK) {
        // The selection is cleared first because ReadFields prefers a selected entry to the text.
        // Doing it after setting the text would empty the field again.
        m_moduleBox.SetCurSel(-1);
        m_moduleBox.SetWindowText(modules.m_selectedModule);
    }
}

void CDlgConnect::OnBrowseWorkingDirectory() {
    BROWSEINFOA browse = {};
    browse.hwndOwner = m_hWnd;
    browse.lpszTitle = "Select a folder";
    // Null means that the user cancelled.
    LPITEMIDLIST chosen = SHBrowseForFolderA(&browse);
    if (!chosen)
        return;
    char path[MAX_PATH] = {0};
    if (SHGetPathFromIDListA(chosen, path))
        SetDlgItemText(IDC_CONNECT_WORKDIR, std::string(path) + "\\");
    // The item list belongs to the caller, so it is freed whether or not the folder had a file
    // system path.
    CoTaskMemFree(chosen);
}

void CDlgConnect::OnHelp() {
    ShowProviderHelp();
}

// ---- CDlgModules ----

void CDlgModules::DoDataExchange(CDataExchange& dx) {
    DDX_Control(dx, IDC_MODULES_TREE, m_tree);
}

BOOL CDlgModules::OnInitDialog() {
    CDialog::OnInitDialog();
    // The top node shows the root without a password and has no path string. Its first level is
    // loaded right here, so it does not depend on the expanding handler.
    HTREEITEM root = m_tree.InsertItem(workcopy::RootWithoutPassword(m_cvsRoot), TVI_ROOT, TVI_LAST, 0);
    ListChildren(root, ".");
    m_tree.Expand(root);
    return FALSE;
}

// Adds the folders below path under node and returns false when there are none, which tells the
// caller to remove the expand button.
bool CDlgModules::ListChildren(HTREEITEM node, const std::string& path) {
    std::vector<CCVSModuleItem> items;
    {
        CCVSController controller(m_context);
        // Only folders: a module is a folder, and a file has nothing to expand.
        items = controller.ListModules(m_cvsRoot, path, true, false);
    }
    if (items.empty())
        return false;
    for (const CCVSModuleItem& item : items) {
        TVINSERTSTRUCTA insert = {};
        insert.hParent = node;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
        insert.item.pszText = const_cast<char*>(item.m_name.c_str());
        // Whether a folder has subfolders is not known yet. Claiming that it has gives it an
        // expand button, and opening it brings the real answer.
        insert.item.cChildren = 1;
        // The node owns this string from a successful insertion until OnDeleteItem. If the
        // insertion fails, no node exists to free it, so it is deleted here.
        auto* data = new std::string(item.m_path);
        insert.item.lParam = reinterpret_cast<LPARAM>(data);
        if (!SendMessageA(m_tree.m_hWnd, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)))
            delete data;
    }
    return true;
}

void CDlgModules::SetHasChildren(HTREEITEM node, bool hasChildren) {
    TVITEMA item = {};
    item.mask = TVIF_CHILDREN;
    item.hItem = node;
    item.cChildren = hasChildren ? 1 : 0;
    SendMessageA(m_tree.m_hWnd, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

// Returning FALSE lets the tree go on with the expansion, now with the new children in place.
LRESULT CDlgModules::OnItemExpanding(NMHDR* header) {
    auto* view = reinterpret_cast<NMTREEVIEWA*>(header);
    HTREEITEM node = view->itemNew.hItem;
    auto* path = reinterpret_cast<std::string*>(m_tree.GetItemData(node));
    // A node that already has children is not listed again, so collapsing and reopening it costs
    // no server request and adds no duplicates.
    if (!path || m_tree.GetChildItem(node))
        return FALSE;
    CWaitCursor wait;
    if (!ListChildren(node, *path))
        SetHasChildren(node, false);
    return FALSE;
}

// Takes the full path kept with the node, not its label, so a nested folder is returned with its
// parents.
LRESULT CDlgModules::OnSelectionChanged(NMHDR* header) {
    auto* view = reinterpret_cast<NMTREEVIEWA*>(header);
    if (auto* path = reinterpret_cast<std::string*>(m_tree.GetItemData(view->itemNew.hItem)))
        m_selectedModule = *path;
    return 0;
}

// The tree sends this for each node it removes, also when it is destroyed, which is where the path
// strings are freed. For the top node the pointer is null, and deleting null does nothing.
LRESULT CDlgModules::OnDeleteItem(NMHDR* header) {
    auto* view = reinterpret_cast<NMTREEVIEWA*>(header);
    delete reinterpret_cast<std::string*>(view->itemOld.lParam);
    return 0;
}
