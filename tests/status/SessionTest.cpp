// An IDE's day against the loopback server, through the exports: status glyphs at each
// step, check-out, edit, check-in with a comment typed into the comment dialog, add,
// remove, rename, get of another user's changes, undo check-out, the populate list and
// the placeholders. What reaches the repository is read back with the reference client.
#include "StatusTestUtil.h"
#include "UiTestUtil.h"
#include "WinTestUtil.h"

#include "api/ReadOnlyMarking.h"
#include "api/SccApi.h"
#include "engine/CVSContext.h"
#include "settings/CVSSettings.h"
#include "resources/resource.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

const LONG kOut = 0x1003;

// What the IDE's output window shows, for the messages of failed checks.
std::string& IdeText() {
    static std::string text;
    return text;
}
LONG __cdecl IdeOutput(LPCSTR text, DWORD) {
    IdeText() += text;
    IdeText() += "\n";
    return 0;
}

struct Populated {
    std::vector<std::pair<std::string, LONG>> files;
    static BOOL __cdecl Add(LPVOID data, BOOL, LONG status, LPCSTR name) {
        std::string file = name;
        static_cast<Populated*>(data)->files.emplace_back(file.substr(file.find_last_of('\\') + 1), status);
        return TRUE;
    }
};

// The visible dialog with the given caption, or null.
HWND FindDialog(const char* caption) {
    return FindWindowA("#32770", caption);
}

class SessionTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        IdeText().clear();
        fixture = ReadFixture(SERVER_DIR);
        ASSERT_FALSE(fixture["REPO"].empty()) << "no fixture.env in " << SERVER_DIR;
        repo = fixture["REPO"];
        wc = ReferenceCheckout(fixture["CVSROOT_ALICE"], PasswordOf(fixture["USERS"], "alice"), "statusmod", "wc-session");
        ASSERT_FALSE(wc.empty());
        CCVSSettings& settings = GetSettings();
        // Only has to exist: the library talks to the server itself. Not this program: a
        // root that names a local repository would start it as the cvs server.
        char system[MAX_PATH] = {0};
        GetSystemDirectoryA(system, MAX_PATH);
        settings.SetCvsExePath(std::string(system) + "\\hostname.exe");
        settings.SetHideStatusUI(true);
        settings.SetUseCompression(false);
        settings.SetUseUnixLF(false);
        settings.SetIndependentMode(true);
        settings.SetWarnOnEdit(false);
        settings.SetNoCheckoutUpdates(false);
        settings.SetUseComments(false);
        settings.SetAutoCommit(true);
        settings.SetMruTemplate(""); // no template fills the comment dialog
        ide = CreateWindowExA(0, "STATIC", "IDE", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                              nullptr, nullptr, nullptr);
        char name[SCC_NAME_LEN + 1], label[SCC_AUXLABEL_LEN + 1];
        LONG caps = 0, checkoutComment = 0, comment = 0;
        ASSERT_EQ(SCC_OK,
                  SccInitialize(&context, ide, "SessionTest", name, &caps, label, &checkoutComment, &comment));
        // The project as SccOpenProject binds it.
        CCVSContext* bound = static_cast<CCVSContext*>(context);
        bound->SetTextOutProc(&IdeOutput);
        bound->SetProjectName("statusmod");
        bound->SetLocalPath(wc);
        bound->SetCvsRoot(fixture["CVSROOT_ALICE"]);
        bound->SetPassword(PasswordOf(fixture["USERS"], "alice"));
    }
    void TearDown() override {
        SccUninitialize(context);
        DestroyWindow(ide);
        GetSettings() = saved;
        UiTest::TearDown();
    }

    std::string At(const std::string& relative) const { return wc + "\\" + relative; }
    std::string UnixAt(const std::string& relative) const {
        std::string path = std::string(STATUS_SCRATCH) + "/wc-session/" + relative;
        std::replace(path.begin(), path.end(), '\\', '/');
        return path;
    }
    std::vector<LONG> Query(std::vector<std::string> names) {
        std::vector<LPCSTR> texts;
        for (const std::string& name : names)
            texts.push_back(name.c_str());
        std::vector<LONG> status(names.size(), -2);
        EXPECT_EQ(SCC_OK, SccQueryInfo(context, static_cast<LONG>(texts.size()), texts.data(), status.data()));
        return status;
    }
    LONG Status(const std::string& relative) { return Query({At(relative)})[0]; }
    std::vector<LPCSTR> Names(const std::vector<std::string>& names) {
        std::vector<LPCSTR> texts;
        for (const std::string& name : names)
            texts.push_back(name.c_str());
        return texts;
    }
    bool ReadOnly(const std::string& relative) { return AttributesOf(At(relative)) & FILE_ATTRIBUTE_READONLY; }
    std::string Content(const std::string& relative) {
        std::string text;
        ReadFileText(At(relative), text);
        return text;
    }
    // A reference client command in the scratch folder, on the repository itself.
    UnixResult Reference(const std::string& command) {
        return RunUnix("cd '" + std::string(STATUS_SCRATCH) + "'\nexport HOME='" + STATUS_SCRATCH + "'\n" + command +
                       "\nchown -R --reference='" + repo + "/CVSROOT' '" + repo + "'");
    }
    // Another user's change, committed from a checkout of their own.
    void OtherUserCommits(const std::string& script) {
        UnixResult r = Reference("rm -rf other && cvs -Q -f -d '" + repo + "' checkout -d other statusmod && cd other\n" +
                                 script);
        ASSERT_EQ(0, r.code) << r.output;
    }

    CCVSSettings saved = GetSettings();
    std::map<std::string, std::string> fixture;
    std::string repo;
    std::string wc;
    HWND ide = nullptr;
    void* context = nullptr;
};

TEST_F(SessionTest, ADayOfCheckOutEditCheckInAddRemoveRenameGetAndUndo) {
    // Morning: everything fresh, and read-only once the query has answered.
    EXPECT_EQ(SCC_STATUS_CONTROLLED, Status("session\\keep.txt"));
    WaitForReadOnlyMarking();
    EXPECT_TRUE(ReadOnly("session\\keep.txt"));

    // Check out, edit: checked out by the user, from the pristine copy as from the time.
    std::vector<std::string> keep = {At("session\\keep.txt")};
    EXPECT_EQ(SCC_OK, SccCheckout(context, ide, 1, Names(keep).data(), "", 0, nullptr));
    EXPECT_FALSE(ReadOnly("session\\keep.txt"));
    EXPECT_TRUE(PathExists(At("session\\CVS\\Base\\keep.txt")));
    EXPECT_EQ(kOut, Status("session\\keep.txt"));
    WriteText(At("session\\keep.txt"), "session\nedited by alice\n");
    ShiftWriteTime(At("session\\keep.txt"), 5);
    EXPECT_EQ(kOut, Status("session\\keep.txt"));

    // Check in with a two-line comment typed into the comment dialog.
    GetSettings().SetUseComments(true);
    std::string caption;
    std::function<void()> answer = [&] {
        HWND dialog = FindDialog("Checkin Comments");
        if (!dialog) { // not up yet: look again at the next tick
            RunInNextModalLoop(answer, 100);
            return;
        }
        caption = "Checkin Comments";
        HWND edit = GetDlgItem(dialog, IDC_COMMENT_TEXT);
        TypeText(edit, "Keep the session file");
        SendMessageA(edit, WM_CHAR, '\r', 1);
        TypeText(edit, "second line of the comment");
        SendMessageA(GetDlgItem(dialog, IDC_COMMENT_DONOTDISPLAY), BM_CLICK, 0, 0);
        SendMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    };
    RunInNextModalLoop(answer, 100);
    EXPECT_EQ(SCC_OK, SccCheckin(context, ide, 1, Names(keep).data(), "", 0, nullptr));
    EXPECT_EQ("Checkin Comments", caption);
    EXPECT_FALSE(GetSettings().GetUseComments()) << "\"Do not display\" switches the prompt off";
    UnixResult log = Reference("cvs -f -d '" + repo + "' rlog -N statusmod/session/keep.txt");
    EXPECT_NE(std::string::npos, log.output.find("Keep the session file\nsecond line of the comment\n")) << log.output;
    EXPECT_EQ(SCC_STATUS_CONTROLLED, Status("session\\keep.txt"));
    EXPECT_TRUE(ReadOnly("session\\keep.txt"));
    EXPECT_FALSE(PathExists(At("session\\CVS\\Base\\keep.txt")));

    // Add a file and a new folder with a file, committed at once (AUTOCOMMIT).
    WriteText(At("session\\added.txt"), "added\n");
    CreateDirectoryA(At("session\\newdir").c_str(), nullptr);
    WriteText(At("session\\newdir\\n.txt"), "new folder\n");
    std::vector<std::string> added = {At("session\\added.txt"), At("session\\newdir\\n.txt")};
    LONG flags[2] = {0, 0};
    EXPECT_EQ(SCC_OK, SccAdd(context, ide, 2, Names(added).data(), "added by alice", flags, nullptr));
    UnixResult listing = Reference("cvs -f -d '" + repo + "' rls -R statusmod/session");
    EXPECT_NE(std::string::npos, listing.output.find("added.txt")) << listing.output;
    EXPECT_NE(std::string::npos, listing.output.find("n.txt")) << listing.output;
    EXPECT_EQ(SCC_STATUS_CONTROLLED, Status("session\\added.txt"));
    EXPECT_EQ(SCC_STATUS_CONTROLLED, Status("session\\newdir\\n.txt"));

    // Without AUTOCOMMIT the file waits for its check-in.
    GetSettings().SetAutoCommit(false);
    WriteText(At("session\\later.txt"), "later\n");
    std::vector<std::string> later = {At("session\\later.txt")};
    EXPECT_EQ(SCC_OK, SccAdd(context, ide, 1, Names(later).data(), "added later", flags, nullptr));
    listing = Reference("cvs -f -d '" + repo + "' rls statusmod/session");
    EXPECT_EQ(std::string::npos, listing.output.find("later.txt")) << listing.output;
    EXPECT_EQ(kOut, Status("session\\later.txt"));
    EXPECT_EQ(SCC_OK, SccCheckin(context, ide, 1, Names(later).data(), "later, checked in", 0, nullptr));
    listing = Reference("cvs -f -d '" + repo + "' rls statusmod/session");
    EXPECT_NE(std::string::npos, listing.output.find("later.txt")) << listing.output;
    GetSettings().SetAutoCommit(true);

    // Remove.
    EXPECT_EQ(SCC_OK, SccRemove(context, ide, 1, Names(added).data(), "not needed", 0, nullptr));
    listing = Reference("cvs -f -d '" + repo + "' rls statusmod/session");
    EXPECT_EQ(std::string::npos, listing.output.find("added.txt")) << listing.output;
    EXPECT_EQ(SCC_STATUS_NOTCONTROLLED, Status("session\\added.txt"));

    // Rename within a folder (the IDE renames on disk first).
    ASSERT_TRUE(MoveFileA(At("session\\later.txt").c_str(), At("session\\renamed.txt").c_str()));
    EXPECT_EQ(SCC_OK, SccRename(context, ide, At("session\\later.txt").c_str(), At("session\\renamed.txt").c_str()));
    // The rename reaches the repository with the check-in of both names.
    std::vector<std::string> both = {At("session\\later.txt"), At("session\\renamed.txt")};
    EXPECT_EQ(SCC_OK, SccCheckin(context, ide, 2, Names(both).data(), "renamed", 0, nullptr)) << IdeText();
    listing = Reference("cvs -f -d '" + repo + "' rls statusmod/session");
    EXPECT_NE(std::string::npos, listing.output.find("renamed.txt")) << listing.output;
    EXPECT_EQ(std::string::npos, listing.output.find("later.txt")) << listing.output;

    // A folder moved into another folder leaves version control, without cvs.
    ASSERT_TRUE(MoveFileA(At("session\\newdir").c_str(), At("sub\\newdir").c_str()));
    EXPECT_EQ(SCC_OK, SccRename(context, ide, At("session\\newdir").c_str(), At("sub\\newdir").c_str()));
    EXPECT_FALSE(PathExists(At("sub\\newdir\\CVS")));
    EXPECT_TRUE(PathExists(At("sub\\CVS\\Entries")));

    // Get brings another user's changes: single files, a folder, a folder tree.
    OtherUserCommits("printf 'session\\nchanged by bob\\n' > session/keep.txt\n"
                     "printf 'bob new\\n' > session/bob.txt && cvs -Q add session/bob.txt\n"
                     "printf 'inner by bob\\n' > sub/inner/i.txt\n"
                     "cvs -Q commit -m 'bob was here'");
    EXPECT_EQ(SCC_OK, SccGet(context, ide, 1, Names(keep).data(), 0, nullptr));
    EXPECT_EQ(std::string::npos, Content("session\\keep.txt").find("alice")) << Content("session\\keep.txt");
    EXPECT_NE(std::string::npos, Content("session\\keep.txt").find("changed by bob"));
    std::vector<std::string> session = {At("session")};
    EXPECT_EQ(SCC_OK, SccGet(context, ide, 1, Names(session).data(), SCC_GET_ALL, nullptr));
    EXPECT_TRUE(PathExists(At("session\\bob.txt")));
    EXPECT_EQ(std::string::npos, Content("sub\\inner\\i.txt").find("bob")) << "SCC_GET_ALL alone does not recurse";
    std::vector<std::string> top = {At("sub")};
    EXPECT_EQ(SCC_OK, SccGet(context, ide, 1, Names(top).data(), SCC_GET_ALL | SCC_GET_RECURSIVE, nullptr));
    EXPECT_NE(std::string::npos, Content("sub\\inner\\i.txt").find("bob"));
    std::vector<std::string> none;
    EXPECT_EQ(SCC_E_NONSPECIFICERROR, SccGet(context, ide, 0, Names(none).data(), 0, nullptr));

    // Undo check-out restores the repository's content.
    EXPECT_EQ(SCC_OK, SccCheckout(context, ide, 1, Names(keep).data(), "", 0, nullptr));
    WriteText(At("session\\keep.txt"), "to be thrown away\n");
    EXPECT_EQ(SCC_OK, SccUncheckout(context, ide, 1, Names(keep).data(), 0, nullptr));
    EXPECT_NE(std::string::npos, Content("session\\keep.txt").find("changed by bob")) << Content("session\\keep.txt");
    EXPECT_TRUE(ReadOnly("session\\keep.txt"));
    EXPECT_FALSE(PathExists(At("session\\CVS\\Base\\keep.txt")));
    EXPECT_EQ(SCC_STATUS_CONTROLLED, Status("session\\keep.txt"));
}

TEST_F(SessionTest, ACheckOutRightAfterTheFirstQueryKeepsItsFileWritable) {
    // The IDE opens the solution and the user checks a file out before its fresh files
    // have all been made read-only.
    std::vector<std::string> many;
    for (int i = 0; i < 30; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "many\\m%02d.txt", i);
        many.push_back(At(name));
    }
    std::vector<LONG> expected(many.size(), SCC_STATUS_CONTROLLED);
    EXPECT_EQ(expected, Query(many));
    std::vector<std::string> first = {many[0]};
    EXPECT_EQ(SCC_OK, SccCheckout(context, ide, 1, Names(first).data(), "", 0, nullptr)) << IdeText();
    WaitForReadOnlyMarking();
    EXPECT_FALSE(ReadOnly("many\\m00.txt"));

    // The next query finishes what the check-out stopped, and leaves the checked-out file be.
    expected[0] = kOut;
    EXPECT_EQ(expected, Query(many));
    WaitForReadOnlyMarking();
    EXPECT_FALSE(ReadOnly("many\\m00.txt"));
    for (size_t i = 1; i < many.size(); ++i)
        EXPECT_TRUE(AttributesOf(many[i]) & FILE_ATTRIBUTE_READONLY) << many[i];
    EXPECT_EQ(expected, Query(many)) << "the same answers once the files are read-only";
}

TEST_F(SessionTest, PlaceholdersAreAnsweredWithoutCvs) {
    std::string placeholder = At("session\\~sak1234.tmp");
    WriteText(placeholder, "placeholder\n");
    SetFileAttributesA(placeholder.c_str(), FILE_ATTRIBUTE_READONLY);
    std::vector<std::string> names = {placeholder, At("session\\keep.txt")};
    LONG flags[2] = {0, 0};
    DWORD keepAttributes = AttributesOf(At("session\\keep.txt"));
    // The server is out of reach for this context: any cvs command would fail.
    static_cast<CCVSContext*>(context)->SetCvsRoot(":pserver:nobody@127.0.0.1:1/nowhere");
    EXPECT_EQ(SCC_OK, SccCheckout(context, ide, 2, Names(names).data(), "", 0, nullptr));
    EXPECT_FALSE(AttributesOf(placeholder) & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(keepAttributes, AttributesOf(At("session\\keep.txt"))) << "only the placeholder was touched";
    EXPECT_FALSE(PathExists(At("session\\CVS\\Base\\~sak1234.tmp")));
    EXPECT_EQ(SCC_OK, SccUncheckout(context, ide, 2, Names(names).data(), 0, nullptr));
    EXPECT_TRUE(AttributesOf(placeholder) & FILE_ATTRIBUTE_READONLY);
    SetFileAttributesA(placeholder.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(SCC_OK, SccAdd(context, ide, 2, Names(names).data(), "", flags, nullptr));
    EXPECT_TRUE(AttributesOf(placeholder) & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(SCC_OK, SccRemove(context, ide, 2, Names(names).data(), "", 0, nullptr));
    EXPECT_FALSE(PathExists(placeholder));
    EXPECT_TRUE(PathExists(At("session\\keep.txt")));
}

TEST_F(SessionTest, PopulateListOfFoldersAndTheFetchOfAMissingFolder) {
    // Another user adds a file the working copy does not have yet; one local file is gone.
    OtherUserCommits("printf 'pop 4\\n' > pop/p4.txt && cvs -Q add pop/p4.txt && cvs -Q commit -m p4");
    DeleteFileA(At("pop\\p2.txt").c_str());
    std::vector<std::string> pop = {At("pop")};
    Populated get;
    EXPECT_EQ(SCC_OK, SccPopulateList(context, SCC_COMMAND_GET, 1, Names(pop).data(), &Populated::Add, &get,
                                      nullptr, SCC_PL_DIR));
    std::sort(get.files.begin(), get.files.end());
    EXPECT_EQ((std::vector<std::pair<std::string, LONG>>{{"p1.txt", 1}, {"p2.txt", 1}, {"p3.txt", 1}, {"p4.txt", 1}}),
              get.files);

    std::vector<std::string> p1 = {At("pop\\p1.txt")};
    EXPECT_EQ(SCC_OK, SccCheckout(context, ide, 1, Names(p1).data(), "", 0, nullptr));
    Populated undo;
    EXPECT_EQ(SCC_OK, SccPopulateList(context, SCC_COMMAND_UNCHECKOUT, 1, Names(pop).data(), &Populated::Add,
                                      &undo, nullptr, SCC_PL_DIR));
    EXPECT_EQ((std::vector<std::pair<std::string, LONG>>{{"p1.txt", SCC_STATUS_CHECKEDOUT}}), undo.files);

    // A folder of the project lost on disk comes back from the repository at the next
    // query; a folder the repository lacks is not made.
    UnixResult removed = RunUnix("rm -rf '" + UnixAt("fetchme") + "'");
    ASSERT_EQ(0, removed.code);
    std::vector<LONG> status = Query({At("fetchme\\f1.txt"), At("fetchme\\f2.txt"), At("nothere\\x.txt")});
    EXPECT_EQ((std::vector<LONG>{1, 1, 0}), status) << IdeText();
    EXPECT_TRUE(PathExists(At("fetchme\\f2.txt")));
    EXPECT_FALSE(PathExists(At("nothere")));
}

} // namespace
