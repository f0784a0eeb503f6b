// The repository queries and the windows built on them, against the loopback server: alice
// works through the engine (the real cvs2ntlib.dll beside this program), bob and the checks
// use the reference client, run natively through Wine's "start /unix".
#include "DialogWatcher.h"
#include "FixtureEnv.h"
#include "Screenshot.h"
#include "ScratchFolder.h"
#include "UnixRun.h"
#include "UiTestUtil.h"
#include "WinTestUtil.h"

#include "engine/CVSContext.h"
#include "operations/CVSController.h"
#include "settings/CVSSettings.h"
#include "ui/DlgCmdOpts.h"
#include "ui/DlgDiff.h"
#include "ui/DlgItemHistory.h"
#include "ui/DlgItemProp.h"
#include "resources/resource.h"
#include "workcopy/CVSPath.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <windows.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs a shell command natively in bob's working copy (the reference client) and returns
// what it printed, standard error included. A command that fails fails the test: checks
// that something is absent from its output would otherwise pass on an error message.
std::string Reference(const std::string& command) {
    // Bob's working copy lives outside the engine's folders, so what these commands print is an
    // independent view of the server. HOME is set for the one command and points at bob's folder,
    // which keeps the user's own cvs files out of the result.
    const std::string bob = std::string(SERVER_DIR) + "/bob-wc";
    // The reference client writes dates in its own zone, which it takes from the test's
    // environment (the x86 lane runs in a zone far from UTC): UTC, as the server sends them.
    UnixResult result = RunUnix("cd '" + bob + "/repomod'\nexport TZ=UTC\nHOME='" + bob + "' " + command,
                                std::string(SERVER_DIR) + "/ref", [] { PumpMessages(20); });
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void. The
    // caller therefore goes on with the output of the failed command.
    EXPECT_EQ(0, result.code) << "the reference client failed: " << command << "\n" << result.output;
    return result.output;
}

// Gives the text as a working copy with Windows line ends holds it: "alpha\nbeta\n" becomes
// "alpha\r\nbeta\r\n". The input must have bare LFs, since a CR already there is kept and a second
// one added.
std::string ToCrLf(const std::string& text) {
    std::string result;
    for (char c : text) {
        if (c == '\n')
            result += '\r';
        result += c;
    }
    return result;
}

// What the engine sent to the IDE, one element per call. The text callback has no pointer to a
// test object, so the lines are kept in a static that the tests share; SetUp empties it, and a
// test clears it again just before the command it wants to observe.
std::vector<std::string>& IdeLines() {
    static std::vector<std::string> lines;
    return lines;
}
// Copies the text at once, so the engine's buffer need not outlive the call.
LONG __cdecl IdeTextOut(LPCSTR text, DWORD) {
    IdeLines().push_back(text);
    return 0;
}

// Returns the cell's text, cut at 1023 characters. The buffer starts zeroed, so a cell the list
// does not fill in reads as an empty string.
std::string ListText(HWND list, int row, int column) {
    char buffer[1024] = {0};
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = sizeof(buffer);
    SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return buffer;
}
int RowCount(HWND list) {
    return static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
}
// Finds the first row whose cell equals the text exactly, or -1. Check for -1 before passing the
// result to SetRowSelected, where it would mean all rows.
int FindRow(HWND list, int column, const std::string& text) {
    for (int row = 0; row < RowCount(list); ++row)
        if (ListText(list, row, column) == text)
            return row;
    return -1;
}
// The state mask limits the change to the selection bit, so the focus mark stays where it was. A
// row of -1 applies the change to all rows, as LVM_SETITEMSTATE defines it.
void SetRowSelected(HWND list, int row, bool selected) {
    LVITEMA item = {};
    item.stateMask = LVIS_SELECTED;
    item.state = selected ? LVIS_SELECTED : 0;
    SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}
// Clears the whole selection before setting the new one. The history page accepts two selected
// rows at most, so a row left over from an earlier step could make it refuse one of the new ones.
void SelectOnly(HWND list, const std::vector<int>& rows) {
    SetRowSelected(list, -1, false);
    for (int row : rows)
        SetRowSelected(list, row, true);
}
int SelectedCount(HWND list) {
    return static_cast<int>(SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0));
}
// The message is sent, not posted, so the button's handler has finished when this returns and the
// next statement can check its effect. If the handler opens a modal box, the call blocks until
// that box closes; a DialogWatcher must therefore exist before the click.
void Click(HWND dialog, int id) {
    SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}
bool Checked(HWND dialog, int id) {
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}
bool Enabled(HWND dialog, int id) {
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}
// CB_GETLBTEXT takes no buffer size, so this suits entries shorter than 512 characters. An index
// of -1, which means no selection, leaves the text empty.
std::string ComboText(HWND combo, int index) {
    char text[512] = {0};
    SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return text;
}

// The sheet a page sits on, and closing it as a user would.
HWND SheetOf(HWND page) {
    return GetParent(page);
}
// Posted, so the sheet closes only after the calling test step has returned to the message loop. A
// sent message would close the sheet in the middle of that step, while its window handles are
// still in use.
void CloseSheet(HWND sheet, bool ok) {
    PostMessageA(sheet, PSM_PRESSBUTTON, ok ? PSBTN_OK : PSBTN_CANCEL, 0);
}

// Waits (letting the window's messages run) until a list page's worker has filled its list.
bool WaitForListing(HWND list) {
    // The wait ends after 600 passes even if the worker delivers nothing, so a stuck worker fails
    // the test instead of hanging it.
    for (int i = 0; i < 600; ++i) {
        // One row reading "Updating ..." is the placeholder. Anything else counts as finished, an
        // empty list too, so callers still have to check the number of rows.
        if (RowCount(list) != 1 || ListText(list, 0, 0) != "Updating ...")
            return true;
        PumpMessages(50);
    }
    return false;
}

// Compares whole lines, so a command with one option more or less than expected is not found.
bool IdeSaw(const std::string& text) {
    for (const std::string& line : IdeLines())
        if (line == text)
            return true;
    return false;
}

// Gives each test a fresh context for alice, but all of them share one working copy and one
// server, so what a test changes is there for the next. The order of the tests matters: the first
// one expects the original comment of revision 1.2, which the history sheet test rewrites, and the
// last one leaves fifty.txt at the tag "start", where the earlier tests want revision 1.50.
class RepositoryTest : public UiTest {
protected:
    // Holds the shared working copy's folder. It is empty until the first SetUp fills it and then
    // lives until the program ends, which saves a checkout per test.
    static std::unique_ptr<ScratchFolder>& Work() {
        static std::unique_ptr<ScratchFolder> work;
        return work;
    }

    void SetUp() override {
        UiTest::SetUp();
        // The server's start script leaves its connection values in this file. The check that
        // follows stops a test at once, with a clear message, when no server was prepared.
        fixture = FixtureValues(std::string(SERVER_DIR) + "/fixture.env");
        ASSERT_FALSE(fixture["CVSROOT_ALICE"].empty()) << "no fixture.env in " << SERVER_DIR;
        char program[MAX_PATH] = {0};
        GetModuleFileNameA(nullptr, program, MAX_PATH);
        CCVSSettings& settings = GetSettings();
        settings.SetCvsExePath(program); // only has to exist: the library talks to the server itself
        // The settings below are fixed for each test, because they decide what the checks compare:
        // with Unix line ends off, for example, text files are expected with CRLF.
        settings.SetHideStatusUI(false);
        settings.SetUseCompression(false);
        settings.SetUseUnixLF(false);
        toolLog = std::string(Scratch().Path()) + "\\tool.log";
        // The recording tool runs as a child process and inherits this variable, which tells it
        // where to write its line.
        SetEnvironmentVariableA("REPOQ_TOOL_LOG", toolLog.c_str());
        // toolLogTaken starts at 0 for each test, so the log has to start empty as well; an old
        // line would be taken for the first tool start.
        DeleteFileA(toolLog.c_str());
        IdeLines().clear();
        context = std::make_unique<CCVSContext>(nullptr);
        context->SetTextOutProc(&IdeTextOut);
        context->SetCvsRoot(fixture["CVSROOT_ALICE"]);
        context->SetPassword("alice-pw");
        if (!Work()) {
            Work() = std::make_unique<ScratchFolder>("pendra-repoq");
            CCVSController controller(context.get());
            CCVSArgs args;
            args.Add("checkout");
            args.Add("repomod");
            // The checkout runs in the parent folder and creates repomod below it, which is why
            // the context gets its local path only afterwards.
            ASSERT_TRUE(context->RunIn(Work()->Path(), args)) << context->GetErrorText();
        }
        folder = Work()->Path() + "\\repomod";
        context->SetLocalPath(folder);
    }
    void TearDown() override {
        // The context goes first, while the settings it worked with are still in place; only then
        // are the settings put back for the next test.
        context.reset();
        GetSettings() = savedSettings;
        UiTest::TearDown();
    }
    ScratchFolder& Scratch() { return scratch; }
    std::string File(const char* name) const { return folder + "\\" + name; }
    // The line the next tool start appended to the log (with its line end), or "" when none
    // came. The tools run on their own: the log is only ever appended to, never deleted under
    // a tool that may still hold it open.
    std::string NextToolLine() {
        std::string text;
        for (int i = 0; i < 200; ++i) {
            // New bytes alone are not enough: the text must also end in a line feed, or a line the
            // tool is still writing would be returned in part.
            if (ReadFileText(toolLog, text) && text.size() > toolLogTaken && text.back() == '\n') {
                // Returns everything past the part already handed out. With 40 bytes taken and a
                // log of 70, the last 30 come back and the mark moves to 70. Call this once after
                // each tool start, since two unread lines would come back as one string.
                std::string line = text.substr(toolLogTaken);
                toolLogTaken = text.size();
                return line;
            }
            PumpMessages(50);
        }
        return std::string();
    }

    // Copied while the fixture object is constructed, so before SetUp changes anything; TearDown
    // restores from it.
    CCVSSettings savedSettings = GetSettings();
    std::map<std::string, std::string> fixture;
    ScratchFolder scratch{"pendra-repoq-scratch"};
    std::unique_ptr<CCVSContext> context;
    std::string folder;
    std::string toolLog;
    // Number of bytes of the tool log that NextToolLine has already returned.
    size_t toolLogTaken = 0;
};

TEST_F(RepositoryTest, QueriesAgreeWithTheReferenceClient) {
    CCVSController controller(context.get());
    std::vector<std::string> tags;
    ASSERT_TRUE(controller.GetTagList(folder, tags));
    // The order counts as well: newest tag first, as cvs log lists the symbols. The tag dialog
    // shows the same list reversed.
    std::vector<std::string> expectedTags = {"REL_1_1", "BR_1", "REL_1_0", "start", "pendra"};
    EXPECT_EQ(expectedTags, tags);
    // The fixture's symbols for a.txt, as the reference client prints them.
    const std::string symbols = Reference("cvs -f log -h a.txt");
    EXPECT_NE(std::string::npos, symbols.find("symbolic names:\n\tREL_1_1: 1.3\n\tBR_1: 1.2.0.2\n"
                                              "\tREL_1_0: 1.1.1.1\n\tstart: 1.1.1.1\n\tpendra: 1.1.1\n"))
        << symbols;

    // a.txt's revisions as start-server.sh made them; the fixture's author is the Unix user
    // that ran it, whom Wine names as the user.
    char user[256] = {0};
    // In and out value: it must hold the buffer's size before the call.
    DWORD userSize = sizeof(user);
    ASSERT_TRUE(GetUserNameA(user, &userSize));
    struct Expected {
        const char* revision;
        const char* branches;
        const char* comment;
        bool head;
        bool localBase;
    } expected[] = {
        {"1.3", "", "third", true, true},
        {"1.2", "1.2.2;", "Second revision\nwith a second line\n\nand a fourth after a blank one", false, false},
        {"1.1", "1.1.1;", "Initial revision", false, false},
        {"1.1.1.1", "", "Initial import", false, false},
        {"1.2.2.1", "", "on the branch", false, false},
    };
    std::vector<CCVSRevision> ours = controller.GetFileHistory(File("a.txt"));
    const std::string log = Reference("cvs -f log a.txt");
    // Fatal on a mismatch, because the loop indexes the expected table with the positions of our
    // list.
    ASSERT_EQ(std::size(expected), ours.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        const Expected& e = expected[i];
        EXPECT_EQ(e.revision, ours[i].GetRevision());
        EXPECT_EQ(e.branches, ours[i].GetBranches()) << e.revision;
        EXPECT_EQ(e.comment, ours[i].GetComment()) << e.revision;
        EXPECT_EQ(user, ours[i].GetAuthor()) << e.revision;
        EXPECT_EQ(e.head, ours[i].IsHead()) << e.revision;
        EXPECT_EQ(e.localBase, ours[i].IsLocalBase()) << e.revision;
        // The time is the server's; the reference client prints it in the same words.
        EXPECT_NE(std::string::npos,
                  log.find("revision " + std::string(e.revision) + "\ndate: " + ours[i].GetDate() + ";"))
            << e.revision << " " << ours[i].GetDate() << "\n" << log;
    }
    // The history itself has no limit; the cap of 30 belongs to the file difference dialog, which
    // is tested with the same file.
    EXPECT_EQ(51u, controller.GetFileHistory(File("fifty.txt")).size());

    std::vector<CCVSWatcher> watchers;
    ASSERT_TRUE(controller.GetWatchers({File("a.txt")}, watchers));
    ASSERT_EQ(1u, watchers.size());
    EXPECT_EQ("a.txt", watchers[0].file);
    EXPECT_EQ("bob", watchers[0].user);
    // Bob's watch covers all three actions. A parser that shifts the columns of the watchers
    // output would lose one of them.
    EXPECT_TRUE(watchers[0].watchesEdit && watchers[0].watchesUnedit && watchers[0].watchesCommit);
    std::vector<CCVSEditor> editors;
    ASSERT_TRUE(controller.GetEditors({File("a.txt")}, editors));
    ASSERT_EQ(1u, editors.size());
    EXPECT_EQ("bob", editors[0].user);
    // The directory is the Unix path as bob's client sent it; it is not turned into a Windows
    // path.
    EXPECT_EQ(std::string(SERVER_DIR) + "/bob-wc/repomod", editors[0].directory);
    // A file nobody edits is a successful query with an empty result, so callers can tell "no
    // editors" from a failed command.
    std::vector<CCVSEditor> none;
    EXPECT_TRUE(controller.GetEditors({File("fifty.txt")}, none));
    EXPECT_TRUE(none.empty());
}

TEST_F(RepositoryTest, RevisionFilesKeepEveryByteOfBinariesAndTheWorkingCopysLineEnds) {
    CCVSController controller(context.get());
    // -p prints the revision to standard output and -Q keeps cvs's own messages out, so the string
    // holds the file's bytes and nothing else.
    const std::string binary = Reference("cvs -f -Q update -p -r 1.1 b.bin");
    // Without a NUL byte in the data, code that handles the contents as a C string would pass the
    // comparison below.
    ASSERT_NE(std::string::npos, binary.find('\0')) << "the fixture's binary holds NUL bytes";
    std::string path = controller.GetRevisionFile(File("b.bin"), "1.1", false);
    // The copy is named after the file and the revision, so two revisions of one file can exist
    // side by side for a comparison.
    EXPECT_EQ(folder + "\\CVS\\Diff\\b.bin.1.1", path);
    std::string got;
    ASSERT_TRUE(ReadFileText(path, got));
    EXPECT_EQ(binary, got);
    // An attribute query that fails returns a value with all bits set and would pass this test;
    // the successful read above shows that the file exists.
    EXPECT_TRUE(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY);

    const std::string text = Reference("cvs -f -Q update -p -r 1.2 a.txt");
    ASSERT_EQ("alpha\nbeta\n", text);
    // Cleared here so that the search below sees only what this one request sends to the IDE.
    IdeLines().clear();
    path = controller.GetRevisionFile(File("a.txt"), "1.2", false);
    ASSERT_TRUE(ReadFileText(path, got));
    EXPECT_EQ(ToCrLf(text), got);
    // The IDE sees the command, not the revision's contents.
    bool echoed = false;
    for (const std::string& line : IdeLines()) {
        echoed = echoed || line == "cvs update -p -r 1.2 a.txt";
        EXPECT_EQ(std::string::npos, line.find("beta")) << line;
    }
    EXPECT_TRUE(echoed);
    // The same revision is fetched again to the same path, so the line ends follow the setting at
    // the time of the call and an older copy is not reused.
    GetSettings().SetUseUnixLF(true);
    path = controller.GetRevisionFile(File("a.txt"), "1.2", false); // over the read-only copy
    ASSERT_TRUE(ReadFileText(path, got));
    EXPECT_EQ(text, got);
    GetSettings().SetUseUnixLF(false);

    // The revision a plain update would bring: the head.
    path = controller.GetRevisionFile(File("a.txt"), "", false);
    // With no revision given, the name still gets its dot and ends in it. Of the revisions fetched
    // here, only this one has the "gamma" line, which proves that the contents are not those of
    // 1.2.
    EXPECT_EQ(folder + "\\CVS\\Diff\\a.txt.", path);
    ASSERT_TRUE(ReadFileText(path, got));
    EXPECT_EQ("alpha\r\nbeta\r\ngamma\r\n", got);

    // No CVS folder beside the file: nothing runs.
    std::string stray = Scratch().File("stray.txt");
    IdeLines().clear();
    // The word "invalid" is how GetRevisionFile reports failure; it returns no empty path, so
    // callers have to compare with this text.
    EXPECT_EQ("invalid", controller.GetRevisionFile(stray, "1.1", false));
    // rfind with a start position of 0 can match only at the beginning, so this tests that no line
    // starts with "cvs ". Other messages to the IDE are allowed.
    for (const std::string& line : IdeLines())
        EXPECT_NE(0u, line.rfind("cvs ", 0)) << line;
    // A revision that does not exist fails and leaves the working file alone.
    std::string before;
    ASSERT_TRUE(ReadFileText(File("a.txt"), before));
    // The last argument is true here and false in the calls above, which wrote their copies under
    // CVS\Diff. The working file is compared before and after, because a failed request must not
    // empty it or leave half a file.
    EXPECT_EQ("invalid", controller.GetRevisionFile(File("a.txt"), "1.99", true));
    ASSERT_TRUE(ReadFileText(File("a.txt"), got));
    EXPECT_EQ(before, got);
}

TEST_F(RepositoryTest, HistorySheetListsSortsLimitsAndRewritesComments) {
    // Taken before the sheet opens, as the reference for the unchanged comment. It also makes sure
    // that the comment still has its blank line, without which the round trip would prove little.
    const std::string logBefore = Reference("cvs -f log -r1.2 a.txt");
    ASSERT_NE(std::string::npos, logBefore.find("with a second line\n\nand a fourth"));
    // The files are passed with fifty.txt first, so finding a.txt at index 0 below shows that the
    // box sorts them.
    CDlgItemHistory sheet(context.get(), {File("fifty.txt"), File("a.txt")}, "History");
    CPageItemRevHist& page = sheet.GetPage();
    // Filled by the steps that run inside the sheet and compared once DoModal has returned.
    std::string logAfterUnchanged, logAfterEdit;
    // DoModal blocks until the sheet closes, so the steps are registered first and run inside its
    // message loop. They have to end by closing the sheet, or DoModal would not return. The
    // captured locals stay valid, as this function is still waiting in DoModal.
    RunInNextModalLoop([&] {
        HWND list = GetDlgItem(page, IDC_HIST_LIST);
        HWND files = GetDlgItem(page, IDC_HIST_FILES);
        // The file box is sorted: a.txt first, and its log is shown newest first.
        EXPECT_EQ(2, SendMessageA(files, CB_GETCOUNT, 0, 0));
        EXPECT_EQ("a.txt", ComboText(files, 0));
        EXPECT_EQ(File("a.txt"), page.GetCurrentFile());
        // The five revisions of a.txt from the table of the query test; column 1 holds the
        // revision number.
        ASSERT_EQ(5, RowCount(list));
        EXPECT_EQ("1.3", ListText(list, 0, 1));
        for (int id : {IDC_HIST_VIEW, IDC_HIST_DIFFLOCAL, IDC_HIST_REPLACELOCAL, IDC_HIST_DIFF, IDC_HIST_UPDATECOMMENT})
            EXPECT_FALSE(Enabled(page, id)) << id;

        // A multi-line message shows as several lines, and comes back unchanged.
        int row = FindRow(list, 1, "1.2");
        ASSERT_GE(row, 0);
        SelectOnly(list, {row});
        EXPECT_EQ("Second revision\r\nwith a second line\r\n\r\nand a fourth after a blank one",
                  GetWindowTextOf(GetDlgItem(page, IDC_HIST_COMMENT)));
        EXPECT_TRUE(Enabled(page, IDC_HIST_UPDATECOMMENT));
        EXPECT_FALSE(Enabled(page, IDC_HIST_DIFF));
        SaveWindowPng(SheetOf(page), "repository-history-sheet");
        // Writes back exactly what the box shows. The edit control holds CRLF and the log LF, so
        // the two logs agree only if the conversion is undone on the way to the server.
        Click(page, IDC_HIST_UPDATECOMMENT);
        logAfterUnchanged = Reference("cvs -f log -r1.2 a.txt");
        // Writing a comment reloads the list in another order, so the row is looked up again; the
        // old index could now point to a different revision.
        row = FindRow(list, 1, "1.2");
        ASSERT_GE(row, 0);
        SelectOnly(list, {row});
        SetWindowTextA(GetDlgItem(page, IDC_HIST_COMMENT), "Rewritten\r\nin two lines");
        Click(page, IDC_HIST_UPDATECOMMENT);
        logAfterEdit = Reference("cvs -f log -r1.2 a.txt");
        // After a reload the list is in ascending date order.
        EXPECT_EQ("1.1", ListText(list, 0, 1).substr(0, 3));

        // Two selected rows at most; Diff only with two.
        SelectOnly(list, {0, 1});
        EXPECT_TRUE(Enabled(page, IDC_HIST_DIFF));
        // The page refuses the third row instead of dropping an earlier one: the count stays at 2
        // and row 2 is the one left unselected.
        SetRowSelected(list, 2, true);
        EXPECT_EQ(2, SelectedCount(list));
        EXPECT_FALSE(SendMessageA(list, LVM_GETITEMSTATE, 2, LVIS_SELECTED) & LVIS_SELECTED);
        SelectOnly(list, {0});
        EXPECT_FALSE(Enabled(page, IDC_HIST_DIFF));

        // fifty.txt: sorting by revision puts 1.9 before 1.10.
        SendMessageA(files, CB_SETCURSEL, 1, 0);
        // CB_SETCURSEL does not notify the parent, so the message a user's choice would cause is
        // sent by hand. Without it the page would go on showing a.txt.
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_HIST_FILES, CBN_SELCHANGE), reinterpret_cast<LPARAM>(files));
        ASSERT_EQ(51, RowCount(list));
        // A newly chosen file starts with its newest revision on top again, whatever order the
        // previous list had.
        EXPECT_EQ("1.50", ListText(list, 0, 1));
        // Compared as text, "1.10" would come before "1.9"; the parts have to be compared as
        // numbers.
        page.SortByColumn(1);
        int nine = FindRow(list, 1, "1.9"), ten = FindRow(list, 1, "1.10");
        EXPECT_TRUE(nine >= 0 && ten >= 0 && nine < ten) << nine << " " << ten;
        EXPECT_EQ("1.1", ListText(list, 0, 1));
        page.SortByColumn(1); // the same column again: descending
        EXPECT_EQ("1.50", ListText(list, 0, 1));
        SaveWindowPng(SheetOf(page), "repository-history-sheet-fifty");
        CloseSheet(SheetOf(page), false);
    });
    sheet.DoModal();
    EXPECT_EQ(logBefore, logAfterUnchanged);
    EXPECT_NE(std::string::npos, logAfterEdit.find("\nRewritten\nin two lines\n")) << logAfterEdit;
}

TEST_F(RepositoryTest, HistorySheetReplacesTheWorkingFileAndStartsTheTools) {
    // The recorder writes its arguments to the log, separated by "|", so the tests can read how a
    // tool was started without opening a real editor.
    const std::string tool = WinPath(RECORD_TOOL);
    GetSettings().SetEditor(tool + " %1 %2");
    GetSettings().SetDiffExe(tool + " %1 %2");
    // Both revisions are read before the sheet opens, from the reference client, so the expected
    // contents do not come from the engine under test.
    const std::string textRevision = Reference("cvs -f -Q update -p -r 1.1 a.txt");
    const std::string binaryRevision = Reference("cvs -f -Q update -p -r 1.1 b.bin");
    CDlgItemHistory sheet(context.get(), {File("a.txt"), File("b.bin")}, "History");
    CPageItemRevHist& page = sheet.GetPage();
    RunInNextModalLoop([&] {
        HWND list = GetDlgItem(page, IDC_HIST_LIST);
        HWND files = GetDlgItem(page, IDC_HIST_FILES);
        int row = FindRow(list, 1, "1.1");
        ASSERT_GE(row, 0);
        SelectOnly(list, {row});
        Click(page, IDC_HIST_REPLACELOCAL);
        std::string got;
        EXPECT_TRUE(ReadFileText(File("a.txt"), got));
        // Unix line ends are off in the fixture's settings, so the working file has CRLF where the
        // reference output has LF.
        EXPECT_EQ(ToCrLf(textRevision), got);
        EXPECT_TRUE(GetFileAttributesA(File("a.txt").c_str()) & FILE_ATTRIBUTE_READONLY);

        // View Revision ignores the placeholders of EDITOR (the recorder writes its argv).
        Click(page, IDC_HIST_VIEW);
        // One bar means one argument: the revision's copy. Had "%1 %2" been kept, further fields
        // would follow it.
        EXPECT_EQ(tool + "|" + folder + "\\CVS\\Diff\\a.txt.1.1\n", NextToolLine());
        Click(page, IDC_HIST_DIFFLOCAL);
        // The working file comes first and the revision second; a swap would turn the sides of the
        // comparison round.
        EXPECT_EQ(tool + "|" + File("a.txt") + "|" + folder + "\\CVS\\Diff\\a.txt.1.1\n", NextToolLine());
        // Two revisions: %1 the newer one selected first in the list, %2 the other.
        int newest = FindRow(list, 1, "1.3");
        SelectOnly(list, {newest, row});
        Click(page, IDC_HIST_DIFF);
        std::string line = NextToolLine();
        EXPECT_NE(std::string::npos, line.find("|" + folder + "\\CVS\\Diff\\a.txt.1.3")) << line;
        // The two paths are searched for separately and the fields then counted: two bars make
        // three fields, which are the tool and its two files. Their order is not checked here.
        EXPECT_NE(std::string::npos, line.find("|" + folder + "\\CVS\\Diff\\a.txt.1.1")) << line;
        EXPECT_EQ(3, static_cast<int>(std::count(line.begin(), line.end(), '|') + 1)) << line;

        // A tool that cannot start: the reason goes to the IDE and into a message box.
        GetSettings().SetDiffExe("Z:\\no\\such\\tool.exe %1 %2");
        SelectOnly(list, {row});
        IdeLines().clear();
        // Created before the click, because the click does not return until the message box is
        // closed, and this watcher is what closes it.
        DialogWatcher box("Error", [](HWND window) {
            SaveWindowPng(window, "repository-history-tool-error");
            PostMessageA(window, WM_COMMAND, IDOK, 0);
        });
        Click(page, IDC_HIST_DIFFLOCAL);
        EXPECT_EQ(1, box.Seen());
        EXPECT_FALSE(IdeLines().empty());

        // The binary revision replaces the working file byte for byte.
        SendMessageA(files, CB_SETCURSEL, 1, 0);
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_HIST_FILES, CBN_SELCHANGE), reinterpret_cast<LPARAM>(files));
        row = FindRow(list, 1, "1.1");
        ASSERT_GE(row, 0);
        SelectOnly(list, {row});
        Click(page, IDC_HIST_REPLACELOCAL);
        EXPECT_TRUE(ReadFileText(File("b.bin"), got));
        // No line end conversion here: the binary has to arrive exactly as the reference client
        // printed it, although text files get CRLF under the same settings.
        EXPECT_EQ(binaryRevision, got);
        CloseSheet(SheetOf(page), true);
    });
    sheet.DoModal();
}

TEST_F(RepositoryTest, FileDifferenceDialogOffersThirtyRevisionsTheNewestChosen) {
    CDlgDiff dialog(context.get(), File("fifty.txt"));
    RunInNextModalLoop([&] {
        HWND box = GetDlgItem(dialog, IDC_DIFF_REVISIONS);
        // The file has 51 revisions; the dialog offers only 30 of them.
        EXPECT_EQ(30, SendMessageA(box, CB_GETCOUNT, 0, 0));
        EXPECT_EQ(0, SendMessageA(box, CB_GETCURSEL, 0, 0));
        // The newest revision carries the mark "head" before its number, so the test looks at the
        // start of the entry and leaves the rest open.
        EXPECT_EQ(0u, ComboText(box, 0).rfind("head 1.50 ", 0)) << ComboText(box, 0);
        EXPECT_EQ(File("fifty.txt"), GetWindowTextOf(GetDlgItem(dialog, IDC_DIFF_FILE)));
        // The dialog manager shows the window once its queue is idle; the picture needs it now.
        ShowWindow(dialog, SW_SHOWNORMAL);
        PumpMessages(200);
        SaveWindowPng(dialog, "repository-file-difference");
        // Without a selection OK says so and the dialog stays.
        SendMessageA(box, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        DialogWatcher watcher("Error", [](HWND window) {
            // The lambda is called on the spot. It joins the texts of the box's windows, so the
            // check does not depend on which control holds the message.
            EXPECT_NE(std::string::npos, [&] {
                std::string all;
                for (const std::string& text : WindowTexts(window))
                    all += text + "|";
                return all;
            }().find("No revision selected"));
            PostMessageA(window, WM_COMMAND, IDOK, 0);
        });
        // Sent, so OK has been handled and the error box closed before the next checks. The later
        // OK is posted instead, because that one ends the dialog and should take effect after
        // these steps are done.
        SendMessageA(dialog, WM_COMMAND, IDOK, 0);
        EXPECT_EQ(1, watcher.Seen());
        EXPECT_TRUE(IsWindow(dialog.m_hWnd)); // still open
        // Counted from the newest: index 0 is 1.50, 1 is 1.49 and 2 is 1.48, the revision expected
        // after DoModal.
        SendMessageA(box, CB_SETCURSEL, 2, 0);
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    ASSERT_EQ(IDOK, dialog.DoModal());
    EXPECT_EQ("1.48", dialog.GetSelectedRevision().GetRevision());
}

TEST_F(RepositoryTest, PropertiesGeneralPageDescribesTheFile) {
    // The page tells "Checked In" from "Checked Out" by the read-only attribute alone, without
    // asking the server. The test sets it here, because earlier tests may have left the file
    // either way.
    CCVSPath(File("fifty.txt")).MakeReadOnly();
    // Describe works on the path without any window, so the texts can be checked before a sheet
    // exists.
    CPageItemGeneral::Fields text = CPageItemGeneral::Describe(File("fifty.txt"));
    EXPECT_EQ("fifty.txt", text.fileName);
    EXPECT_EQ(fixture["CVSROOT_ALICE"], text.cvsRoot);
    EXPECT_EQ("repomod", text.module);
    EXPECT_EQ("1.50", text.revision);
    EXPECT_EQ("N/A", text.tag);
    EXPECT_EQ("Text", text.encoding);
    EXPECT_EQ("Checked In", text.status);
    EXPECT_EQ(File("fifty.txt"), text.location);
    // The time depends on when the working copy was made, so only the shape is checked: a comma
    // and a year that begins with 20.
    EXPECT_NE(std::string::npos, text.modified.find(", 20")) << text.modified;
    CCVSPath(File("fifty.txt")).MakeWritable();
    EXPECT_EQ("Checked Out", CPageItemGeneral::Describe(File("fifty.txt")).status);

    CPageItemGeneral::Fields binary = CPageItemGeneral::Describe(File("b.bin"));
    EXPECT_EQ("Binary", binary.encoding);

    std::string loose = Scratch().File("loose.txt", "12345");
    CPageItemGeneral::Fields unversioned = CPageItemGeneral::Describe(loose);
    // Pointers, so that one loop covers the six fields that need CVS data. Size and creation time
    // come from the file system and are filled in for a file outside CVS too.
    for (const std::string* field : {&unversioned.cvsRoot, &unversioned.module, &unversioned.revision,
                                     &unversioned.tag, &unversioned.encoding, &unversioned.status})
        EXPECT_EQ("N/A", *field);
    EXPECT_EQ("5 bytes", unversioned.size);
    EXPECT_FALSE(unversioned.created.empty());

    // A CVS/Root another client wrote with its password: the page never shows the password.
    const std::string other = Scratch().Path() + "\\other";
    // CreateDirectory makes one level at a time, so the outer folder has to come first, and both
    // must exist before the files are written.
    CreateDirectoryA(other.c_str(), nullptr);
    CreateDirectoryA((other + "\\CVS").c_str(), nullptr);
    Scratch().File("other\\CVS\\Root", ":pserver:carol:s3cret@cvs.example.org:/cvsroot\n");
    Scratch().File("other\\CVS\\Repository", "othermod\n");
    Scratch().File("other\\CVS\\Entries", "/o.txt/1.4/Mon Jan  1 00:00:00 2024//\n");
    CPageItemGeneral::Fields stored = CPageItemGeneral::Describe(Scratch().File("other\\o.txt"));
    // The user, host and path stay readable; only the password is replaced, by a fixed number of
    // asterisks that does not give away its length.
    EXPECT_EQ(":pserver:carol:******@cvs.example.org:/cvsroot", stored.cvsRoot);
    EXPECT_EQ("1.4", stored.revision);

    // The page shows the same, for the file's own folder whatever the current directory.
    SetCurrentDirectoryA(Scratch().Path().c_str());
    CDlgItemProp sheet(context.get(), "b.bin Properties", File("b.bin"));
    RunInNextModalLoop([&] {
        HWND page = sheet.GetGeneralPage();
        EXPECT_EQ("b.bin", GetWindowTextOf(GetDlgItem(page, IDC_PROP_FILENAME)));
        EXPECT_EQ(fixture["CVSROOT_ALICE"], GetWindowTextOf(GetDlgItem(page, IDC_PROP_CVSROOT)));
        EXPECT_EQ("Binary", GetWindowTextOf(GetDlgItem(page, IDC_PROP_ENCODING)));
        SaveWindowPng(SheetOf(page), "repository-properties-general");
        CloseSheet(SheetOf(page), true);
    });
    sheet.DoModal();
}

TEST_F(RepositoryTest, PropertiesListBobsWatchAndEditAndChangeWatches) {
    CDlgItemProp sheet(context.get(), "a.txt Properties", File("a.txt"));
    std::string afterAdd, afterRemove;
    RunInNextModalLoop([&] {
        HWND sheetWindow = SheetOf(sheet.GetGeneralPage());
        // A property page gets its window when it is first shown. The handle is therefore read
        // after the switch to page 1, not before.
        PropSheet_SetCurSel(sheetWindow, nullptr, 1);
        HWND watchers = sheet.GetWatchersPage();
        HWND list = GetDlgItem(watchers, IDC_PROP_LIST);
        // The list is filled by a worker thread, so its rows mean nothing until the placeholder is
        // gone.
        ASSERT_TRUE(WaitForListing(list));
        ASSERT_EQ(1, RowCount(list));
        EXPECT_EQ("a.txt", ListText(list, 0, 0));
        EXPECT_EQ("bob", ListText(list, 0, 1));
        // Columns 2 to 4 show the watched actions, which match the edit, unedit and commit flags
        // of the watcher query.
        for (int column : {2, 3, 4})
            EXPECT_EQ("yes", ListText(list, 0, column));
        EXPECT_TRUE(Enabled(watchers, IDC_PROP_WATCHADD));
        SaveWindowPng(sheetWindow, "repository-properties-watchers");

        Click(watchers, IDC_PROP_WATCHADD);
        // Asks the server directly, so a list that merely draws a new row without adding the watch
        // would be noticed after the sheet has closed.
        afterAdd = Reference("cvs -f watchers a.txt");
        EXPECT_EQ(2, RowCount(list));
        EXPECT_GE(FindRow(list, 1, "alice"), 0);
        // Removes only alice's watch, as the command acts for the user of the context; the one row
        // left is bob's.
        Click(watchers, IDC_PROP_WATCHREMOVE);
        afterRemove = Reference("cvs -f watchers a.txt");
        EXPECT_EQ(1, RowCount(list));

        PropSheet_SetCurSel(sheetWindow, nullptr, 2);
        HWND editors = sheet.GetEditorsPage();
        HWND editorList = GetDlgItem(editors, IDC_PROP_LIST);
        ASSERT_TRUE(WaitForListing(editorList));
        ASSERT_EQ(1, RowCount(editorList));
        EXPECT_EQ("bob", ListText(editorList, 0, 1));
        // Column 4 is the editor's directory, shown as bob's client reported it.
        EXPECT_EQ(std::string(SERVER_DIR) + "/bob-wc/repomod", ListText(editorList, 0, 4));
        SaveWindowPng(sheetWindow, "repository-properties-editors");
        Click(editors, IDC_PROP_REFRESH);
        EXPECT_EQ(1, RowCount(editorList));
        CloseSheet(sheetWindow, true);
    });
    sheet.DoModal();
    EXPECT_NE(std::string::npos, afterAdd.find("alice\tedit\tunedit\tcommit")) << afterAdd;
    EXPECT_EQ(std::string::npos, afterRemove.find("alice")) << afterRemove;
}

TEST_F(RepositoryTest, ClosingThePropertiesWhileTheWorkersRunNeitherHangsNorTouchesTheClosedLists) {
    for (int round = 0; round < 3; ++round) {
        // On the heap, so the test decides when the sheet is destroyed and can look at it between
        // DoModal and the destructor.
        auto sheet = std::make_unique<CDlgItemProp>(context.get(), "a.txt Properties", File("a.txt"));
        RunInNextModalLoop(
            [&] {
                HWND sheetWindow = SheetOf(sheet->GetGeneralPage());
                // Showing a page starts its worker. Going straight on to the next page and closing
                // without a wait leaves both queries likely to be still running.
                PropSheet_SetCurSel(sheetWindow, nullptr, 1);
                PropSheet_SetCurSel(sheetWindow, nullptr, 2);
                CloseSheet(sheetWindow, false);
            },
            10);
        sheet->DoModal();
        HANDLE worker = sheet->GetWatchersPage().GetWorker();
        // The handle outlives the closed window, and a non-null one shows that the worker was
        // really started; otherwise the round would test nothing.
        EXPECT_NE(nullptr, worker);
        sheet.reset(); // waits for both workers
    }
    // The context is free for the next command.
    CCVSController controller(context.get());
    std::vector<CCVSEditor> editors;
    // The workers used this same context. A command that succeeds and returns bob's entry shows
    // that they released it and left it usable.
    EXPECT_TRUE(controller.GetEditors({File("a.txt")}, editors));
    EXPECT_EQ(1u, editors.size());
}

TEST_F(RepositoryTest, UpdateOptionsFirstOpeningEnableRulesKeywordAndCancel) {
    CCVSStringMap& options = context->GetOptions();
    // An empty table is what the first opening means: the page then has to show its built-in
    // defaults instead of stored choices.
    options.RemoveAll();
    {
        CDlgGetCmdOpts sheet(context.get(), "Get/Check-out Advanced Options...", nullptr);
        RunInNextModalLoop([&] {
            HWND sheetWindow = FindOwnWindows("Get/Check-out Advanced Options...").front();
            HWND page = PropSheet_GetCurrentPageHwnd(sheetWindow);
            EXPECT_TRUE(Checked(page, IDC_UPD_DONTMERGE));
            EXPECT_TRUE(Checked(page, IDC_UPD_DEFAULTVER));
            for (int id : {IDC_UPD_RESETSTICKY, IDC_UPD_NEWDIRS, IDC_UPD_PRUNE, IDC_UPD_CLEANCOPY, IDC_UPD_USEKEYWORD})
                EXPECT_FALSE(Checked(page, id)) << id;
            HWND keyword = GetDlgItem(page, IDC_UPD_KEYWORD);
            EXPECT_EQ("(-kv) (Default) Substitue keyword and value.",
                      ComboText(keyword, static_cast<int>(SendMessageA(keyword, CB_GETCURSEL, 0, 0))));
            EXPECT_FALSE(Enabled(page, IDC_UPD_KEYWORD));
            SYSTEMTIME shown = {}, today = {};
            SendDlgItemMessageA(page, IDC_UPD_DATE, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&shown));
            GetLocalTime(&today);
            EXPECT_TRUE(shown.wYear == today.wYear && shown.wMonth == today.wMonth && shown.wDay == today.wDay);
            for (int id : {IDC_UPD_MERGETAG1, IDC_UPD_MERGETAG2, IDC_UPD_REVTAG, IDC_UPD_DATE})
                EXPECT_FALSE(Enabled(page, id)) << id;
            for (int id : {IDC_UPD_PICKTAG1, IDC_UPD_PICKTAG2, IDC_UPD_PICKREVTAG})
                EXPECT_TRUE(Enabled(page, id)) << id;
            SaveWindowPng(sheetWindow, "repository-update-options");

            // One merge tag needs one field and two need both; the checks follow each choice, so a
            // field left enabled by the previous one would show.
            Click(page, IDC_UPD_MERGE1);
            EXPECT_TRUE(Enabled(page, IDC_UPD_MERGETAG1));
            EXPECT_FALSE(Enabled(page, IDC_UPD_MERGETAG2));
            Click(page, IDC_UPD_MERGE2);
            EXPECT_TRUE(Enabled(page, IDC_UPD_MERGETAG1) && Enabled(page, IDC_UPD_MERGETAG2));
            Click(page, IDC_UPD_REVVER);
            EXPECT_TRUE(Enabled(page, IDC_UPD_REVTAG));
            EXPECT_FALSE(Enabled(page, IDC_UPD_DATE));
            Click(page, IDC_UPD_DATEVER);
            EXPECT_TRUE(Enabled(page, IDC_UPD_DATE));
            EXPECT_FALSE(Enabled(page, IDC_UPD_REVTAG));
            EXPECT_FALSE(Checked(page, IDC_UPD_REVVER));
            // Merge and version go back to their defaults, so that the table saved by OK yields a
            // plain update with just the two options chosen next.
            Click(page, IDC_UPD_DONTMERGE);
            Click(page, IDC_UPD_DEFAULTVER);
            Click(page, IDC_UPD_USEKEYWORD);
            EXPECT_TRUE(Enabled(page, IDC_UPD_KEYWORD));
            // Entry 4 is the binary mode, which the table below has to hold as "-kb".
            SendMessageA(keyword, CB_SETCURSEL, 4, 0);
            Click(page, IDC_UPD_PRUNE);
            CloseSheet(sheetWindow, true);
        });
        // OK writes the whole page to the table, including fields that are disabled. The checks
        // below therefore expect each key to be present, even where its choice is off.
        EXPECT_EQ(IDOK, sheet.DoModal());
    }
    const char* keys[] = {"CHECKOUT_RESETSTICKY", "CHECKOUT_PRUNEEMPTY",   "CHECKOUT_USEKEYWORDSUB",
                          "CHECKOUT_USEKEYWORD",  "CHECKOUT_GETCLEANCOPY", "CHECKOUT_CREATENEWDIR",
                          "CHECKOUT_DONTMERGE",   "CHECKOUT_MERGEBRANCH1", "CHECKOUT_MERGEBRANCH2",
                          "CHECKOUT_USEDEFAULTVER", "CHECKOUT_USEREVVER",  "CHECKOUT_USEDATEVER",
                          "CHECKOUT_GETREVVER",   "CHECKOUT_GETDATEVER",   "CHECKOUT_MERGETAG1",
                          "CHECKOUT_MERGETAG2"};
    for (const char* key : keys)
        EXPECT_TRUE(options.Contains(key)) << key;
    EXPECT_STREQ("-kb", options.Lookup("CHECKOUT_USEKEYWORD"));
    // cvs reads the letters after -k as the mode: the "(Default)" entry must ask for kv (a bare
    // "-kv" would strip every keyword to its value) and the locker entry for kvl.
    EXPECT_EQ("-kkv", CPageUpdateOpts::KeywordOption(CPageUpdateOpts::kKeywordEntries[0]));
    EXPECT_EQ("-kkvl", CPageUpdateOpts::KeywordOption(CPageUpdateOpts::kKeywordEntries[1]));
    EXPECT_EQ("-kv", CPageUpdateOpts::KeywordOption(CPageUpdateOpts::kKeywordEntries[5]));
    EXPECT_STREQ("1", options.Lookup("CHECKOUT_USEKEYWORDSUB"));
    EXPECT_STREQ("1", options.Lookup("CHECKOUT_PRUNEEMPTY"));
    EXPECT_STREQ("1", options.Lookup("CHECKOUT_DONTMERGE"));
    EXPECT_STREQ("0", options.Lookup("CHECKOUT_MERGEBRANCH2"));
    EXPECT_STREQ("1", options.Lookup("CHECKOUT_USEDEFAULTVER"));
    // The date is stored although the default version is chosen. It takes no part in the command
    // as long as its switch is off, which the exact command line checked below confirms.
    EXPECT_STRNE("", options.Lookup("CHECKOUT_GETDATEVER"));

    // The table, handed to the get command, gives its update options in their order.
    {
        IdeLines().clear();
        CCVSController controller(context.get());
        EXPECT_TRUE(controller.GetFiles({File("fifty.txt")}, &options)) << controller.GetLastErrorText();
        // The whole line is compared, so the unused date, tag and merge values in the table must
        // add nothing: only -P and -kb remain, in this order.
        EXPECT_TRUE(IdeSaw("cvs update -P -kb fifty.txt"));
    }

    // Every entry the list offers is a mode the server knows: a get with it succeeds and the
    // mode is the file's sticky option afterwards.
    for (const char* entry : CPageUpdateOpts::kKeywordEntries) {
        // Adds the entry's text to any failure inside the loop, which would otherwise not tell
        // which mode was wrong.
        SCOPED_TRACE(entry);
        CCVSStringMap chosen;
        chosen.Set("CHECKOUT_USEKEYWORDSUB", "1");
        chosen.Set("CHECKOUT_USEKEYWORD", CPageUpdateOpts::KeywordOption(entry));
        CCVSController controller(context.get());
        EXPECT_TRUE(controller.GetFiles({File("fifty.txt")}, &chosen)) << controller.GetLastErrorText();
        std::string entries;
        ASSERT_TRUE(ReadFileText(File("CVS\\Entries"), entries));
        const size_t line = entries.find("/fifty.txt/");
        ASSERT_NE(std::string::npos, line) << entries;
        // Cuts out the file's own line of CVS\Entries, so that an option of a neighbouring file
        // cannot satisfy the check.
        const std::string text = entries.substr(line, entries.find('\n', line) - line);
        // An Entries line reads /name/revision/time/options/tag, so the option stands between
        // slashes. Searching with them matters: "-kkv" is also the beginning of "-kkvl", but
        // "/-kkv/" is not found in "/-kkvl/".
        EXPECT_NE(std::string::npos, text.find("/" + CPageUpdateOpts::KeywordOption(entry) + "/")) << text;
    }
    {
        CCVSStringMap reset;
        // The last mode of the loop would otherwise stay with fifty.txt in the shared working copy
        // and follow it into later updates.
        reset.Set("CHECKOUT_RESETSTICKY", "1");
        CCVSController controller(context.get());
        EXPECT_TRUE(controller.GetFiles({File("fifty.txt")}, &reset)) << controller.GetLastErrorText();
    }

    // Reopened: the -kb entry is selected. Changes then cancelled leave the table alone.
    const std::string dateBefore = options.Lookup("CHECKOUT_GETDATEVER");
    {
        CDlgGetCmdOpts sheet(context.get(), "Get/Check-out Advanced Options...", nullptr);
        RunInNextModalLoop([&] {
            HWND sheetWindow = FindOwnWindows("Get/Check-out Advanced Options...").front();
            HWND page = PropSheet_GetCurrentPageHwnd(sheetWindow);
            HWND keyword = GetDlgItem(page, IDC_UPD_KEYWORD);
            // The page finds the entry again from the stored "-kb", since the table holds the
            // option and not the index.
            EXPECT_EQ(4, SendMessageA(keyword, CB_GETCURSEL, 0, 0));
            EXPECT_TRUE(Checked(page, IDC_UPD_PRUNE));
            Click(page, IDC_UPD_PRUNE);
            Click(page, IDC_UPD_MERGE1);
            CloseSheet(sheetWindow, false);
        });
        EXPECT_EQ(IDCANCEL, sheet.DoModal());
    }
    // The box was clicked off before Cancel, so a page that wrote each click straight to the table
    // would leave "0" here.
    EXPECT_STREQ("1", options.Lookup("CHECKOUT_PRUNEEMPTY"));
    EXPECT_STREQ("0", options.Lookup("CHECKOUT_MERGEBRANCH1"));
    EXPECT_EQ(dateBefore, options.Lookup("CHECKOUT_GETDATEVER"));
}

TEST_F(RepositoryTest, TagDialogListsTheRealTagsReversedAndFillsTheField) {
    CCVSStringMap& options = context->GetOptions();
    options.RemoveAll();
    std::vector<std::string> listed;
    // One watcher serves both openings of the tag dialog, first from the update sheet and then
    // from the check-in sheet. It has to exist before either, as each pick button blocks until the
    // dialog is answered.
    DialogWatcher tags("Select Tag", [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, IDC_TAGSEL_LIST);
        int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            char text[256] = {0};
            SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            listed.push_back(text);
        }
        SaveWindowPng(dialog, "repository-select-tag");
        // Index 1 of the reversed list is "start", the value expected in both fields.
        SendMessageA(list, LB_SETCURSEL, 1, 0);
        PressButton(dialog, IDOK);
    });
    std::string revisionTag, branchName;
    {
        CDlgGetCmdOpts sheet(context.get(), "Get/Check-out Advanced Options...", nullptr);
        RunInNextModalLoop([&] {
            HWND sheetWindow = FindOwnWindows("Get/Check-out Advanced Options...").front();
            HWND page = PropSheet_GetCurrentPageHwnd(sheetWindow);
            Click(page, IDC_UPD_REVVER);
            // Returns only after the watcher has pressed OK in the tag dialog, so the field can be
            // read on the next line.
            Click(page, IDC_UPD_PICKREVTAG);
            revisionTag = GetWindowTextOf(GetDlgItem(page, IDC_UPD_REVTAG));
            EXPECT_TRUE(Checked(page, IDC_UPD_REVVER)); // the clicks' state survives the redisplay
            CloseSheet(sheetWindow, true);
        });
        sheet.DoModal();
    }
    std::vector<std::string> expected = {"pendra", "start", "REL_1_0", "BR_1", "REL_1_1"};
    // Compared before the check-in sheet opens the dialog again, since the second opening appends
    // its tags to the same vector.
    EXPECT_EQ(expected, listed);
    EXPECT_EQ("start", revisionTag);
    EXPECT_STREQ("start", options.Lookup("CHECKOUT_GETREVVER"));
    EXPECT_STREQ("1", options.Lookup("CHECKOUT_USEREVVER"));
    {
        IdeLines().clear();
        CCVSController controller(context.get());
        EXPECT_TRUE(controller.GetFiles({File("fifty.txt")}, &options)) << controller.GetLastErrorText();
        EXPECT_TRUE(IdeSaw("cvs update -r start fifty.txt"));
        // CVS\Entries stores a sticky tag with a T before its name, so the update really pinned
        // the file to "start" and did not just fetch its contents.
        EXPECT_EQ("Tstart", CCVSPath(File("fifty.txt")).GetEntryTagDate());
    }

    {
        CDlgCheckInOpts sheet(context.get(), "Check-in Advanced Options...", nullptr);
        RunInNextModalLoop([&] {
            HWND sheetWindow = FindOwnWindows("Check-in Advanced Options...").front();
            HWND page = PropSheet_GetCurrentPageHwnd(sheetWindow);
            EXPECT_FALSE(Enabled(page, IDC_CI_BRANCHNAME));
            // The pick button follows the check box here, unlike on the update page, where the
            // pick buttons work before their option is chosen.
            EXPECT_FALSE(Enabled(page, IDC_CI_PICKBRANCH));
            Click(page, IDC_CI_BRANCH);
            EXPECT_TRUE(Enabled(page, IDC_CI_BRANCHNAME) && Enabled(page, IDC_CI_PICKBRANCH));
            Click(page, IDC_CI_PICKBRANCH);
            branchName = GetWindowTextOf(GetDlgItem(page, IDC_CI_BRANCHNAME));
            Click(page, IDC_CI_FORCE);
            SaveWindowPng(sheetWindow, "repository-checkin-options");
            Click(page, IDC_CI_BRANCH); // off again: the name is still written
            EXPECT_FALSE(Enabled(page, IDC_CI_BRANCHNAME));
            EXPECT_FALSE(Enabled(page, IDC_CI_PICKBRANCH));
            CloseSheet(sheetWindow, true);
        });
        EXPECT_EQ(IDOK, sheet.DoModal());
    }
    EXPECT_EQ("start", branchName);
    EXPECT_STREQ("start", options.Lookup("COMMIT_BRANCHNAME"));
    // The name and its switch are stored separately: the name survives for the next opening while
    // "0" says that it is not in use.
    EXPECT_STREQ("0", options.Lookup("COMMIT_BRANCH"));
    EXPECT_STREQ("1", options.Lookup("COMMIT_FORCED"));
    EXPECT_STREQ("0", options.Lookup("COMMIT_CHECKEDITS"));
    // Once for each sheet; a third opening, or a pick button that did nothing, would change the
    // count.
    EXPECT_EQ(2, tags.Seen());
}

} // namespace
