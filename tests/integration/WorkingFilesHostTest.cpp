// The working-file operations of the controller on a real working copy against the loopback
// server, through the real cvs2ntlib.dll; what they changed is read back with the reference
// Linux client (refclient.py), as a second user would see it.
#include "DialogWatcher.h"
#include "RefClient.h"
#include "ScratchFolder.h"
#include "UiTestUtil.h"
#include "WinTestUtil.h"

#include "engine/CVSContext.h"
#include "operations/CVSController.h"
#include "settings/CVSSettings.h"
#include "resources/resource.h"
#include "workcopy/CVSEntries.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// The lines live in a function-local static because the output callback gets no pointer to the
// fixture. The reference returned is to the one shared list, so clearing it through any call
// clears it for the callback too.
std::vector<std::string>& Output() {
    static std::vector<std::string> lines;
    return lines;
}
// Matches the library's text callback, which carries no user data. The text is copied into the
// list, so it may be looked at long after the call; it must not be null.
LONG __cdecl CollectOutput(LPCSTR text, DWORD) {
    Output().push_back(text);
    return 0;
}
// Looks for the part inside one collected text at a time; a phrase split over two callback calls
// is not found.
bool OutputHas(const std::string& part) {
    for (const std::string& line : Output())
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

// Replaces the whole file. The attributes are reset first because CREATE_ALWAYS is refused on a
// read-only file, and working files here are often read-only. The bytes go out as given, so "\n"
// stays a single LF.
void WriteText(const std::string& path, const std::string& text) {
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}
// Drops each CR, so "a\r\nb" reads as "a\nb" and the tests can compare with "\n" whichever line
// ending the checkout wrote.
std::string ReadText(const std::string& path) {
    std::string text;
    ReadFileText(path, text);
    std::string plain;
    for (char c : text)
        if (c != '\r')
            plain += c;
    return plain;
}
// INVALID_FILE_ATTRIBUTES has all bits set, the read-only bit among them. Without the first check
// a missing file would count as read-only.
bool IsReadOnly(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

// Any file of this name anywhere below `folder`.
bool FindBelow(const std::string& folder, const std::string& name) {
    // Depth-first search, ignoring case; a folder of that name counts as well as a file. A folder
    // that cannot be listed counts as not holding the name.
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    bool seen = false;
    do {
        std::string entry = found.cFileName;
        // Following these two would recurse without end. In a do-while, continue goes to the
        // condition, so FindNextFileA still moves on to the next entry.
        if (entry == "." || entry == "..")
            continue;
        if (_stricmp(entry.c_str(), name.c_str()) == 0)
            seen = true;
        else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            seen = FindBelow(folder + "\\" + entry, name);
    } while (!seen && FindNextFileA(find, &found));
    // Reached on a hit as well as at the end of the listing, so each level of the recursion closes
    // its own handle.
    FindClose(find);
    return seen;
}

// Each test plays two users: alice works through the library by way of context, and bob works
// through the reference client in a folder of his own. SetUp logs in nobody: the library gets the
// password through the context, the reference client inside the root string.
class WorkingFilesHostTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        server = FixtureValues(std::string(SERVER_DIR) + "/fixture.env");
        // Ready shows only that refclient.env gave a port and a root; no connection is tried. If
        // it fails, gtest skips the test body but still runs TearDown, with context still null.
        ASSERT_TRUE(reference.Ready()) << "refclient.py is not running for " << SERVER_DIR;
        root = server["CVSROOT_ALICE"];
        password = "alice-pw";
        // root stays without the password for the library; aliceRoot and bobRoot carry it. For
        // example ":pserver:bob@host:1/repo" becomes ":pserver:bob:PASSWORD@host:1/repo".
        aliceRoot = RootWithPassword(root, password);
        bobRoot = RootWithPassword(server["CVSROOT_BOB"], "bob-pw");
        // The list is static and outlives the fixture, so texts of an earlier test would otherwise
        // satisfy OutputHas in this one.
        Output().clear();
        char program[MAX_PATH] = {0};
        GetModuleFileNameA(nullptr, program, MAX_PATH);
        CCVSSettings& settings = GetSettings();
        settings.SetCvsExePath(program);
        // The settings object is shared by the whole process. The options that change how files
        // are fetched, edited or committed are pinned here, so that a test does not depend on what
        // was set before it.
        settings.SetHideStatusUI(false);
        settings.SetUseCompression(false);
        settings.SetUseUnixLF(false);
        settings.SetIndependentMode(false);
        settings.SetWarnOnEdit(false);
        settings.SetNoCheckoutUpdates(false);
        settings.SetExclusiveLock(false);
        settings.SetAutoCommit(false);
        context = std::make_unique<CCVSContext>(nullptr);
        // Set before the first command, so OutputHas can also see what the checkout printed.
        context->SetTextOutProc(&CollectOutput);
        context->SetCvsRoot(root);
        context->SetPassword(password);
    }
    // Runs after a failed ASSERT too. Restoring the whole settings object therefore also undoes an
    // AUTOCOMMIT switched on by a test that stopped halfway.
    void TearDown() override {
        context.reset();
        ClearEntriesCache();
        GetSettings() = savedSettings;
        UiTest::TearDown();
    }

    // A new module made by the reference client from `files` (name, content).
    void ImportModule(const std::string& module, const std::vector<std::pair<std::string, std::string>>& files) {
        // The source folder has its own "src-" name below the helper's root, so it cannot be mixed
        // up with bob's "bob-" working copy of the same module.
        const std::string source = "src-" + module;
        CreateDirectoryA(reference.Path(source).c_str(), nullptr);
        for (const auto& file : files)
            WriteText(reference.Path(source) + "\\" + file.first, file.second);
        // cvs import takes the tree of the current folder, hence the run inside source. The last
        // two arguments are the vendor and release tags that import demands. An imported file
        // starts at 1.1, so its first commit makes 1.2, which the tests rely on.
        ReferenceResult imported =
            reference.Run(source, {"-Q", "-d", aliceRoot, "import", "-m", "test data", module, "vendor", "start"});
        // A failed ASSERT leaves only this helper; the test that called it goes on and fails at
        // its later steps.
        ASSERT_EQ(0, imported.code) << imported.err;
    }
    // Bob's own working copy of `module`, made by the reference client.
    std::string BobCheckout(const std::string& module) {
        // The name returned is relative to the helper's root: pass it to Bob as the folder, or to
        // reference.Path to get at the files from Windows.
        const std::string folder = "bob-" + module;
        ReferenceResult done = reference.Run(".", {"-Q", "-d", bobRoot, "checkout", "-d", folder, module});
        // EXPECT and not ASSERT, because ASSERT contains a plain return and does not compile in a
        // function that returns a value.
        EXPECT_EQ(0, done.code) << done.err;
        return folder;
    }
    // A failing reference command fails the test: the checks after it read "absent" from
    // its output, which a command that printed nothing would always pass.
    ReferenceResult Bob(const std::string& folder, const std::vector<std::string>& args) {
        ReferenceResult result = reference.Run(folder, args);
        // An unreachable helper fails here as well, since the code then keeps its initial -1. args
        // must not be empty because the message names its last element.
        EXPECT_EQ(0, result.code) << args.back() << ": " << result.err;
        return result;
    }
    // What the repository holds now, file by file: "path revision" lines of a recursive listing.
    std::string RepositoryFiles(const std::string& module) {
        // rls -e prints lines in the form of CVS/Entries under a "folder:" header for each folder.
        // Removed files are left out, so a missing name means that the file is gone from the head
        // of the repository.
        ReferenceResult listed = reference.Run(".", {"-Q", "-d", aliceRoot, "rls", "-e", "-R", module});
        EXPECT_EQ(0, listed.code) << listed.err;
        std::string files, header;
        size_t start = 0;
        while (start < listed.out.size()) {
            size_t end = listed.out.find('\n', start);
            // Without a final newline end is npos; the length is then far too large and substr
            // cuts it to the rest of the text, so the last line is still read.
            std::string line = listed.out.substr(start, end - start);
            start = end == std::string::npos ? listed.out.size() : end + 1;
            if (!line.empty() && line.back() == ':')
                header = line.substr(0, line.size() - 1);
            else if (!line.empty() && line[0] == '/') {
                // With header "wf1" and line "/b.txt/1.2/...", second is 6 and third is 10, which
                // gives "b.txt" and "1.2", so "wf1/b.txt 1.2". Folder lines start with "D/" and
                // match neither branch.
                size_t second = line.find('/', 1), third = line.find('/', second + 1);
                files += header + "/" + line.substr(1, second - 1) + " " + line.substr(second + 1, third - second - 1) +
                         "\n";
            }
        }
        return files;
    }
    // Our own checkout of the module with the library, bound as a project would be.
    std::string Checkout(const std::string& module) {
        // The checkout runs in the scratch folder, where cvs creates a folder named after the
        // module.
        CCVSController controller(context.get());
        CCVSArgs args;
        args.Add("checkout");
        args.Add(module);
        EXPECT_TRUE(context->RunIn(work.Path(), args)) << context->GetErrorText();
        std::string folder = work.Path() + "\\" + module;
        // From here on the context points at the new working copy. This comes after the checkout
        // because the folder does not exist before it.
        context->SetLocalPath(folder);
        context->SetProjectName(module);
        return folder;
    }

    // A copy taken when the fixture is constructed, before SetUp changes anything.
    CCVSSettings savedSettings = GetSettings();
    std::map<std::string, std::string> server;
    ReferenceClient reference{SERVER_DIR};
    std::string root, password, aliceRoot, bobRoot;
    ScratchFolder work{"pendra-workfiles"};
    // Made in SetUp and dropped in TearDown, so a helper that uses it may be called only between
    // the two.
    std::unique_ptr<CCVSContext> context;
};

TEST_F(WorkingFilesHostTest, GetCheckOutUndoAndCheckInAsTheReferenceClientSeesThem) {
    // The tick count gives each run a fresh module, so files and revisions left in the repository
    // by earlier runs do not disturb the checks.
    const std::string module = "wf" + std::to_string(GetTickCount());
    ImportModule(module, {{"a.txt", "alpha\n"}, {"b.txt", "beta\n"}});
    // Alice checks out before bob commits, so her copy is out of date and GetFiles has something
    // to bring in.
    const std::string wc = Checkout(module);
    const std::string a = wc + "\\a.txt", b = wc + "\\b.txt";
    const std::string bob = BobCheckout(module);

    // Another user's commit comes in with an update.
    WriteText(reference.Path(bob) + "\\a.txt", "alpha\nfrom bob\n");
    ASSERT_EQ(0, Bob(bob, {"-Q", "-d", bobRoot, "commit", "-m", "bob's change", "a.txt"}).code);
    {
        // Each operation gets its own controller in its own scope, so only the context and the
        // disk carry state from one step to the next.
        CCVSController controller(context.get());
        ASSERT_TRUE(controller.GetFiles({a}, nullptr)) << controller.GetLastErrorText();
    }
    EXPECT_EQ("alpha\nfrom bob\n", ReadText(a));

    // Check-out runs edit: the reference client's editors shows alice; the file is writable.
    {
        CCVSController controller(context.get());
        ASSERT_TRUE(controller.CheckOutFiles({a}, nullptr)) << controller.GetLastErrorText();
    }
    EXPECT_FALSE(IsReadOnly(a));
    // Asked from bob's working copy, so the answer comes from the server and not from anything
    // kept in alice's folder.
    ReferenceResult editors = Bob(bob, {"-d", bobRoot, "editors", "a.txt"});
    EXPECT_NE(std::string::npos, editors.out.find("a.txt\talice")) << editors.out << editors.err;

    // Undo check-out: the local change goes, the edit ends, the file is read-only again.
    // The IDE's Undo Check Out is the user's answer: cvs's own "revert changes?" is never shown.
    std::vector<std::string> questions;
    // Lives until the end of the test. It answers Yes so that an unexpected alert cannot hang the
    // run, and keeps the text so that the check below can fail on it.
    DialogWatcher alert("CVS Alert", [&](HWND box) {
        for (const std::string& text : WindowTexts(box))
            if (text.find("revert") != std::string::npos)
                questions.push_back(text);
        PressButton(box, IDYES);
    });
    // Gives the undo a real change to discard; without it the comparison below would pass even if
    // the undo left the file alone.
    WriteText(a, "a change to throw away\n");
    {
        CCVSController controller(context.get());
        ASSERT_TRUE(controller.UndoCheckOut({a})) << controller.GetLastErrorText();
    }
    EXPECT_EQ("alpha\nfrom bob\n", ReadText(a));
    // The streamed part runs only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(questions.empty()) << questions.front();
    EXPECT_TRUE(IsReadOnly(a));
    editors = Bob(bob, {"-d", bobRoot, "editors", "a.txt"});
    EXPECT_EQ(std::string::npos, editors.out.find("alice")) << editors.out;

    // Check-in: a new revision with the comment; the file ends read-only and unedited.
    {
        CCVSController controller(context.get());
        ASSERT_TRUE(controller.CheckOutFiles({b}, nullptr)) << controller.GetLastErrorText();
    }
    WriteText(b, "beta\nchecked in\n");
    // The comment is held by the context and has to be set before the check-in that uses it.
    context->SetComment("the check-in comment");
    {
        CCVSController controller(context.get());
        ASSERT_TRUE(controller.CheckInFiles({b}, false, nullptr)) << controller.GetLastErrorText();
    }
    EXPECT_TRUE(IsReadOnly(b));
    // cvs edit keeps the unedited copy in CVS\Base; one left behind would show that the edit had
    // not been ended.
    EXPECT_FALSE(PathExists(wc + "\\CVS\\Base\\b.txt"));
    // rlog reads the repository and needs no working copy, so it can run in the helper's root.
    ReferenceResult log = reference.Run(".", {"-d", aliceRoot, "rlog", "-N", "-r1.2", module + "/b.txt"});
    EXPECT_EQ(0, log.code) << log.err;
    EXPECT_NE(std::string::npos, log.out.find("revision 1.2\n")) << log.out << log.err;
    EXPECT_NE(std::string::npos, log.out.find("the check-in comment")) << log.out;
    editors = Bob(bob, {"-d", bobRoot, "editors", "b.txt"});
    EXPECT_EQ(std::string::npos, editors.out.find("alice")) << editors.out;
    // The newline closes the revision, so 1.2 cannot match 1.20.
    EXPECT_NE(std::string::npos, RepositoryFiles(module).find(module + "/b.txt 1.2\n"));
}

TEST_F(WorkingFilesHostTest, AddRemoveRenameAndAFileInTheWay) {
    const std::string module = "wa" + std::to_string(GetTickCount());
    ImportModule(module, {{"keep.txt", "keep\n"}, {"gone.txt", "gone\n"}, {"auto.txt", "auto\n"},
                          {"old.txt", "old name\n"}});
    const std::string wc = Checkout(module);
    context->SetComment("work of alice");

    // A file in a new subfolder: the folders are added level by level, then the file.
    CreateDirectoryA((wc + "\\sub1").c_str(), nullptr);
    // CreateDirectoryA makes one level at a time, so the parent comes first.
    CreateDirectoryA((wc + "\\sub1\\sub2").c_str(), nullptr);
    const std::string added = wc + "\\sub1\\sub2\\new.txt";
    WriteText(added, "new file\n");
    {
        CCVSController controller(context.get());
        ASSERT_TRUE(controller.AddFile(added, nullptr)) << controller.GetLastErrorText();
        // AddFile only schedules the file; the check-in creates revision 1.1, which the listing
        // below looks for.
        ASSERT_TRUE(controller.CheckInFiles({added}, false, nullptr)) << controller.GetLastErrorText();
    }
    EXPECT_TRUE(OutputHas("cvs add sub1"));
    // A single add of the whole path would not contain this text, so it proves a separate step for
    // the second level.
    EXPECT_TRUE(OutputHas("cvs add sub2"));
    std::string files = RepositoryFiles(module);
    EXPECT_NE(std::string::npos, files.find(module + "/sub1/sub2/new.txt 1.1\n")) << files;

    // Remove without AUTOCOMMIT: scheduled only; the commit makes it final.
    const std::string gone = wc + "\\gone.txt";
    {
        CCVSController controller(context.get());
        ASSERT_TRUE(controller.RemoveFile(gone)) << controller.GetLastErrorText();
    }
    EXPECT_FALSE(PathExists(gone));
    EXPECT_FALSE(PathExists(gone + ".~bak"));
    EXPECT_NE(std::string::npos, RepositoryFiles(module).find(module + "/gone.txt 1.1"));
    {
        // The file is already gone from the disk here: the check-in is given a path that no longer
        // exists and must commit the scheduled removal.
        CCVSController controller(context.get());
        ASSERT_TRUE(controller.CheckInFiles({gone}, false, nullptr)) << controller.GetLastErrorText();
    }
    EXPECT_EQ(std::string::npos, RepositoryFiles(module).find(module + "/gone.txt"));

    // With AUTOCOMMIT the removal is committed at once and the local file stays.
    GetSettings().SetAutoCommit(true);
    const std::string autoFile = wc + "\\auto.txt";
    {
        CCVSController controller(context.get());
        ASSERT_TRUE(controller.RemoveFile(autoFile)) << controller.GetLastErrorText();
    }
    // Switched back before the rename, which is meant to be scheduled first and committed by its
    // own check-in.
    GetSettings().SetAutoCommit(false);
    EXPECT_EQ(std::string::npos, RepositoryFiles(module).find(module + "/auto.txt"));
    EXPECT_EQ("auto\n", ReadText(autoFile));
    EXPECT_FALSE(PathExists(autoFile + ".~bak"));

    // Rename: the IDE renamed the file already; another folder is current.
    const std::string oldPath = wc + "\\old.txt", newPath = wc + "\\new-name.txt";
    ASSERT_TRUE(MoveFileA(oldPath.c_str(), newPath.c_str()));
    // The current folder is the parent of the working copy, so RenameFile must find its folder
    // from the paths it is given.
    SetCurrentDirectoryA(work.Path().c_str());
    {
        CCVSController controller(context.get());
        ASSERT_TRUE(controller.RenameFile(oldPath, newPath)) << controller.GetLastErrorText();
        // To cvs a rename is an add and a remove, so both names must be committed. The new name
        // starts its own history at 1.1.
        ASSERT_TRUE(controller.CheckInFiles({newPath, oldPath}, false, nullptr)) << controller.GetLastErrorText();
    }
    files = RepositoryFiles(module);
    EXPECT_NE(std::string::npos, files.find(module + "/new-name.txt 1.1\n")) << files;
    EXPECT_EQ(std::string::npos, files.find(module + "/old.txt")) << files;
    EXPECT_EQ("old name\n", ReadText(newPath));

    // A file of ours that is not under control, in the way of a file that bob adds.
    const std::string bob = BobCheckout(module);
    // Bob's checkout is new, but alice's copy has no entry for theirs.txt, so her file of that
    // name is unknown to cvs.
    WriteText(reference.Path(bob) + "\\theirs.txt", "bob's version\n");
    ASSERT_EQ(0, Bob(bob, {"-Q", "-d", bobRoot, "add", "theirs.txt"}).code);
    ASSERT_EQ(0, Bob(bob, {"-Q", "-d", bobRoot, "commit", "-m", "bob adds", "theirs.txt"}).code);
    const std::string mine = wc + "\\theirs.txt";
    WriteText(mine, "my own unsaved work\n");
    // Makes sure that the message checked below comes from this GetFiles.
    Output().clear();
    {
        CCVSController controller(context.get());
        ASSERT_TRUE(controller.GetFiles({mine}, nullptr)) << controller.GetLastErrorText();
    }
    EXPECT_EQ("bob's version\n", ReadText(mine));
    EXPECT_EQ("my own unsaved work\n", ReadText(mine + ".in-the-way"));
    EXPECT_TRUE(OutputHas("was moved to " + mine + ".in-the-way"));
}

TEST_F(WorkingFilesHostTest, UpdateDirectoryBringsNewFoldersAndALoginLeavesNoPasswordFile) {
    const std::string module = "wd" + std::to_string(GetTickCount());
    ImportModule(module, {{"top.txt", "top\n"}});
    const std::string wc = Checkout(module);
    const std::string bob = BobCheckout(module);
    CreateDirectoryA((reference.Path(bob) + "\\later").c_str(), nullptr);
    WriteText(reference.Path(bob) + "\\later\\l.txt", "later\n");
    // cvs add needs the parent folder under control before the file in it. The commit then names
    // the folder and takes in the file below it.
    ASSERT_EQ(0, Bob(bob, {"-Q", "-d", bobRoot, "add", "later"}).code);
    ASSERT_EQ(0, Bob(bob, {"-Q", "-d", bobRoot, "add", "later/l.txt"}).code);
    ASSERT_EQ(0, Bob(bob, {"-Q", "-d", bobRoot, "commit", "-m", "a folder", "later"}).code);
    {
        CCVSController controller(context.get());
        ASSERT_TRUE(controller.UpdateDirectory(wc, true)) << controller.GetLastErrorText();
    }
    // Alice's copy had no "later" folder, so reading the file shows that the update created the
    // folder and filled it.
    EXPECT_EQ("later\n", ReadText(wc + "\\later\\l.txt"));

    // A login from inside the working copy (the password dialog answered as a user would).
    DialogWatcher watcher("CVS Repository Login ...", [&](HWND dialog) {
        // SendMessageA returns only after the control has taken the text, so the password is in
        // place when OK is pressed.
        SendMessageA(GetDlgItem(dialog, IDC_PASSWORD_PASSWORD), WM_SETTEXT, 0,
                     reinterpret_cast<LPARAM>(password.c_str()));
        PressButton(dialog, IDOK);
    });
    // A password file written relative to the current folder would land in the working copy, where
    // the search below finds it.
    SetCurrentDirectoryA(wc.c_str());
    {
        CCVSController controller(context.get());
        ASSERT_TRUE(controller.Login(root, false)) << context->GetErrorText();
        ASSERT_TRUE(controller.GetFiles({wc + "\\top.txt"}, nullptr));
    }
    // Exactly one dialog: the login asked, and the GetFiles after it did not ask again.
    EXPECT_EQ(1, watcher.Seen());
    EXPECT_FALSE(FindBelow(wc, ".cvspass"));
    EXPECT_FALSE(FindBelow(work.Path(), ".cvspass"));
}

// The library's listings against the reference client's: every item at its true place,
// recursive or not, with files of one folder after the folders of another. The library's
// output is kept in the build folder (the native parser tests read a copy of it).
TEST_F(WorkingFilesHostTest, ModuleListingsNameEveryEntryAtItsTruePlace) {
    const std::string module = "tree" + std::to_string(GetTickCount());
    const std::string source = "src-" + module;
    CreateDirectoryA(reference.Path(source).c_str(), nullptr);
    // A parent comes before its child, as CreateDirectoryA needs. Dsub and Dfile.txt begin with
    // the letter that marks folders in the listing, so a parser that looks at the "D" without the
    // slash would misread them.
    for (const char* folder : {"Dsub", "sub", "sub\\deeper"})
        CreateDirectoryA((reference.Path(source) + "\\" + folder).c_str(), nullptr);
    for (const char* file : {"top.txt", "Dfile.txt", "Dsub\\d.txt", "sub\\s.txt", "sub\\deeper\\deep.txt"})
        WriteText(reference.Path(source) + "\\" + file, std::string(file) + "\n");
    ASSERT_EQ(0, reference.Run(source, {"-Q", "-d", aliceRoot, "import", "-m", "tree", module, "v", "r"}).code);

    // Brings both listings to one sorted form: a folder as "m/sub/", a file as "m/top.txt 1.1".
    // The order in which items were listed does not matter.
    auto paths = [](const std::vector<CCVSModuleItem>& items) {
        std::vector<std::string> result;
        for (const CCVSModuleItem& item : items)
            result.push_back(item.m_path + (item.IsDirectory() ? "/" : " " + item.m_revision));
        std::sort(result.begin(), result.end());
        return result;
    };
    // The reference client's view, with its section headers read as the folders they name.
    auto referencePaths = [&](bool recursive) {
        std::vector<std::string> args{"-Q", "-d", aliceRoot, "rls", "-e"};
        if (recursive)
            args.push_back("-R");
        args.push_back(module);
        ReferenceResult listed = reference.Run(".", args);
        EXPECT_EQ(0, listed.code) << listed.err;
        std::vector<std::string> result;
        // Lines before the first header belong to the module itself.
        std::string folder = module;
        size_t start = 0;
        while (start < listed.out.size()) {
            size_t end = listed.out.find('\n', start);
            std::string line = listed.out.substr(start, end - start);
            start = end == std::string::npos ? listed.out.size() : end + 1;
            // For "D/sub////" the next slash is at 5, so the name is the 3 characters from 2,
            // "sub". Entry lines are tested before headers, so an entry that ends in a colon is
            // not taken for one.
            if (line.compare(0, 2, "D/") == 0)
                result.push_back(folder + "/" + line.substr(2, line.find('/', 2) - 2) + "/");
            else if (!line.empty() && line[0] == '/') {
                size_t second = line.find('/', 1);
                result.push_back(folder + "/" + line.substr(1, second - 1) + " " +
                                 line.substr(second + 1, line.find('/', second + 1) - second - 1));
            } else if (!line.empty() && line.back() == ':')
                folder = line.substr(0, line.size() - 1);
        }
        std::sort(result.begin(), result.end());
        return result;
    };
    for (bool recursive : {false, true}) {
        CCVSController controller(context.get());
        std::vector<CCVSModuleItem> items = controller.ListModules(root, module, false, recursive);
        // Taken now because the same context runs another listing further down.
        std::string printed = context->GetOutput();
        std::vector<std::string> expected = referencePaths(recursive);
        EXPECT_EQ(expected, paths(items)) << printed;
        // Recursive: 3 folders and 5 files make 8. Otherwise only Dsub, sub, top.txt and
        // Dfile.txt, so 4.
        EXPECT_EQ(recursive ? 8u : 4u, items.size()) << printed;
        // Kept with the module's name made neutral, for the parser's own tests.
        std::string neutral;
        // Copies up to each occurrence of the module name and writes "tree" for it. In "x
        // tree123/" the name is at 2, so "x tree" is written and the search goes on at 9. With no
        // further match the rest is copied and the loop ends.
        for (size_t at = 0; at < printed.size();) {
            size_t found = printed.find(module, at);
            neutral += printed.substr(at, found == std::string::npos ? std::string::npos : found - at);
            if (found == std::string::npos)
                break;
            neutral += "tree";
            at = found + module.size();
        }
        std::string file = std::string(PENDRA_BINARY_DIR) + (recursive ? "/ls-e-R-tree.txt" : "/ls-e-tree.txt");
        // Binary mode keeps the line ends as printed. The temporary stream closes the file at the
        // end of the statement.
        std::ofstream(WinPath(file), std::ios::binary) << neutral;
        std::vector<CCVSModuleItem> folders = controller.ListModules(root, module + "/", true, recursive);
        for (const CCVSModuleItem& item : folders)
            EXPECT_TRUE(item.IsDirectory()) << item.m_path;
        // The loop above also passes on an empty list, so the count is needed: Dsub and sub, and
        // sub/deeper when recursive.
        EXPECT_EQ(recursive ? 3u : 2u, folders.size());
    }
    // A module that does not exist: nothing, and the test says so.
    CCVSController controller(context.get());
    EXPECT_TRUE(controller.ListModules(root, "no-such-module", false, false).empty());
    EXPECT_FALSE(controller.TestModule(root, "no-such-module"));
    EXPECT_TRUE(controller.TestModule(root, module));
    // The calls above were given a root of their own; the context must still hold the one from
    // SetUp.
    EXPECT_EQ(root, context->GetCvsRoot());
}

} // namespace
