// The window layer itself: data exchange both ways, the message map, property sheets.
#include "UiTestUtil.h"
#include "layer_test_resource.h"

#include "windowkit/Controls.h"
#include "windowkit/Dialog.h"
#include "windowkit/PropertySheet.h"

namespace {

// Binds one control of each kind to a member, so a test can set members, call Create and read the
// controls, or change the controls and call UpdateData(true). The list box is bound twice, by
// string and by index.
class ExchangeDialog : public CDialog {
public:
    ExchangeDialog() : CDialog(IDD_TEST_EXCHANGE) {}

    std::string text;
    int number = 0;
    bool checked = false;
    std::string dropList;
    std::string dropDown;
    std::string listText;
    int listIndex = -1;
    int clicks = 0;
    int defaultedAppMessages = 0;
    CComboBox dropListCtrl;
    CComboBox dropDownCtrl;
    CListBox listCtrl;

    // clang-format off
    BEGIN_MSG_MAP(ExchangeDialog)
        COMMAND_ID_HANDLER(IDC_TEST_BUTTON, OnCount)
        MESSAGE_HANDLER(WM_APP, OnApp)
    END_MSG_MAP()
    // clang-format on

protected:
    // The same list serves loading and saving; the direction comes with dx. The control bindings
    // stand first because the code that fills and reads the lists goes through those wrappers.
    // They were already made in OnInitDialog, so DDX_Control has to accept a wrapper that is bound
    // a second time.
    void DoDataExchange(CDataExchange& dx) override {
        DDX_Control(dx, IDC_TEST_DROPLIST, dropListCtrl);
        DDX_Control(dx, IDC_TEST_DROPDOWN, dropDownCtrl);
        DDX_Control(dx, IDC_TEST_LIST, listCtrl);
        DDX_Text(dx, IDC_TEST_TEXT, text);
        DDX_Text(dx, IDC_TEST_NUMBER, number);
        DDX_Check(dx, IDC_TEST_CHECK, checked);
        DDX_CBString(dx, IDC_TEST_DROPLIST, dropList);
        DDX_CBString(dx, IDC_TEST_DROPDOWN, dropDown);
        DDX_LBString(dx, IDC_TEST_LIST, listText);
        // On saving, both list bindings read the same selection: with the first row selected,
        // listText becomes "MAIN" and listIndex becomes 0.
        DDX_LBIndex(dx, IDC_TEST_LIST, listIndex);
    }
    BOOL OnInitDialog() override {
        // Lists are filled before the members are loaded into them.
        CDataExchange bind(m_hWnd, false);
        // AddString needs a live control behind each wrapper, and the exchange list has not run
        // yet at this point, so the three are bound here by hand.
        DDX_Control(bind, IDC_TEST_DROPLIST, dropListCtrl);
        DDX_Control(bind, IDC_TEST_DROPDOWN, dropDownCtrl);
        DDX_Control(bind, IDC_TEST_LIST, listCtrl);
        // "MAIN" and "main" differ only in case, which tells an exact lookup from a case-blind
        // one. The tests count on insertion order, with "MAIN" at 0, "main" at 1 and "release-1"
        // at 2; a sorting style in the template could change that.
        for (const char* item : {"MAIN", "main", "release-1"}) {
            dropListCtrl.AddString(item);
            dropDownCtrl.AddString(item);
            listCtrl.AddString(item);
        }
        return CDialog::OnInitDialog();
    }

private:
    void OnCount() { ++clicks; }
    // Covers both ways out of a message handler. With a nonzero wParam, handled stays as the map
    // passed it and 4711 becomes the sender's result. With zero, clearing handled sends the
    // message on to default processing, and the counter proves that the handler was still entered.
    LRESULT OnApp(WPARAM wParam, LPARAM, bool& handled) {
        if (wParam == 0) {
            ++defaultedAppMessages;
            handled = false; // the system's default answer
            return 0;
        }
        return 4711;
    }
};

class WindowLayerTest : public UiTest {};

// Without the fixture: the guards of this test are the only ones.
TEST(ModuleStateGuard, ActivatesTheLibraryManifestForItsLifeAndNests)
{
    // No SetUp runs for a plain TEST, so the module has to be set here before the first guard is
    // built.
    SetResourceModule(TestModule());
    // GetCurrentActCtx adds a reference to the context it returns. It is given back at once, so
    // the handle serves only for comparison; it is null when no context is active.
    auto current = [] {
        HANDLE context = nullptr;
        GetCurrentActCtx(&context);
        if (context)
            ReleaseActCtx(context);
        return context;
    };
    HANDLE outside = current();
    {
        CModuleStateGuard guard;
        HANDLE inside = current();
        EXPECT_NE(nullptr, inside);
        EXPECT_NE(outside, inside);
        {
            // An inner guard must leave the same context active, and its end must not take the
            // outer guard's context away. The check after this block covers the second half.
            CModuleStateGuard nested;
            EXPECT_EQ(inside, current());
        }
        EXPECT_EQ(inside, current());
    }
    EXPECT_EQ(outside, current());
}

TEST_F(WindowLayerTest, StringsComeWholeFromTheLibraryModule) {
    EXPECT_EQ("Start %s", LoadResString(IDS_TEST_SHORT));
    std::string expected;
    // 150 rounds of ten digits give a string of 1500 characters.
    for (int i = 0; i < 150; ++i)
        expected += "0123456789";
    EXPECT_EQ(expected, LoadResString(IDS_TEST_LONG)) << "longer than any fixed buffer guess";
    EXPECT_EQ("", LoadResString(IDS_TEST_MISSING));
}

class CommonControlsDialog : public CDialog {
public:
    CommonControlsDialog() : CDialog(IDD_TEST_COMMON) {}
    CTreeViewCtrl tree;
    CListViewCtrl list;
    SYSTEMTIME date = {};

protected:
    void DoDataExchange(CDataExchange& dx) override {
        DDX_Control(dx, IDC_TEST_TREE, tree);
        DDX_Control(dx, IDC_TEST_LISTVIEW, list);
        DDX_DateTime(dx, IDC_TEST_DATE, date);
    }
};

TEST_F(WindowLayerTest, TreeListAndDateHelpersSpeakTheNarrowMessages) {
    CommonControlsDialog dialog;
    // 2004 is a leap year, so 29 February is a valid date. If day and month were swapped, the
    // month would be 29, which no control can show.
    dialog.date.wYear = 2004;
    dialog.date.wMonth = 2;
    dialog.date.wDay = 29;
    ASSERT_TRUE(dialog.Create());
    ASSERT_NE(nullptr, dialog.tree.m_hWnd) << "common controls registered before the template is built";

    // The last argument is the item's data. The values 1, 2 and 3 let GetItemData below prove that
    // the number went to the right item.
    HTREEITEM root = dialog.tree.InsertItem("CVSROOT", TVI_ROOT, TVI_LAST, 1);
    // The hex escape stops before the p, which is no hex digit, so the text holds the single byte
    // E4 followed by "pfel". Reading it back unchanged shows that the narrow messages carry bytes
    // above 127.
    HTREEITEM module = dialog.tree.InsertItem("modules/\xe4pfel", root, TVI_LAST, 2);
    HTREEITEM second = dialog.tree.InsertItem("src", root, TVI_LAST, 3);
    dialog.tree.Expand(root);
    EXPECT_TRUE(dialog.tree.SelectItem(second));
    EXPECT_EQ(root, dialog.tree.GetRootItem());
    EXPECT_EQ(module, dialog.tree.GetChildItem(root));
    EXPECT_EQ(second, dialog.tree.GetNextSiblingItem(module));
    EXPECT_EQ(root, dialog.tree.GetParentItem(second));
    EXPECT_EQ(second, dialog.tree.GetSelectedItem());
    EXPECT_EQ("modules/\xe4pfel", dialog.tree.GetItemText(module));
    EXPECT_EQ(3, dialog.tree.GetItemData(second));
    EXPECT_EQ(3, dialog.tree.GetCount());

    EXPECT_EQ(0, dialog.list.InsertColumn(0, "Revision", 60));
    EXPECT_EQ(1, dialog.list.InsertColumn(1, "Author", 60));
    // The arguments are row, text of column 0 and item data; the result is the row. Column 1
    // starts empty and is filled by SetItemText.
    int row = dialog.list.InsertItem(0, "1.2", 12);
    ASSERT_EQ(0, row);
    EXPECT_TRUE(dialog.list.SetItemText(row, 1, "anna"));
    dialog.list.InsertItem(1, "1.1", 11);
    dialog.list.SelectItem(1);
    EXPECT_EQ(2, dialog.list.GetItemCount());
    EXPECT_EQ("anna", dialog.list.GetItemText(0, 1));
    EXPECT_EQ("1.1", dialog.list.GetItemText(1, 0));
    EXPECT_EQ(11, dialog.list.GetItemData(1));
    EXPECT_EQ(1, dialog.list.GetSelectedIndex());

    SYSTEMTIME shown = {};
    ASSERT_EQ(GDT_VALID, SendMessageA(dialog.GetDlgItem(IDC_TEST_DATE), DTM_GETSYSTEMTIME, 0,
                                      reinterpret_cast<LPARAM>(&shown)));
    EXPECT_EQ(2004, shown.wYear);
    EXPECT_EQ(29, shown.wDay);
    // Starting from the control's own answer keeps the time fields valid while only the date
    // changes.
    SYSTEMTIME picked = shown;
    picked.wYear = 2010;
    picked.wMonth = 7;
    picked.wDay = 1;
    SendMessageA(dialog.GetDlgItem(IDC_TEST_DATE), DTM_SETSYSTEMTIME, GDT_VALID,
                 reinterpret_cast<LPARAM>(&picked));
    ASSERT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(2010, dialog.date.wYear);
    EXPECT_EQ(7, dialog.date.wMonth);
    EXPECT_EQ(1, dialog.date.wDay);
}

// Create loads the members into the controls; the second half edits the controls and saves them
// back with UpdateData(true).
TEST_F(WindowLayerTest, DataExchangeLoadsControlsAndSavesMembersWithOneList) {
    ExchangeDialog dialog;
    dialog.text = "module/path";
    dialog.number = 42;
    dialog.checked = true;
    dialog.dropList = "main"; // exact match, not the case-blind "MAIN"
    // This text is not among the list's items, so the combo box has to take it as free text in its
    // edit part instead of looking for a match.
    dialog.dropDown = "typed tag";
    dialog.listText = "release-1";
    ASSERT_TRUE(dialog.Create());

    EXPECT_EQ("module/path", dialog.GetDlgItemText(IDC_TEST_TEXT));
    EXPECT_EQ("42", dialog.GetDlgItemText(IDC_TEST_NUMBER));
    EXPECT_EQ(BST_CHECKED, dialog.SendDlgItemMessage(IDC_TEST_CHECK, BM_GETCHECK));
    EXPECT_EQ(1, dialog.dropListCtrl.GetCurSel());
    EXPECT_EQ("typed tag", dialog.GetDlgItemText(IDC_TEST_DROPDOWN));
    // The index binding comes after the string binding and wins: -1 clears the selection.
    EXPECT_EQ(-1, dialog.listCtrl.GetCurSel());

    dialog.SetDlgItemText(IDC_TEST_TEXT, "other/module");
    // Blanks around the number are accepted and the sign is kept. A blank between digits is not,
    // as "4 2" shows in the next test.
    dialog.SetDlgItemText(IDC_TEST_NUMBER, " -7 ");
    dialog.SendDlgItemMessage(IDC_TEST_CHECK, BM_SETCHECK, BST_UNCHECKED);
    dialog.dropListCtrl.SetCurSel(2);
    dialog.SetDlgItemText(IDC_TEST_DROPDOWN, "HEAD");
    dialog.listCtrl.SetCurSel(0);
    ASSERT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ("other/module", dialog.text);
    EXPECT_EQ(-7, dialog.number);
    EXPECT_FALSE(dialog.checked);
    EXPECT_EQ("release-1", dialog.dropList);
    EXPECT_EQ("HEAD", dialog.dropDown);
    EXPECT_EQ("MAIN", dialog.listText);
    EXPECT_EQ(0, dialog.listIndex);
}

TEST_F(WindowLayerTest, ANumberThatIsNoNumberFailsTheSaveAndKeepsTheMember) {
    // The cases are no text, a number with a tail, no digits at all, a value above the int maximum
    // of 2147483647, and a blank inside the number.
    const char* rejected[] = {"", "12abc", "abc", "99999999999", "4 2"};
    for (const char* text : rejected) {
        // A new dialog for each text means that the 5 and the focus checked below cannot be left
        // over from the round before.
        ExchangeDialog dialog;
        dialog.number = 5;
        ASSERT_TRUE(dialog.Create());
        dialog.SetDlgItemText(IDC_TEST_NUMBER, text);
        EXPECT_FALSE(dialog.UpdateData(true)) << "'" << text << "'";
        EXPECT_EQ(5, dialog.number) << "'" << text << "'";
        EXPECT_EQ(dialog.GetDlgItem(IDC_TEST_NUMBER), GetFocus()) << "'" << text << "'";
    }
}

TEST_F(WindowLayerTest, MessageMapRoutesCommandsAndMessagesAndFallsBackToDefault) {
    ExchangeDialog dialog;
    ASSERT_TRUE(dialog.Create());
    // BM_CLICK is sent, so the button's WM_COMMAND has gone through the message map before the
    // call returns and clicks can be read without pumping messages.
    SendMessageA(dialog.GetDlgItem(IDC_TEST_BUTTON), BM_CLICK, 0, 0);
    SendMessageA(dialog.GetDlgItem(IDC_TEST_BUTTON), BM_CLICK, 0, 0);
    EXPECT_EQ(2, dialog.clicks);
    EXPECT_EQ(4711, SendMessageA(dialog.m_hWnd, WM_APP, 1, 0)) << "a handler's result reaches the sender";
    EXPECT_EQ(0, SendMessageA(dialog.m_hWnd, WM_APP, 0, 0));
    EXPECT_EQ(1, dialog.defaultedAppMessages);
}

TEST_F(WindowLayerTest, ModalOkEndsOnlyWhenTheMembersAreAccepted) {
    ExchangeDialog dialog;
    bool stayedOpen = false;
    // DoModal blocks, so the action is queued before it and runs from a timer inside its loop. The
    // captured locals stay valid because DoModal returns before they go out of scope.
    RunInNextModalLoop([&] {
        ShowWindow(dialog.m_hWnd, SW_SHOW); // the loop may not have shown it yet
        dialog.SetDlgItemText(IDC_TEST_NUMBER, "not a number");
        SendMessageA(dialog.GetDlgItem(IDOK), BM_CLICK, 0, 0);
        stayedOpen = dialog.IsWindowVisible();
        dialog.SetDlgItemText(IDC_TEST_NUMBER, "12");
        dialog.SetDlgItemText(IDC_TEST_TEXT, "saved");
        // This click has to succeed: it is what ends the modal loop, and without it DoModal would
        // not return.
        SendMessageA(dialog.GetDlgItem(IDOK), BM_CLICK, 0, 0);
    });
    EXPECT_EQ(IDOK, dialog.DoModal());
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(12, dialog.number);
    EXPECT_EQ("saved", dialog.text);
}

class FirstPage : public CPropertyPage {
public:
    FirstPage() : CPropertyPage(IDD_TEST_PAGE_FIRST) {}
    std::string text = "initial";
    bool allowLeave = true;
    int applies = 0;
    int resets = 0;

    // The base call must come first, since it saves the page and so brings the check box's present
    // state into allowLeave. Tested the other way round, allowLeave would still hold the state
    // from the last save.
    bool OnKillActive() override { return CPropertyPage::OnKillActive() && allowLeave; }
    bool OnApply() override {
        ++applies;
        return true;
    }
    void OnReset() override { ++resets; }

protected:
    void DoDataExchange(CDataExchange& dx) override {
        DDX_Text(dx, IDC_TEST_PAGE_TEXT, text);
        DDX_Check(dx, IDC_TEST_ALLOW_LEAVE, allowLeave);
    }
};

class SecondPage : public CPropertyPage {
public:
    SecondPage() : CPropertyPage(IDD_TEST_PAGE_SECOND, "Second tab") {}
    bool accept = true;
    int applies = 0;
    // The property sheet asks the active page for permission to leave before it applies, so accept
    // already holds the state of the check box when it is returned here.
    bool OnApply() override {
        ++applies;
        return accept;
    }

protected:
    void DoDataExchange(CDataExchange& dx) override { DDX_Check(dx, IDC_TEST_ACCEPT_APPLY, accept); }
};

HWND CurrentPage(HWND sheet) {
    return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}

TEST_F(WindowLayerTest, PagesAnswerKillActiveAndApplyWithABool) {
    FirstPage first;
    SecondPage second;
    CPropertySheet sheet("Sheet");
    sheet.AddPage(&first);
    sheet.AddPage(&second);

    // Filled inside the modal loop and compared after it, when the sheet's windows are gone; the
    // handles are then only values to tell the pages apart.
    HWND stuckOn = nullptr, movedTo = nullptr, afterRefusedOk = nullptr;
    std::string tabText;
    RunInNextModalLoop([&] {
        HWND hSheet = sheet.m_hWnd;
        first.SetDlgItemText(IDC_TEST_PAGE_TEXT, "edited");
        first.SendDlgItemMessage(IDC_TEST_ALLOW_LEAVE, BM_SETCHECK, BST_UNCHECKED);
        // Index 1 is the second page. The switch first asks the current page through OnKillActive,
        // which refuses because the box was just unticked.
        SendMessageA(hSheet, PSM_SETCURSEL, 1, 0);
        stuckOn = CurrentPage(hSheet);

        first.SendDlgItemMessage(IDC_TEST_ALLOW_LEAVE, BM_SETCHECK, BST_CHECKED);
        SendMessageA(hSheet, PSM_SETCURSEL, 1, 0);
        movedTo = CurrentPage(hSheet);
        HWND tabs = reinterpret_cast<HWND>(SendMessageA(hSheet, PSM_GETTABCONTROL, 0, 0));
        char buffer[64] = {};
        TCITEMA item = {};
        item.mask = TCIF_TEXT;
        item.pszText = buffer;
        item.cchTextMax = sizeof buffer;
        SendMessageA(tabs, TCM_GETITEMA, 1, reinterpret_cast<LPARAM>(&item));
        tabText = buffer;

        second.SendDlgItemMessage(IDC_TEST_ACCEPT_APPLY, BM_SETCHECK, BST_UNCHECKED);
        SendMessageA(hSheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
        // Lets anything the button press has queued run, so that a sheet that is going to close
        // has closed before it is looked at.
        PumpMessages();
        // A destroyed sheet cannot be asked for its page; null then fails the comparison with
        // movedTo.
        afterRefusedOk = IsWindow(hSheet) ? CurrentPage(hSheet) : nullptr;

        second.SendDlgItemMessage(IDC_TEST_ACCEPT_APPLY, BM_SETCHECK, BST_CHECKED);
        SendMessageA(hSheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    });
    EXPECT_EQ(IDOK, sheet.DoModal());
    EXPECT_EQ(first.m_hWnd, nullptr) << "pages are gone with the sheet";
    EXPECT_NE(nullptr, stuckOn);
    EXPECT_NE(nullptr, movedTo);
    EXPECT_NE(stuckOn, movedTo) << "a page refusing to be left keeps the sheet on it";
    EXPECT_EQ(movedTo, afterRefusedOk) << "a refused apply keeps the sheet open on that page";
    EXPECT_EQ("Second tab", tabText);
    EXPECT_EQ("edited", first.text);
    EXPECT_TRUE(second.accept);
    // One refused and one accepted OK give at least two calls. The first page may be asked in both
    // rounds, so its count has only a lower bound of one.
    EXPECT_GE(second.applies, 2);
    EXPECT_GE(first.applies, 1);
}

TEST_F(WindowLayerTest, ACancelledSheetResetsItsPagesAndSaysSo) {
    FirstPage first;
    CPropertySheet sheet("Sheet");
    sheet.AddPage(&first);
    RunInNextModalLoop([&] {
        first.SetDlgItemText(IDC_TEST_PAGE_TEXT, "discarded");
        // Cancel ends the sheet without saving the page, so "discarded" stays in the edit control
        // and text keeps "initial".
        SendMessageA(sheet.m_hWnd, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    });
    EXPECT_EQ(IDCANCEL, sheet.DoModal());
    EXPECT_EQ(1, first.resets);
    EXPECT_EQ(0, first.applies);
    EXPECT_EQ("initial", first.text);
}

} // namespace
