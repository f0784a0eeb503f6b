// The check-in comment dialog and the comment templates panel, driven with window messages
// as a user would drive them. The panel lives in a host window of the test (the settings
// dialog that hosts it in the product comes later).
#include "Screenshot.h"
#include "UiTestUtil.h"

#include "settings/CVSSettings.h"
#include "ui/DlgComment.h"

#include <string>
#include <vector>

namespace {

std::string ComboText(HWND box, int index) {
    char buffer[512] = {0};
    SendMessageA(box, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

std::vector<std::string> ComboItems(HWND box) {
    std::vector<std::string> items;
    int count = static_cast<int>(SendMessageA(box, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
        items.push_back(ComboText(box, i));
    return items;
}

// As the user's choice in the list: the selection, then the notification.
void Choose(HWND dialog, int comboId, int index) {
    HWND box = GetDlgItem(dialog, comboId);
    SendMessageA(box, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(comboId, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box));
}

void Click(HWND dialog, int id) {
    SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

std::vector<std::string> Templates() {
    std::vector<std::string> list;
    for (int i = 0; i < GetSettings().GetTemplateCount(); ++i)
        list.push_back(GetSettings().GetTemplate(i));
    return list;
}

class CommentDialogTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        CCVSSettings& settings = GetSettings();
        while (settings.GetTemplateCount() > 0)
            settings.UpdateTemplateList(settings.GetTemplate(0), true);
        // Added last = first in the list: "Zeta fix" comes before "Alpha feature", so a
        // sorted box would show them the other way round.
        settings.UpdateTemplateList("Alpha feature\nFeature: \r\nTicket: ", false);
        settings.UpdateTemplateList("Zeta fix\nFixed: \r\nCause: \r\nTest: ", false);
        settings.UpdateTemplateList("No body", false);
        settings.SetMruTemplate("");
    }
    void TearDown() override {
        GetSettings() = saved;
        GetSettings().Save();
        UiTest::TearDown();
    }
    CCVSSettings saved = GetSettings();
};

TEST_F(CommentDialogTest, ChoosingATemplateReplacesTheCommentAndOkRemembersIt) {
    CDlgComment dialog(nullptr, nullptr);
    std::vector<std::string> items;
    std::string afterChoice, caption;
    LRESULT lines = 0;
    RunInNextModalLoop([&] {
        HWND box = dialog.GetDlgItem(IDC_COMMENT_TEMPLATES);
        items = ComboItems(box);
        caption = dialog.GetWindowText();
        TypeText(dialog.GetDlgItem(IDC_COMMENT_TEXT), "typed first");
        Choose(dialog, IDC_COMMENT_TEMPLATES, 1);
        afterChoice = dialog.GetDlgItemText(IDC_COMMENT_TEXT);
        lines = dialog.SendDlgItemMessage(IDC_COMMENT_TEXT, EM_GETLINECOUNT);
        // The first tick of the modal loop may come before the dialog is first shown.
        ShowWindow(dialog.m_hWnd, SW_SHOW);
        UpdateWindow(dialog.m_hWnd);
        PumpMessages(200);
        SaveWindowPng(dialog.m_hWnd, "status-comment-dialog");
        Click(dialog, IDOK);
    });
    EXPECT_EQ(IDOK, dialog.DoModal());
    EXPECT_EQ("Checkin Comments", caption);
    EXPECT_EQ((std::vector<std::string>{"No body", "Zeta fix", "Alpha feature"}), items);
    // The body of the second template in list order, replacing what was typed, shown on
    // its three lines.
    EXPECT_EQ("Fixed: \r\nCause: \r\nTest: ", afterChoice);
    EXPECT_EQ(3, lines);
    // What reaches cvs: the same lines, joined by "\n".
    EXPECT_EQ("Fixed: \nCause: \nTest: ", dialog.m_comment);
    EXPECT_FALSE(dialog.m_doNotDisplay);
    EXPECT_EQ("Zeta fix", GetSettings().GetMruTemplate());
}

TEST_F(CommentDialogTest, TheRecentTemplateIsPreselectedOnlyForAnEmptyComment) {
    GetSettings().SetMruTemplate("alpha"); // a prefix, in another letter case
    struct Case {
        std::string given;
        std::string shown;
        int selected;
    } cases[] = {{"", "Feature: \r\nTicket: ", 2},
                 {"handed in\nby the IDE", "handed in\r\nby the IDE", -1}};
    for (const Case& c : cases) {
        CDlgComment dialog(nullptr, nullptr);
        dialog.m_comment = c.given;
        std::string shown;
        int selected = -2;
        RunInNextModalLoop([&] {
            shown = dialog.GetDlgItemText(IDC_COMMENT_TEXT);
            selected = static_cast<int>(dialog.SendDlgItemMessage(IDC_COMMENT_TEMPLATES, CB_GETCURSEL));
            Click(dialog, IDCANCEL);
        });
        EXPECT_EQ(IDCANCEL, dialog.DoModal()) << c.given;
        EXPECT_EQ(c.shown, shown) << c.given;
        EXPECT_EQ(c.selected, selected) << c.given;
    }
}

TEST_F(CommentDialogTest, OkWithoutAChoiceKeepsTheRecentTemplateAndTheUsersLines) {
    GetSettings().SetMruTemplate("Gone template");
    CDlgComment dialog(nullptr, nullptr);
    RunInNextModalLoop([&] {
        HWND edit = dialog.GetDlgItem(IDC_COMMENT_TEXT);
        SetFocus(edit);
        TypeText(edit, "first line");
        SendMessageA(edit, WM_CHAR, '\r', 1); // Return in the multi-line edit: a new line
        TypeText(edit, "second line");
        Click(dialog, IDC_COMMENT_DONOTDISPLAY);
        Click(dialog, IDOK);
    });
    EXPECT_EQ(IDOK, dialog.DoModal());
    EXPECT_EQ("first line\nsecond line", dialog.m_comment);
    EXPECT_TRUE(dialog.m_doNotDisplay);
    EXPECT_EQ("Gone template", GetSettings().GetMruTemplate());
}

class CommentPanelTest : public CommentDialogTest {
protected:
    void SetUp() override {
        CommentDialogTest::SetUp();
        SeedTemplates();
        host = CreateWindowExA(0, "#32770", "Settings host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 620, 520,
                               nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(panel.Create(host));
        ShowWindow(panel.m_hWnd, SW_SHOW);
    }
    void TearDown() override {
        DestroyWindow(panel.m_hWnd);
        DestroyWindow(host);
        CommentDialogTest::TearDown();
    }
    // Templates a case adds to the common ones before the panel is made.
    virtual void SeedTemplates() {}
    bool Enabled(int id) { return IsWindowEnabled(panel.GetDlgItem(id)) != FALSE; }
    std::vector<std::string> Items() { return ComboItems(panel.GetDlgItem(IDC_COMMENT_TEMPLATES)); }

    HWND host = nullptr;
    CPanelCommentOpts panel;
};

TEST_F(CommentPanelTest, ChoosingSavingAndRemovingTemplates) {
    EXPECT_EQ((std::vector<std::string>{"<New...>", "No body", "Zeta fix", "Alpha feature"}), Items());
    for (int id : {IDC_COMMENT_TEXT, IDC_COMMENT_BODY, IDC_COMMENT_SAVE, IDC_COMMENT_REMOVE})
        EXPECT_FALSE(Enabled(id)) << id;

    // Load "Zeta fix", save it under a new title: the old one goes, the new one leads.
    Choose(panel, IDC_COMMENT_TEMPLATES, 2);
    EXPECT_EQ("Zeta fix", panel.GetDlgItemText(IDC_COMMENT_TEXT));
    EXPECT_EQ("Fixed: \r\nCause: \r\nTest: ", panel.GetDlgItemText(IDC_COMMENT_BODY));
    for (int id : {IDC_COMMENT_TEXT, IDC_COMMENT_BODY, IDC_COMMENT_SAVE, IDC_COMMENT_REMOVE})
        EXPECT_TRUE(Enabled(id)) << id;
    panel.SetDlgItemText(IDC_COMMENT_TEXT, "Bug fix");
    Click(panel, IDC_COMMENT_SAVE);
    EXPECT_EQ((std::vector<std::string>{"Bug fix\nFixed: \r\nCause: \r\nTest: ", "No body",
                                        "Alpha feature\nFeature: \r\nTicket: "}),
              Templates());
    EXPECT_EQ((std::vector<std::string>{"<New...>", "Bug fix", "No body", "Alpha feature"}), Items());
    EXPECT_EQ(1, panel.SendDlgItemMessage(IDC_COMMENT_TEMPLATES, CB_GETCURSEL));
    PumpMessages();
    SaveWindowPng(host, "status-comment-templates-panel");

    // An empty title is refused with a message; the list stays as it was.
    std::string message;
    RunInNextModalLoop([&] {
        for (HWND box = GetTopWindow(nullptr); box; box = GetNextWindow(box, GW_HWNDNEXT)) {
            char className[32] = {0};
            GetClassNameA(box, className, sizeof className);
            if (std::string(className) == "#32770" && box != host && GetWindow(box, GW_OWNER) == host) {
                HWND text = GetDlgItem(box, 0xFFFF);
                message = GetWindowTextOf(text);
                SendMessageA(box, WM_COMMAND, IDOK, 0);
                break;
            }
        }
    });
    panel.SetDlgItemText(IDC_COMMENT_TEXT, "");
    Click(panel, IDC_COMMENT_SAVE);
    EXPECT_EQ("Missing/Invalid Template Title", message);
    EXPECT_EQ(3u, Templates().size());

    // "<New...>" with a title that exists: what is saved replaces that template.
    Choose(panel, IDC_COMMENT_TEMPLATES, 0);
    EXPECT_EQ("", panel.GetDlgItemText(IDC_COMMENT_TEXT));
    panel.SetDlgItemText(IDC_COMMENT_TEXT, "Alpha feature");
    panel.SetDlgItemText(IDC_COMMENT_BODY, "Story: \r\n");
    Click(panel, IDC_COMMENT_SAVE);
    EXPECT_EQ((std::vector<std::string>{"Alpha feature\nStory: \r\n", "Bug fix\nFixed: \r\nCause: \r\nTest: ",
                                        "No body"}),
              Templates());

    // Remove takes the loaded title, not what was typed since.
    Choose(panel, IDC_COMMENT_TEMPLATES, 3);
    EXPECT_EQ("No body", panel.GetDlgItemText(IDC_COMMENT_TEXT));
    EXPECT_EQ("", panel.GetDlgItemText(IDC_COMMENT_BODY));
    panel.SetDlgItemText(IDC_COMMENT_TEXT, "Bug fix");
    Click(panel, IDC_COMMENT_REMOVE);
    EXPECT_EQ((std::vector<std::string>{"Alpha feature\nStory: \r\n", "Bug fix\nFixed: \r\nCause: \r\nTest: "}),
              Templates());
    EXPECT_EQ((std::vector<std::string>{"<New...>", "Alpha feature", "Bug fix"}), Items());
    EXPECT_EQ(-1, panel.SendDlgItemMessage(IDC_COMMENT_TEMPLATES, CB_GETCURSEL));
    EXPECT_EQ("", panel.GetDlgItemText(IDC_COMMENT_TEXT));
    for (int id : {IDC_COMMENT_TEXT, IDC_COMMENT_BODY, IDC_COMMENT_SAVE, IDC_COMMENT_REMOVE})
        EXPECT_FALSE(Enabled(id)) << id;
}

// Titles that differ only in letter case are two templates: the box lists both in the
// list's order, so each entry loads, saves and removes its own template.
class CommentPanelCaseTest : public CommentPanelTest {
protected:
    void SeedTemplates() override {
        GetSettings().UpdateTemplateList("release\nlower body", false);
        GetSettings().UpdateTemplateList("Release\nUpper body", false);
    }
};

TEST_F(CommentPanelCaseTest, TitlesDifferingInCaseKeepTheirOwnEntries) {
    CCVSSettings& settings = GetSettings();
    EXPECT_EQ((std::vector<std::string>{"<New...>", "Release", "release", "No body", "Zeta fix", "Alpha feature"}),
              Items());

    Choose(panel, IDC_COMMENT_TEMPLATES, 2);
    EXPECT_EQ("release", panel.GetDlgItemText(IDC_COMMENT_TEXT));
    EXPECT_EQ("lower body", panel.GetDlgItemText(IDC_COMMENT_BODY));
    Choose(panel, IDC_COMMENT_TEMPLATES, 4);
    EXPECT_EQ("Zeta fix", panel.GetDlgItemText(IDC_COMMENT_TEXT));

    // Saving "release" again selects that entry, not its namesake.
    Choose(panel, IDC_COMMENT_TEMPLATES, 2);
    panel.SetDlgItemText(IDC_COMMENT_BODY, "lower body, changed");
    Click(panel, IDC_COMMENT_SAVE);
    EXPECT_EQ("release\nlower body, changed", settings.GetTemplate(0));
    EXPECT_EQ("Release\nUpper body", settings.GetTemplate(1));
    EXPECT_EQ(1, panel.SendDlgItemMessage(IDC_COMMENT_TEMPLATES, CB_GETCURSEL));
    EXPECT_EQ("release", ComboItems(panel.GetDlgItem(IDC_COMMENT_TEMPLATES))[1]);

    Choose(panel, IDC_COMMENT_TEMPLATES, 2);
    EXPECT_EQ("Release", panel.GetDlgItemText(IDC_COMMENT_TEXT));
    Click(panel, IDC_COMMENT_REMOVE);
    EXPECT_EQ((std::vector<std::string>{"release\nlower body, changed", "No body", "Zeta fix\nFixed: \r\nCause: \r\nTest: ",
                                        "Alpha feature\nFeature: \r\nTicket: "}),
              Templates());
    EXPECT_EQ((std::vector<std::string>{"<New...>", "release", "No body", "Zeta fix", "Alpha feature"}), Items());
}

} // namespace
