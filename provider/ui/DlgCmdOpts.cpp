/*
 * Moves the advanced options of get and check-in between the context's options table and two
 * property pages. The update page copies the table into its members when it opens, lets clicks
 * refresh the choices and the enabled state of the fields that depend on them, and writes the
 * table back when the page is left and its transfer succeeds. The check-in page does both inside
 * its data exchange: the table is read before the controls are filled and written after they are
 * read. Flags travel as "1" or "0", a keyword mode as its cvs option, a date in the user's short
 * form.
 */
#include "ui/DlgCmdOpts.h"

#include "engine/CVSContext.h"
#include "ui/DlgTagSelect.h"

#include <commctrl.h>
#include <oleauto.h>

namespace {

const char* Flag(bool on) {
    return on ? "1" : "0";
}

// The exact text "1" counts as on; "0", an empty text or anything else is off. Flag writes the
// matching form.
bool IsOn(CCVSStringMap& options, const char* key) {
    return std::string(options.Lookup(key)) == "1";
}

// A date written by the sheet (the user's short date form), or false when it is none.
bool ParseLocaleDate(const std::string& text, SYSTEMTIME& date) {
    if (text.empty())
        return false;
    // With -1 as the input length the result counts the terminating null, so "1/2/2024" needs 9
    // wide characters. Zero means the text could not be converted.
    int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (length <= 0)
        return false;
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], length);
    DATE value = 0;
    // Read with the user's locale, the one FormatLocaleDate writes with, so day and month keep
    // their places. A time in the text is ignored.
    if (FAILED(VarDateFromStr(&wide[0], LOCALE_USER_DEFAULT, VAR_DATEVALUEONLY, &value)))
        return false;
    return VariantTimeToSystemTime(value, &date) != 0;
}

std::string FormatLocaleDate(const SYSTEMTIME& date) {
    char text[128] = {0};
    // On failure the empty text is what gets stored; ParseLocaleDate rejects it, and the page then
    // opens with the current date.
    if (!GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &date, nullptr, text, sizeof(text)))
        return std::string();
    return text;
}

bool IsChecked(HWND page, int id) {
    return IsDlgButtonChecked(page, id) == BST_CHECKED;
}

} // namespace

// No "-ku" entry: the cvs server does not know that mode ("invalid RCS keyword expansion
// mode"), so every get would fail until the option was changed back, and the protocol offers
// no way to ask a server which modes it knows.
const char* const CPageUpdateOpts::kKeywordEntries[kKeywordEntryCount] = {
    "(-kv) (Default) Substitue keyword and value.",
    "(-kvl) Substitue keyword, value, and locker (if any).",
    "(-kk) Substitue keyword only.",
    "(-ko) Preserve original string.",
    "(-kb) Like o, but mark file as binary.",
    "(-kv) Substitue value only.",
};

namespace {
// What each entry asks cvs for. The labels write the modes short; cvs reads the letters after
// "-k" as the mode, so the default is "-kkv" and the locker mode "-kkvl": "-kv" would give the
// value only (and turn every $Id$ in the working files into a bare value that a commit would
// keep), "-kvl" is refused.
const char* const kKeywordOptions[CPageUpdateOpts::kKeywordEntryCount] = {"-kkv", "-kkvl", "-kk", "-ko", "-kb",
                                                                           "-kv"};
} // namespace

// Compares the whole label, not the letters in it: the entry that begins "(-kvl)" gives "-kkvl".
// An option passed in place of a label matches nothing and gives an empty string.
std::string CPageUpdateOpts::KeywordOption(const std::string& entry) {
    for (int i = 0; i < kKeywordEntryCount; ++i)
        if (entry == kKeywordEntries[i])
            return kKeywordOptions[i];
    return std::string();
}

// The keyword list must be filled before ShowMembers, which selects an entry by index. The members
// must be loaded by then too, because the transfer to the controls reads them.
BOOL CPageUpdateOpts::OnInitDialog() {
    // This sets only how the control displays the date. The table keeps the user's short date
    // form, whatever is shown here.
    SendDlgItemMessage(IDC_UPD_DATE, DTM_SETFORMATA, 0, reinterpret_cast<LPARAM>("MM/dd/yyyy"));
    for (const char* entry : kKeywordEntries)
        SendDlgItemMessage(IDC_UPD_KEYWORD, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));

    CCVSStringMap& options = m_context->GetOptions();
    m_resetSticky = IsOn(options, "CHECKOUT_RESETSTICKY");
    m_prune = IsOn(options, "CHECKOUT_PRUNEEMPTY");
    m_useKeyword = IsOn(options, "CHECKOUT_USEKEYWORDSUB");
    m_cleanCopy = IsOn(options, "CHECKOUT_GETCLEANCOPY");
    m_newDirectories = IsOn(options, "CHECKOUT_CREATENEWDIR");
    m_dontMerge = IsOn(options, "CHECKOUT_DONTMERGE");
    m_mergeOne = IsOn(options, "CHECKOUT_MERGEBRANCH1");
    m_mergeTwo = IsOn(options, "CHECKOUT_MERGEBRANCH2");
    m_defaultVersion = IsOn(options, "CHECKOUT_USEDEFAULTVER");
    m_byTag = IsOn(options, "CHECKOUT_USEREVVER");
    m_byDate = IsOn(options, "CHECKOUT_USEDATEVER");
    m_keywordEntry = options.Lookup("CHECKOUT_USEKEYWORD");
    m_revisionTag = options.Lookup("CHECKOUT_GETREVVER");
    m_mergeTag1 = options.Lookup("CHECKOUT_MERGETAG1");
    m_mergeTag2 = options.Lookup("CHECKOUT_MERGETAG2");
    // A missing or unreadable date becomes the current one, so the date control starts with a
    // valid value even while the date choice is off.
    if (!ParseLocaleDate(options.Lookup("CHECKOUT_GETDATEVER"), m_date))
        GetLocalTime(&m_date);
    // A table with no merge flag set would leave that radio group without a choice, so "don't
    // merge" is taken. The version group below gets its default in the same way.
    if (!m_dontMerge && !m_mergeOne && !m_mergeTwo)
        m_dontMerge = true;
    if (!m_defaultVersion && !m_byTag && !m_byDate)
        m_defaultVersion = true;
    ShowMembers();
    return TRUE;
}

// Covers the check boxes, texts, date and keyword list. The radio buttons are not transferred
// here: ShowMembers sets them and TakeChoices reads them.
void CPageUpdateOpts::DoDataExchange(CDataExchange& dx) {
    DDX_Check(dx, IDC_UPD_RESETSTICKY, m_resetSticky);
    DDX_Check(dx, IDC_UPD_NEWDIRS, m_newDirectories);
    DDX_Check(dx, IDC_UPD_PRUNE, m_prune);
    DDX_Check(dx, IDC_UPD_CLEANCOPY, m_cleanCopy);
    DDX_Check(dx, IDC_UPD_USEKEYWORD, m_useKeyword);
    DDX_Text(dx, IDC_UPD_MERGETAG1, m_mergeTag1);
    DDX_Text(dx, IDC_UPD_MERGETAG2, m_mergeTag2);
    DDX_Text(dx, IDC_UPD_REVTAG, m_revisionTag);
    DDX_DateTime(dx, IDC_UPD_DATE, m_date);
    if (dx.m_saving) {
        // CB_GETCURSEL gives -1 when nothing is selected; the range check turns that into an empty
        // entry, which Save stores as an empty option.
        int selected = static_cast<int>(SendDlgItemMessage(IDC_UPD_KEYWORD, CB_GETCURSEL));
        m_keywordEntry = selected >= 0 && selected < kKeywordEntryCount ? kKeywordEntries[selected] : "";
        return;
    }
    // The member holds an option when read from the table and an entry after a save.
    int chosen = m_keywordEntry.empty() ? 0 : -1;
    // Both forms are tried. The option "-kkvl" stops at index 1 and "-kv" at index 5, the
    // value-only entry, while a label matches itself. An empty member has already chosen index 0
    // and skips the loop; an unknown text leaves -1, which clears the selection.
    for (int i = 0; chosen < 0 && i < kKeywordEntryCount; ++i)
        if (KeywordOption(kKeywordEntries[i]) == m_keywordEntry || kKeywordEntries[i] == m_keywordEntry)
            chosen = i;
    SendDlgItemMessage(IDC_UPD_KEYWORD, CB_SETCURSEL, static_cast<WPARAM>(chosen));
}

void CPageUpdateOpts::ShowMembers() {
    UpdateData(false);
    ApplyEnableRules();
    // Checks one button and clears the others in the id range, so the three merge ids must stay
    // together with these two at the ends. If the table has both merge flags on, the two-tag merge
    // wins.
    CheckRadioButton(m_hWnd, IDC_UPD_DONTMERGE, IDC_UPD_MERGE2,
                     m_mergeTwo ? IDC_UPD_MERGE2 : m_mergeOne ? IDC_UPD_MERGE1 : IDC_UPD_DONTMERGE);
    CheckDlgButton(m_hWnd, IDC_UPD_DEFAULTVER, m_defaultVersion ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(m_hWnd, IDC_UPD_REVVER, m_byTag ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(m_hWnd, IDC_UPD_DATEVER, m_byDate ? BST_CHECKED : BST_UNCHECKED);
}

// Reads the buttons directly instead of through UpdateData, so a click can refresh the choices
// without transferring the texts and the date.
void CPageUpdateOpts::TakeChoices() {
    m_dontMerge = IsChecked(m_hWnd, IDC_UPD_DONTMERGE);
    m_mergeOne = IsChecked(m_hWnd, IDC_UPD_MERGE1);
    m_mergeTwo = IsChecked(m_hWnd, IDC_UPD_MERGE2);
    m_defaultVersion = IsChecked(m_hWnd, IDC_UPD_DEFAULTVER);
    m_byTag = IsChecked(m_hWnd, IDC_UPD_REVVER);
    m_byDate = IsChecked(m_hWnd, IDC_UPD_DATEVER);
    m_useKeyword = IsChecked(m_hWnd, IDC_UPD_USEKEYWORD);
}

// Works from the members, not the buttons, so they must be current before the call. A merge with
// one tag enables the first tag field alone; a merge with two enables both.
void CPageUpdateOpts::ApplyEnableRules() {
    EnableDlgItem(IDC_UPD_DATE, m_byDate);
    EnableDlgItem(IDC_UPD_REVTAG, m_byTag);
    EnableDlgItem(IDC_UPD_MERGETAG1, m_mergeOne || m_mergeTwo);
    EnableDlgItem(IDC_UPD_MERGETAG2, m_mergeTwo);
    EnableDlgItem(IDC_UPD_KEYWORD, m_useKeyword);
}

void CPageUpdateOpts::OnChoiceClicked() {
    TakeChoices();
    ApplyEnableRules();
}

void CPageUpdateOpts::PickTag(std::string& field) {
    CDlgTagSelect dialog(m_context, m_hWnd);
    dialog.m_path = m_context->GetLocalPath();
    if (dialog.DoModal() == IDOK)
        field = dialog.m_chosenTag;
    ShowMembers();
}

// The radio choices are not part of UpdateData, so TakeChoices has to run before Save or the table
// would get the old ones. Returning false after a failed transfer keeps the page active and the
// table unchanged.
bool CPageUpdateOpts::OnKillActive() {
    if (!UpdateData(true))
        return false;
    TakeChoices();
    Save();
    return true;
}

// Every value is written, also those of disabled fields: a date is stored while "by date" is off
// and shows again next time. Readers of the table must therefore test the flag before using the
// value.
void CPageUpdateOpts::Save() {
    CCVSStringMap& options = m_context->GetOptions();
    options.Set("CHECKOUT_RESETSTICKY", Flag(m_resetSticky));
    options.Set("CHECKOUT_PRUNEEMPTY", Flag(m_prune));
    options.Set("CHECKOUT_USEKEYWORDSUB", Flag(m_useKeyword));
    // The table gets the cvs option, not the label that the member holds after a save.
    options.Set("CHECKOUT_USEKEYWORD", KeywordOption(m_keywordEntry));
    options.Set("CHECKOUT_GETCLEANCOPY", Flag(m_cleanCopy));
    options.Set("CHECKOUT_CREATENEWDIR", Flag(m_newDirectories));
    options.Set("CHECKOUT_DONTMERGE", Flag(m_dontMerge));
    options.Set("CHECKOUT_MERGEBRANCH1", Flag(m_mergeOne));
    options.Set("CHECKOUT_MERGEBRANCH2", Flag(m_mergeTwo));
    options.Set("CHECKOUT_USEDEFAULTVER", Flag(m_defaultVersion));
    options.Set("CHECKOUT_USEREVVER", Flag(m_byTag));
    options.Set("CHECKOUT_USEDATEVER", Flag(m_byDate));
    options.Set("CHECKOUT_GETREVVER", m_revisionTag);
    options.Set("CHECKOUT_GETDATEVER", FormatLocaleDate(m_date));
    options.Set("CHECKOUT_MERGETAG1", m_mergeTag1);
    options.Set("CHECKOUT_MERGETAG2", m_mergeTag2);
}

// The order matters in both directions: the members are loaded from the table before the DDX calls
// show them, and stored after the DDX calls have read the controls.
void CPageCheckinOpts::DoDataExchange(CDataExchange& dx) {
    CCVSStringMap& options = m_context->GetOptions();
    if (!dx.m_saving) {
        m_force = IsOn(options, "COMMIT_FORCED");
        m_checkEdits = IsOn(options, "COMMIT_CHECKEDITS");
        m_branch = IsOn(options, "COMMIT_BRANCH");
        m_branchName = options.Lookup("COMMIT_BRANCHNAME");
    }
    DDX_Check(dx, IDC_CI_FORCE, m_force);
    DDX_Check(dx, IDC_CI_CHECKEDITS, m_checkEdits);
    DDX_Check(dx, IDC_CI_BRANCH, m_branch);
    DDX_Text(dx, IDC_CI_BRANCHNAME, m_branchName);
    if (dx.m_saving) {
        options.Set("COMMIT_FORCED", Flag(m_force));
        options.Set("COMMIT_CHECKEDITS", Flag(m_checkEdits));
        options.Set("COMMIT_BRANCH", Flag(m_branch));
        options.Set("COMMIT_BRANCHNAME", m_branchName);
    }
    EnableDlgItem(IDC_CI_PICKBRANCH, IsChecked(m_hWnd, IDC_CI_BRANCH));
    EnableDlgItem(IDC_CI_BRANCHNAME, m_branch);
}

// The saving transfer itself writes the table, so no separate save step is needed here.
bool CPageCheckinOpts::OnKillActive() {
    return UpdateData(true);
}

// Asks the check box, since m_branch keeps its old value until the next transfer.
void CPageCheckinOpts::OnBranchClicked() {
    bool on = IsChecked(m_hWnd, IDC_CI_BRANCH);
    EnableDlgItem(IDC_CI_BRANCHNAME, on);
    EnableDlgItem(IDC_CI_PICKBRANCH, on);
}

// The chosen tag goes straight into the edit field. It reaches m_branchName and the table with the
// next saving transfer, so cancelling the sheet still drops it.
void CPageCheckinOpts::OnPickBranch() {
    CDlgTagSelect dialog(m_context, m_hWnd);
    dialog.m_path = m_context->GetLocalPath();
    if (dialog.DoModal() == IDOK)
        SetDlgItemText(IDC_CI_BRANCHNAME, dialog.m_chosenTag);
}

// The sheet gets a pointer to its own member page, so both live equally long. Without an Apply
// button, the flag has to be set before the sheet is shown.
CDlgGetCmdOpts::CDlgGetCmdOpts(CCVSContext* context, const std::string& caption, HWND parent)
    : CPropertySheet(caption, parent), m_page(context) {
    m_extraFlags |= PSH_NOAPPLYNOW;
    AddPage(&m_page);
}

// Built like the get sheet: the page is a member, and the context must outlive the sheet because
// the page keeps the pointer.
CDlgCheckInOpts::CDlgCheckInOpts(CCVSContext* context, const std::string& caption, HWND parent)
    : CPropertySheet(caption, parent), m_page(context) {
    m_extraFlags |= PSH_NOAPPLYNOW;
    AddPage(&m_page);
}
