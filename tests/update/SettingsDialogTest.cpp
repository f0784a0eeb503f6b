// The settings dialog driven with window messages: each panel shows and writes its settings,
// OK saves and Cancel keeps what was already applied in memory.
#include "DialogWatcher.h"
#include "Screenshot.h"
#include "UiTestUtil.h"

#include "engine/CVSContext.h"
#include "settings/CVSSettings.h"
#include "ui/DlgSettings.h"
#include "resources/resource.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// The position in this list is the flag's index in Flags, SetFlags and Boxes: 0 is compression, 1
// the warning on edit, 5 the logout. A new flag has to go into the same place in all of them, or
// the comparisons pair the wrong box and setting.
const int kFlagIds[] = {IDC_OPT_COMPRESSION, IDC_OPT_WARNONEDIT, IDC_OPT_INDEPENDENT,  IDC_OPT_UNIXLF,
                        IDC_OPT_AUTOCOMMIT,  IDC_OPT_LOGOUT,     IDC_OPT_COMMENTS,     IDC_OPT_HIDESTATUS,
                        IDC_OPT_NOCOUPDATES, IDC_OPT_CVSTRACE,   IDC_OPT_QUICKCOMPARE, IDC_OPT_EXCLUSIVE};

// The settings behind each box, in the order of kFlagIds.
std::vector<bool> Flags(const CCVSSettings& s) {
    return {s.GetUseCompression(),    s.GetWarnOnEdit(),    s.GetIndependentMode(), s.GetUseUnixLF(),
            s.GetAutoCommit(),        s.GetLogoutOnClose(), s.GetUseComments(),     s.GetHideStatusUI(),
            s.GetNoCheckoutUpdates(), s.GetUseCvsTrace(),   s.GetUseQuickCompare(), s.GetExclusiveLock()};
}
// Expects a vector of at least twelve values, as Flags returns it; the indices are not checked.
void SetFlags(CCVSSettings& s, const std::vector<bool>& f) {
    s.SetUseCompression(f[0]);
    s.SetWarnOnEdit(f[1]);
    s.SetIndependentMode(f[2]);
    s.SetUseUnixLF(f[3]);
    s.SetAutoCommit(f[4]);
    s.SetLogoutOnClose(f[5]);
    s.SetUseComments(f[6]);
    s.SetHideStatusUI(f[7]);
    s.SetNoCheckoutUpdates(f[8]);
    s.SetUseCvsTrace(f[9]);
    s.SetUseQuickCompare(f[10]);
    s.SetExclusiveLock(f[11]);
}
std::vector<bool> Boxes(HWND panel) {
    std::vector<bool> boxes;
    for (int id : kFlagIds)
        boxes.push_back(IsDlgButtonChecked(panel, id) == BST_CHECKED);
    return boxes;
}
// The panel's own visibility (the dialog itself appears only once its queue is idle).
bool Shown(HWND window) {
    // IsWindowVisible would also require every parent window to be visible, so it would report
    // false for a chosen panel while the dialog is still hidden.
    return (GetWindowLongPtrA(window, GWL_STYLE) & WS_VISIBLE) != 0;
}
// The click is sent, not posted, so the dialog's handler has finished when this returns. If the
// handler opens a modal dialog, the call lasts until that one closes.
void Click(HWND dialog, int id) {
    SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}
std::string ComboSelection(HWND panel, int id) {
    LRESULT index = SendDlgItemMessageA(panel, id, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR)
        return "<none>";
    char text[512] = {0};
    SendDlgItemMessageA(panel, id, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
    return text;
}
// Selects the tree node with this position as a click would (the dialog gets TVN_SELCHANGED).
void SelectNode(HWND dialog, int position) {
    // Positions count the top-level nodes from 0: options, external tools, comment templates,
    // about.
    HWND tree = GetDlgItem(dialog, IDC_SET_TREE);
    HTREEITEM item = TreeView_GetRoot(tree);
    for (int i = 0; i < position; ++i)
        item = TreeView_GetNextSibling(tree, item);
    TreeView_SelectItem(tree, item);
}
std::string NodeText(HWND tree, HTREEITEM item) {
    char text[128] = {0};
    TVITEMA data = {};
    data.mask = TVIF_TEXT;
    data.hItem = item;
    data.pszText = text;
    data.cchTextMax = sizeof(text);
    // The message is named in its narrow form because the buffer holds chars; the result does not
    // depend on whether the program is built with UNICODE.
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data));
    return text;
}

// Each test works on the global settings record. SetUp gives it known values and TearDown puts the
// copy in saved back, so one test's changes do not reach the next through memory.
class SettingsDialogTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        CCVSSettings& s = GetSettings();
        s.UpdateRootList(":pserver:bob@b:/r", false);
        // Added after bob's root, this one stands first in the list; the cancel test relies on
        // that when it deletes the first root and then looks for alice's.
        s.UpdateRootList(":pserver:alice@a:/r", false);
        s.SetCompressLevel("3");
        s.SetVendorName("Vendor One");
        SetFlags(s, {true, false, true, false, true, true, false, true, false, true, false, true});
        // Gives the test that turns off logout on close a password that can be dropped.
        context.SetPassword("remembered");
    }
    void TearDown() override {
        GetSettings() = saved;
        UiTest::TearDown();
    }
    // Initialised when the fixture object is built, which is before SetUp changes the settings.
    CCVSSettings saved = GetSettings();
    CCVSContext context{nullptr};
};

TEST_F(SettingsDialogTest, OptionsPanelReflectsAndWritesEveryFlag) {
    CDlgSettings dialog(&context);
    // Taken before the dialog opens; it serves both as what the boxes must show and as the base
    // for the flipped values expected after OK.
    const std::vector<bool> before = Flags(GetSettings());
    const std::string firstRoot = GetSettings().GetRoot(0);
    RunInNextModalLoop([&] {
        HWND options = dialog.GetOptionsPanel();
        HWND tree = GetDlgItem(dialog, IDC_SET_TREE);
        std::vector<std::string> nodes;
        for (HTREEITEM item = TreeView_GetRoot(tree); item; item = TreeView_GetNextSibling(tree, item))
            nodes.push_back(NodeText(tree, item));
        EXPECT_EQ((std::vector<std::string>{"Source Control Options", "External Tools", "Comment Templates",
                                            "About Pendra"}),
                  nodes);
        EXPECT_TRUE(Shown(options));
        EXPECT_FALSE(Shown(dialog.GetToolsPanel()));
        EXPECT_EQ(before, Boxes(options));
        EXPECT_EQ(firstRoot, ComboSelection(options, IDC_OPT_ROOTS));
        EXPECT_EQ("3", ComboSelection(options, IDC_OPT_LEVEL));
        EXPECT_EQ("Vendor One", GetWindowTextOf(GetDlgItem(options, IDC_OPT_VENDOR)));
        // The level box is usable only while compression is on, which SetUp has ensured.
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(options, IDC_OPT_LEVEL)));
        ShowWindow(dialog, SW_SHOWNORMAL);
        // Gives the dialog time to paint before its picture is taken.
        PumpMessages(200);
        SaveWindowPng(dialog, "settings-source-control-options");

        // Every box flipped, another level and vendor, then OK.
        for (int id : kFlagIds)
            if (id != IDC_OPT_COMPRESSION)
                Click(options, id);
        // The levels in the list start at 1, so index 6 selects "7".
        SendDlgItemMessageA(options, IDC_OPT_LEVEL, CB_SETCURSEL, 6, 0);
        SetDlgItemTextA(options, IDC_OPT_VENDOR, "Vendor Two");
        Click(dialog, IDOK);
    });
    EXPECT_EQ(IDOK, dialog.DoModal());
    std::vector<bool> expected = before;
    for (size_t i = 1; i < expected.size(); ++i)
        expected[i] = !expected[i];
    EXPECT_EQ(expected, Flags(GetSettings()));
    EXPECT_EQ("7", GetSettings().GetCompressLevel());
    EXPECT_EQ("Vendor Two", GetSettings().GetVendorName());
    // LOGOUTONCLOSE went off: no remembered password stays with the context.
    ASSERT_FALSE(GetSettings().GetLogoutOnClose());
    EXPECT_STREQ("", context.GetEnvironment().Lookup("CVS_GETPASS"));
    // OK saved: a record loaded from the registry sees the new values.
    CCVSSettings stored;
    EXPECT_EQ(expected, Flags(stored));
}

TEST_F(SettingsDialogTest, CompressionAppliesAtOnceAndCancelKeepsIt) {
    CDlgSettings dialog(&context);
    RunInNextModalLoop([&] {
        HWND options = dialog.GetOptionsPanel();
        // Typed before the compression click on purpose: that click applies the panel, and the
        // vendor text goes into the settings with it.
        SetDlgItemTextA(options, IDC_OPT_VENDOR, "Typed Vendor");
        Click(options, IDC_OPT_COMPRESSION); // off: the level box goes grey
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(options, IDC_OPT_LEVEL)));
        Click(options, IDC_OPT_DELETEROOT); // the first root goes
        // SetUp's two roots less the deleted one.
        EXPECT_EQ(1, SendDlgItemMessageA(options, IDC_OPT_ROOTS, CB_GETCOUNT, 0, 0));
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
    EXPECT_FALSE(GetSettings().GetUseCompression());
    EXPECT_EQ("Typed Vendor", GetSettings().GetVendorName()); // applied with the compression click
    // Looks at all remaining roots, since the deleted one must not turn up at another position
    // either.
    for (int i = 0; i < GetSettings().GetRootCount(); ++i)
        EXPECT_NE(":pserver:alice@a:/r", GetSettings().GetRoot(i));
    // Cancel saved nothing.
    CCVSSettings stored;
    EXPECT_NE("Typed Vendor", stored.GetVendorName());
}

TEST_F(SettingsDialogTest, SwitchingPanelsDropsUnappliedEdits) {
    CDlgSettings dialog(&context);
    RunInNextModalLoop([&] {
        HWND options = dialog.GetOptionsPanel();
        SetDlgItemTextA(options, IDC_OPT_VENDOR, "Not Applied");
        // A text and a box are both changed, so the return to this panel has to reload both kinds
        // of control. The box was off in SetUp, is on after this click and must be off again.
        Click(options, IDC_OPT_WARNONEDIT);
        SelectNode(dialog, 1);
        EXPECT_FALSE(Shown(options));
        EXPECT_TRUE(Shown(dialog.GetToolsPanel()));
        SelectNode(dialog, 0);
        EXPECT_EQ("Vendor One", GetWindowTextOf(GetDlgItem(options, IDC_OPT_VENDOR)));
        EXPECT_EQ(Flags(GetSettings()), Boxes(options));
        // No help file beside this program: Help does nothing and the dialog stays as it was.
        Click(dialog, IDHELP);
        EXPECT_TRUE(IsWindow(dialog.m_hWnd));
        EXPECT_TRUE(Shown(options));
        Click(dialog, IDCANCEL);
    });
    dialog.DoModal();
    EXPECT_EQ("Vendor One", GetSettings().GetVendorName());
}

TEST_F(SettingsDialogTest, ExternalToolsCommentsAndAboutPanels) {
    // With the three paths empty, the panel has to offer its own default programs, which the
    // checks below read from its edit boxes.
    GetSettings().SetDiffExe("");
    GetSettings().SetConflictExe("");
    GetSettings().SetEditor("");
    CDlgSettings dialog(&context);
    RunInNextModalLoop([&] {
        HWND tools = dialog.GetToolsPanel();
        SelectNode(dialog, 1);
        EXPECT_EQ("VazErerezidIdezaz.Exe", GetWindowTextOf(GetDlgItem(tools, IDC_TOOL_DIFF)));
        EXPECT_EQ("VazErerezidIdezaz.Exe", GetWindowTextOf(GetDlgItem(tools, IDC_TOOL_CONFLICT)));
        EXPECT_EQ("c:\\windows\\notepad.exe", GetWindowTextOf(GetDlgItem(tools, IDC_TOOL_EDITOR)));
        PumpMessages(200);
        SaveWindowPng(dialog, "settings-external-tools");
        // Unlike the edits on the options panel, this one survives the switches to the next two
        // panels and is stored by OK.
        SetDlgItemTextA(tools, IDC_TOOL_DIFF, "merge.exe %2 -o %1");

        SelectNode(dialog, 2);
        HWND comments = dialog.GetCommentsPanel();
        EXPECT_TRUE(Shown(comments));
        EXPECT_FALSE(Shown(tools));
        EXPECT_GE(SendDlgItemMessageA(comments, IDC_COMMENT_TEMPLATES, CB_GETCOUNT, 0, 0), 1);
        PumpMessages(200);
        SaveWindowPng(dialog, "settings-comment-templates");

        SelectNode(dialog, 3);
        HWND about = dialog.GetAboutPanel();
        EXPECT_TRUE(Shown(about));
        // Position 0 means that the line begins with this text; more may follow it. If the text is
        // not found, the result is npos and the check fails.
        EXPECT_EQ(0u,
                  GetWindowTextOf(GetDlgItem(about, IDC_PROD_LINE)).find("Pendra CVS SCC version 1.0.0.0"));
        PumpMessages(200);
        SaveWindowPng(dialog, "settings-about");
        Click(dialog, IDOK);
    });
    EXPECT_EQ(IDOK, dialog.DoModal());
    EXPECT_EQ("merge.exe %2 -o %1", GetSettings().GetDiffExe());
    // The setting was empty before. OK writes back what the panel shows, so the default editor
    // becomes the stored value.
    EXPECT_EQ("c:\\windows\\notepad.exe", GetSettings().GetEditor());
}

TEST_F(SettingsDialogTest, BrowsingStoresTheChosenProgramAtOnce) {
    const std::string chosen = "C:\\tools\\cvs-picked.exe";
    CDlgSettings dialog(&context);
    RunInNextModalLoop([&] {
        HWND options = dialog.GetOptionsPanel();
        // The system's file dialog, answered with a typed name; then cancelled once.
        {
            // The watcher has to exist before the click, because the click does not return until
            // the file dialog has been answered.
            DialogWatcher open("Open", [&](HWND window) {
                // The system's dialog builds its name box after it shows its caption, seconds
                // later on a loaded machine; typing before that left it open for ever.
                HWND name = nullptr;
                // Tries every 50 ms for up to 20 seconds. The unsigned difference of tick counts
                // stays right even if the counter wraps in between.
                for (DWORD start = GetTickCount(); !name && GetTickCount() - start < 20000; Sleep(50)) {
                    name = GetDlgItem(window, 1148); // the file name box of the explorer-style dialog
                    if (!name)
                        name = GetDlgItem(window, 1152);
                }
                // The text is sent, so it is in the box before the next line. OK is then posted,
                // so the callback does not wait for the dialog to close.
                SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(chosen.c_str()));
                PostMessageA(window, WM_COMMAND, IDOK, 0);
            });
            Click(options, IDC_OPT_BROWSECVS);
            EXPECT_EQ(1, open.Seen());
        }
        EXPECT_EQ(chosen, GetWindowTextOf(GetDlgItem(options, IDC_OPT_CVSEXE)));
        {
            // The second round cancels, to show that a cancelled choice leaves the path from the
            // first round in place.
            DialogWatcher open("Open", [](HWND window) { PostMessageA(window, WM_COMMAND, IDCANCEL, 0); });
            Click(options, IDC_OPT_BROWSECVS);
            EXPECT_EQ(1, open.Seen());
        }
        EXPECT_EQ(chosen, GetWindowTextOf(GetDlgItem(options, IDC_OPT_CVSEXE))); // unchanged
        Click(dialog, IDCANCEL);
    });
    dialog.DoModal();
    // Stored at once, though the dialog was cancelled.
    CCVSSettings stored;
    // One check reads a newly loaded record, the other the record in memory; the chosen path has
    // to be in both.
    EXPECT_EQ(chosen, stored.GetCvsExePath());
    EXPECT_EQ(chosen, GetSettings().GetCvsExePath());
}

} // namespace
