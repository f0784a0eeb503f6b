/*
 * Fills a tree of panel names, creates the four panels over one placeholder area and shows the
 * panel whose tree entry is selected. The two panels written here copy values between their
 * controls and the settings object from GetSettings(), which they share. Apply changes that object
 * in memory, and OK applies both panels before the one Save. A browsed program takes a second path
 * as well: it is written straight to the stored settings through a separate object.
 */
#include "ui/DlgSettings.h"

#include "engine/CVSContext.h"
#include "settings/CVSSettings.h"
#include "ui/DlgConnect.h"
#include "windowkit/ModuleState.h"

#include <commdlg.h>

namespace {

// The option flags and their check boxes. AUTOMERGE has no box and passes through unchanged.
struct FlagBox {
    int id;
    // Load reads through get and Apply writes through set, both walking the same table, so a new
    // check box needs just one more row.
    bool (CCVSSettings::*get)() const;
    void (CCVSSettings::*set)(bool);
};
const FlagBox kFlagBoxes[] = {
    {IDC_OPT_COMPRESSION, &CCVSSettings::GetUseCompression, &CCVSSettings::SetUseCompression},
    {IDC_OPT_WARNONEDIT, &CCVSSettings::GetWarnOnEdit, &CCVSSettings::SetWarnOnEdit},
    {IDC_OPT_INDEPENDENT, &CCVSSettings::GetIndependentMode, &CCVSSettings::SetIndependentMode},
    {IDC_OPT_UNIXLF, &CCVSSettings::GetUseUnixLF, &CCVSSettings::SetUseUnixLF},
    {IDC_OPT_AUTOCOMMIT, &CCVSSettings::GetAutoCommit, &CCVSSettings::SetAutoCommit},
    {IDC_OPT_LOGOUT, &CCVSSettings::GetLogoutOnClose, &CCVSSettings::SetLogoutOnClose},
    {IDC_OPT_COMMENTS, &CCVSSettings::GetUseComments, &CCVSSettings::SetUseComments},
    {IDC_OPT_HIDESTATUS, &CCVSSettings::GetHideStatusUI, &CCVSSettings::SetHideStatusUI},
    {IDC_OPT_NOCOUPDATES, &CCVSSettings::GetNoCheckoutUpdates, &CCVSSettings::SetNoCheckoutUpdates},
    {IDC_OPT_CVSTRACE, &CCVSSettings::GetUseCvsTrace, &CCVSSettings::SetUseCvsTrace},
    {IDC_OPT_QUICKCOMPARE, &CCVSSettings::GetUseQuickCompare, &CCVSSettings::SetUseQuickCompare},
    {IDC_OPT_EXCLUSIVE, &CCVSSettings::GetExclusiveLock, &CCVSSettings::SetExclusiveLock},
};

// The system's file-open dialog for a program; the initial name when cancelled.
std::string BrowseForProgram(HWND owner, const std::string& initial) {
    // The buffer works both ways: the dialog starts from the name in it and leaves the chosen path
    // there. An initial name that does not fit is cut to MAX_PATH - 1 characters for display,
    // while a cancel still returns it whole.
    char path[MAX_PATH] = {0};
    lstrcpynA(path, initial.c_str(), MAX_PATH);
    OPENFILENAMEA dialog = {};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner;
    // The filter is a list of name and pattern pairs, each string ended by a zero; the literal's
    // own final zero closes the list.
    dialog.lpstrFilter = "Executable Files (*.exe)\0*.exe\0All Files (*.*)\0*.*\0";
    dialog.lpstrFile = path;
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrDefExt = "Exe";
    dialog.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER;
    if (!GetOpenFileNameA(&dialog))
        return initial;
    return path;
}

// A browsed program is stored at once: the stored settings take this one value, whatever
// else is still unsaved in memory.
template <typename Setter> void StoreOneSetting(Setter set) {
    // This object is separate from GetSettings(), so the callers must also put the value into the
    // settings in memory themselves.
    CCVSSettings stored;
    set(stored);
    stored.Save();
}

} // namespace

// ---- Source Control Options ----

BOOL CPanelCvsOpts::OnInitDialog() {
    CDialog::OnInitDialog();
    CCVSSettings& settings = GetSettings();
    // The lists are filled here and not in Load, which runs again each time the panel is shown and
    // would add every entry twice.
    for (int i = 0; i < settings.GetRootCount(); ++i)
        SendDlgItemMessage(IDC_OPT_ROOTS, CB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(settings.GetRoot(i).c_str()));
    for (const char* level : {"1", "2", "3", "4", "5", "6", "7", "8", "9"})
        SendDlgItemMessage(IDC_OPT_LEVEL, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(level));
    SetDlgItemText(IDC_OPT_CVSEXE, settings.GetCvsExePath());
    Load();
    return TRUE;
}

// Runs at creation, on every showing and after a browse. It sets states and selections without
// adding entries, so it can be repeated.
void CPanelCvsOpts::Load() {
    CCVSSettings& settings = GetSettings();
    for (const FlagBox& box : kFlagBoxes)
        CheckDlgButton(m_hWnd, box.id, (settings.*box.get)() ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemText(IDC_OPT_VENDOR, settings.GetVendorName());
    SendDlgItemMessage(IDC_OPT_ROOTS, CB_SETCURSEL, 0);
    const std::string level = settings.GetCompressLevel();
    // CB_SELECTSTRING leaves the selection alone when nothing matches. Clearing it first makes an
    // empty or unlisted level show as no selection instead of the previous one.
    SendDlgItemMessage(IDC_OPT_LEVEL, CB_SETCURSEL, static_cast<WPARAM>(-1));
    if (!level.empty())
        SendDlgItemMessage(IDC_OPT_LEVEL, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>(level.c_str()));
    EnableDlgItem(IDC_OPT_LEVEL, settings.GetUseCompression());
}

// Also the click handler of the compression box, so one click there moves all of the panel's
// controls into memory, not just that flag.
void CPanelCvsOpts::Apply() {
    CCVSSettings& settings = GetSettings();
    for (const FlagBox& box : kFlagBoxes)
        (settings.*box.set)(IsDlgButtonChecked(m_hWnd, box.id) == BST_CHECKED);
    settings.SetVendorName(GetDlgItemText(IDC_OPT_VENDOR));
    LRESULT level = SendDlgItemMessage(IDC_OPT_LEVEL, CB_GETCURSEL);
    // Without a selection the level in memory stays as it is, so a value the list does not offer
    // survives Load followed by Apply.
    if (level != CB_ERR) {
        char text[16] = {0};
        // CB_GETLBTEXT takes no buffer size, so the length is checked first. The reported length
        // leaves out the ending zero: 15 characters still fit in the 16 bytes.
        if (SendDlgItemMessage(IDC_OPT_LEVEL, CB_GETLBTEXTLEN, level) < static_cast<LRESULT>(sizeof(text)))
            SendDlgItemMessage(IDC_OPT_LEVEL, CB_GETLBTEXT, level, reinterpret_cast<LPARAM>(text));
        settings.SetCompressLevel(text);
    }
    settings.SetCvsExePath(GetDlgItemText(IDC_OPT_CVSEXE));
    // Without a logout at close no remembered password may stay with the context.
    if (!settings.GetLogoutOnClose() && m_context)
        m_context->SetPassword(std::string());
    EnableDlgItem(IDC_OPT_LEVEL, settings.GetUseCompression());
}

// Apply has to come first: the Load at the end refills the controls from memory and would
// otherwise drop edits not yet applied.
void CPanelCvsOpts::OnBrowse() {
    Apply();
    std::string path = BrowseForProgram(m_hWnd, GetDlgItemText(IDC_OPT_CVSEXE));
    SetDlgItemText(IDC_OPT_CVSEXE, path);
    GetSettings().SetCvsExePath(path);
    StoreOneSetting([&](CCVSSettings& stored) { stored.SetCvsExePath(path); });
    Load();
}

void CPanelCvsOpts::OnDeleteRoot() {
    LRESULT index = SendDlgItemMessage(IDC_OPT_ROOTS, CB_GETCURSEL);
    if (index == CB_ERR)
        return;
    // The root is named by the text the box shows, so it is read before CB_DELETESTRING takes the
    // entry away.
    GetSettings().UpdateRootList(GetDlgItemText(IDC_OPT_ROOTS), true);
    SendDlgItemMessage(IDC_OPT_ROOTS, CB_DELETESTRING, index);
}

LRESULT CPanelCvsOpts::OnShowWindow(WPARAM shown, LPARAM, bool& handled) {
    // Edits that were not applied are dropped when the panel comes back.
    if (shown)
        Load();
    // Leaving the message unhandled lets its default processing go on after the reload.
    handled = false;
    return 0;
}

// ---- External Tools ----

BOOL CPanelDiffCfg::OnInitDialog() {
    // The fields are filled only once. This panel does not reload when shown, so typed text
    // survives a switch to another panel.
    CDialog::OnInitDialog();
    CCVSSettings& settings = GetSettings();
    SetDlgItemText(IDC_TOOL_DIFF, settings.GetDiffExe());
    SetDlgItemText(IDC_TOOL_CONFLICT, settings.GetConflictExe());
    SetDlgItemText(IDC_TOOL_EDITOR, settings.GetEditor());
    return TRUE;
}

void CPanelDiffCfg::Apply() {
    CCVSSettings& settings = GetSettings();
    settings.SetDiffExe(GetDlgItemText(IDC_TOOL_DIFF));
    settings.SetConflictExe(GetDlgItemText(IDC_TOOL_CONFLICT));
    settings.SetEditor(GetDlgItemText(IDC_TOOL_EDITOR));
}

// The field's control id says both where the path goes and which setting is stored. The first
// Apply takes over what was typed in all three fields, the second one the browsed path.
void CPanelDiffCfg::Browse(int field) {
    Apply();
    std::string path = BrowseForProgram(m_hWnd, GetDlgItemText(field));
    SetDlgItemText(field, path);
    Apply();
    StoreOneSetting([&](CCVSSettings& stored) {
        // Only the setting of the browsed field is stored; the typed texts of the other two stay
        // in memory until OK.
        if (field == IDC_TOOL_DIFF)
            stored.SetDiffExe(path);
        else if (field == IDC_TOOL_CONFLICT)
            stored.SetConflictExe(path);
        else
            stored.SetEditor(path);
    });
}

// ---- The dialog ----

CDlgSettings::CDlgSettings(CCVSContext* context, HWND parent)
    : CDialog(IDD, parent), m_context(context), m_options(context), m_tools(context) {}

// A tree view does not destroy the image list it was given, so the dialog owns it. The handle is
// null if the window was never initialised.
CDlgSettings::~CDlgSettings() {
    if (m_images)
        ImageList_Destroy(m_images);
}

BOOL CDlgSettings::OnInitDialog() {
    CDialog::OnInitDialog();
    HWND tree = GetDlgItem(IDC_SET_TREE);
    m_images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 20, 20);
    for (int icon : {IDI_SET_ABOUT, IDI_SET_OPTIONS, IDI_SET_TOOLS, IDI_SET_COMMENTS}) {
        HICON handle = static_cast<HICON>(
            LoadImageA(GetResourceModule(), MAKEINTRESOURCEA(icon), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
        // The image list keeps its own copy of the icon, so the loaded handle can be destroyed
        // right after.
        ImageList_AddIcon(m_images, handle);
        if (handle)
            DestroyIcon(handle);
    }
    SetWindowLongPtrA(tree, GWL_EXSTYLE, GetWindowLongPtrA(tree, GWL_EXSTYLE) | WS_EX_CLIENTEDGE);
    // A changed frame style takes effect only with SWP_FRAMECHANGED; the other flags keep place,
    // size and order.
    SetWindowPos(tree, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    TreeView_SetImageList(tree, m_images, TVSIL_NORMAL);

    // Image indexes follow the order the icons were added in.
    struct Node {
        const char* text;
        int image;
        CDialog* panel;
    };
    // The array order is the order in the tree, apart from the image numbers: the about icon was
    // added first and is 0, yet its entry comes last.
    const Node nodes[] = {{"Source Control Options", 1, &m_options},
                          {"External Tools", 2, &m_tools},
                          {"Comment Templates", 3, &m_comments},
                          {"About Pendra", 0, &m_about}};
    RECT area = {};
    HWND placeholder = GetDlgItem(IDC_SET_PLACEHOLDER);
    GetClientRect(placeholder, &area);
    // Maps the rectangle's two corners into the dialog's coordinates. A 300 by 200 placeholder at
    // 150,10 turns from 0,0,300,200 into 150,10,450,210.
    MapWindowPoints(placeholder, m_hWnd, reinterpret_cast<POINT*>(&area), 2);
    HTREEITEM first = nullptr;
    for (const Node& node : nodes) {
        TVINSERTSTRUCTA item = {};
        item.hParent = TVI_ROOT;
        item.hInsertAfter = TVI_LAST;
        item.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
        item.item.pszText = const_cast<char*>(node.text);
        item.item.iImage = item.item.iSelectedImage = node.image;
        // OnSelectionChanged casts this value back to CDialog*, so it must be stored as exactly
        // that type, not as a pointer to the derived panel.
        item.item.lParam = reinterpret_cast<LPARAM>(node.panel);
        HTREEITEM inserted = reinterpret_cast<HTREEITEM>(
            SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
        if (!first)
            first = inserted;
        // All panels are created now, not when first selected, because OnOK reads the controls of
        // panels the user may never have opened.
        node.panel->Create(m_hWnd);
        MoveWindow(*node.panel, area.left, area.top, area.right - area.left, area.bottom - area.top, FALSE);
    }
    // The selection triggers OnSelectionChanged, which shows the first panel, so the panels must
    // exist by now.
    TreeView_SelectItem(tree, first);
    ::SetFocus(tree);
    BringWindowToTop(m_hWnd);
    return FALSE; // the focus is set
}

LRESULT CDlgSettings::OnSelectionChanged(NMHDR* header) {
    // The A and W forms of the notification share the layout of the fields used here.
    auto* change = reinterpret_cast<NMTREEVIEWA*>(header);
    // Null at the first selection, when there is no earlier entry to hide.
    if (auto* previous = reinterpret_cast<CDialog*>(change->itemOld.lParam))
        ShowWindow(*previous, SW_HIDE);
    if (auto* next = reinterpret_cast<CDialog*>(change->itemNew.lParam))
        ShowWindow(*next, SW_SHOW);
    return 0;
}

void CDlgSettings::OnOK() {
    // The panels are read after the base call, so their windows must still exist when it returns.
    // Save comes last to write both panels' values together.
    CDialog::OnOK();
    m_options.Apply();
    m_tools.Apply();
    GetSettings().Save();
}

void CDlgSettings::OnHelp() {
    ShowProviderHelp();
}
