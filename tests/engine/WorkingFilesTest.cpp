// The working-file operations of the controller, seen from the commands they run: every
// command is answered by the stand-in library, which reports its arguments and folder.
#include "EngineFixture.h"

#include "operations/CVSController.h"
#include "workcopy/CVSEntries.h"

#include <cstring>
#include <fstream>

namespace {

// One command as the stand-in saw it: "args:[update][a.c]" and the folder it ran in.
struct Command {
    std::string args;
    // Without its "cwd:" prefix; stays empty when the script for the command does not report the
    // folder, as with the "editors" script below.
    std::string folder;
    // The folder is compared with case, although Windows paths ignore it: an expected folder has
    // to be spelled as the command was given it.
    bool operator==(const Command& o) const { return args == o.args && folder == o.folder; }
};
// Lets a failed EXPECT_EQ print the commands in words; without it googletest would show only their
// raw bytes.
std::ostream& operator<<(std::ostream& out, const Command& c) {
    return out << c.args << " in " << c.folder;
}

class WorkingFilesTest : public EngineTest {
protected:
    // The base class goes first, because the lines after it use the scratch folder and the context
    // that come from it.
    void SetUp() override {
        EngineTest::SetUp();
        work = MakeWorkingFolder("w", "mod", {"a.c", "b.c"});
        other = MakeWorkingFolder("x", "mod/x", {"c.c"});
        context->SetLocalPath(work);
        context->SetProjectName("mod");
        context->SetComment("the comment");
        // The fallback answer for a command without a script of its own: one "args:" line, then
        // one "cwd:" line, the order Commands() pairs them in. A test that scripts a command by
        // name replaces this for that command only and has to repeat "args" to keep it visible.
        Script("SCRIPT", "args|cwd");
        CCVSSettings& settings = GetSettings();
        // Known starting values for the settings that decide which commands run, so a test changes
        // only what it is about. With the edit warning on, for instance, a check-out would begin
        // with an "editors" command.
        settings.SetIndependentMode(false);
        settings.SetWarnOnEdit(false);
        settings.SetNoCheckoutUpdates(false);
        settings.SetExclusiveLock(false);
        settings.SetAutoCommit(false);
    }
    void TearDown() override {
        // Entries remembered from this test's folders must not answer for a later test's, which
        // may lie at the same paths.
        ClearEntriesCache();
        EngineTest::TearDown();
    }

    // A working folder below the scratch folder whose Entries list `files` (which exist).
    std::string MakeWorkingFolder(const std::string& name, const std::string& repository,
                                  std::initializer_list<const char*> files) {
        std::string folder = scratch.Path() + "\\" + name;
        CreateDirectoryA(folder.c_str(), nullptr);
        CreateDirectoryA((folder + "\\CVS").c_str(), nullptr);
        // The unnamed stream closes at the end of its statement, so the file is complete on disk
        // before the next step.
        std::ofstream(folder + "\\CVS\\Root") << ":pserver:alice@cvs.example.org:/srv/cvs\n";
        std::ofstream(folder + "\\CVS\\Repository") << repository << "\n";
        // This stream stays open through the loop and is flushed when the function returns, so the
        // list is complete by the time a caller uses the folder.
        std::ofstream entries(folder + "\\CVS\\Entries");
        for (const char* file : files) {
            // An Entries line holds name, revision, time stamp, options and tag between slashes;
            // a.c becomes "/a.c/1.1/", the time and two empty fields. The time is a constant, not
            // the time of the file written next.
            entries << "/" << file << "/1.1/Mon Dec  1 10:00:00 2025//\n";
            std::ofstream(folder + "\\" + file) << "content of " << file << "\n";
        }
        return folder;
    }

    // The commands the stand-in ran since the last call, in order.
    std::vector<Command> Commands() {
        // An "args:" text starts a new command and a "cwd:" text fills in the folder of the latest
        // one. Directory lines, echoes and progress texts match neither prefix and are skipped.
        std::vector<Command> commands;
        for (const std::string& text : IdeOutput()) {
            if (text.compare(0, 5, "args:") == 0)
                commands.push_back({text, std::string()});
            else if (text.compare(0, 4, "cwd:") == 0 && !commands.empty())
                commands.back().folder = text.substr(4);
        }
        // Clears the skipped texts as well, so a check of the raw IDE output has to come before
        // this call, or look only at what arrives after it.
        IdeOutput().clear();
        return commands;
    }
    bool SawText(const std::string& text) const {
        for (const std::string& line : IdeOutput())
            if (line == text)
                return true;
        return false;
    }
    // A missing file counts as not read-only. The test for INVALID_FILE_ATTRIBUTES is needed
    // because that value has all bits set and would otherwise pass for read-only.
    static bool IsReadOnly(const std::string& path) {
        DWORD attributes = GetFileAttributesA(path.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
    }

    std::string work, other;
};

// Neighbouring files in the same folder share one command, and the order of the list is kept: w,
// x, w gives three commands, not two with the w files merged.
TEST_F(WorkingFilesTest, UpdatesRunOncePerRunOfNeighboursInOneFolder) {
    CCVSController controller(context.get());
    // Swaps the last letter of the folder name, so "...\w" becomes "...\W". The second case
    // expects one command for both spellings, run in the folder as the first file spells it.
    const std::string upper = work.substr(0, work.size() - 1) + "W"; // same folder, other case
    struct Case {
        std::vector<std::string> files;
        std::vector<Command> expected;
    } cases[] = {
        {{work + "\\a.c", work + "\\b.c", other + "\\c.c"},
         {{"args:[update][a.c][b.c]", work}, {"args:[update][c.c]", other}}},
        {{work + "\\a.c", upper + "\\b.c"}, {{"args:[update][a.c][b.c]", work}}},
        {{work + "\\a.c", other + "\\c.c", work + "\\b.c"},
         {{"args:[update][a.c]", work}, {"args:[update][c.c]", other}, {"args:[update][b.c]", work}}},
    };
    for (const Case& c : cases) {
        IdeOutput().clear();
        CCVSStringMap empty;
        EXPECT_TRUE(controller.GetFiles(c.files, &empty));
        EXPECT_EQ(c.expected, Commands());
    }
}

TEST_F(WorkingFilesTest, CheckOutUndoAndSettingsChooseTheCommands) {
    const std::string a = work + "\\a.c";
    struct Case {
        const char* what;
        bool independent, noCheckoutUpdates, exclusive;
        std::vector<std::pair<std::string, std::string>> options;
        bool undo;
        std::vector<std::string> expected;
        bool writableAfter;
    } cases[] = {
        {"check-out", false, false, false, {}, false, {"args:[update][a.c]", "args:[edit][a.c]"}, true},
        {"exclusive", false, false, true, {}, false, {"args:[update][a.c]", "args:[edit][-x][a.c]"}, true},
        {"no updates", false, true, false, {}, false, {"args:[edit][a.c]"}, true},
        {"no updates, independent", true, true, false, {}, false, {}, true},
        {"a revision overrides no updates",
         false,
         true,
         false,
         {{"CHECKOUT_USEREVVER", "1"}, {"CHECKOUT_GETREVVER", "REL_1"}},
         false,
         {"args:[update][-r][REL_1][a.c]", "args:[edit][a.c]"},
         true},
        {"undo", false, false, false, {}, true, {"args:[unedit][a.c]", "args:[update][-C][a.c]"}, false},
        {"undo, independent", true, false, false, {}, true, {"args:[update][-C][a.c]"}, false},
    };
    for (const Case& c : cases) {
        CCVSSettings& settings = GetSettings();
        settings.SetIndependentMode(c.independent);
        settings.SetNoCheckoutUpdates(c.noCheckoutUpdates);
        settings.SetExclusiveLock(c.exclusive);
        // The options belong to the context, which all cases share; the revision of one case would
        // otherwise reach the undo cases after it.
        context->GetOptions().RemoveAll();
        for (const auto& option : c.options)
            context->GetOptions().Set(option.first, option.second);
        IdeOutput().clear();
        CCVSController controller(context.get());
        // A null options argument leaves the check-out with the options set on the context above,
        // which is how REL_1 arrives as "-r".
        bool ok = c.undo ? controller.UndoCheckOut({a}) : controller.CheckOutFiles({a}, nullptr);
        EXPECT_TRUE(ok) << c.what;
        std::vector<std::string> args;
        for (const Command& command : Commands()) {
            args.push_back(command.args);
            EXPECT_EQ(work, command.folder) << c.what;
        }
        EXPECT_EQ(c.expected, args) << c.what;
        // The cases work on the same a.c one after another, so each starts with the attribute the
        // last one left. The undo cases come last and find the file writable, so the read-only
        // state they expect is their own doing.
        EXPECT_EQ(!c.writableAfter, IsReadOnly(a)) << c.what;
    }
}

// Most options are a switch set to "1" plus a second key with its value. CHECKOUT_MERGEBRANCH1
// with CHECKOUT_MERGETAG1 = T1, for example, becomes the two arguments "-j" and "T1".
TEST_F(WorkingFilesTest, UpdateOptionsFollowTheTableInTheirOrder) {
    CCVSController controller(context.get());
    CCVSStringMap options;
    for (const char* key : {"CHECKOUT_RESETSTICKY", "CHECKOUT_PRUNEEMPTY", "CHECKOUT_USEKEYWORDSUB",
                            "CHECKOUT_GETCLEANCOPY", "CHECKOUT_CREATENEWDIR", "CHECKOUT_MERGEBRANCH1",
                            "CHECKOUT_MERGEBRANCH2", "CHECKOUT_USEREVVER", "CHECKOUT_USEDATEVER"})
        options.Set(key, "1");
    // Unlike the tags and the revision, this value is the complete argument: "-kk" is passed on as
    // it stands, with no option letter before it.
    options.Set("CHECKOUT_USEKEYWORD", "-kk");
    options.Set("CHECKOUT_MERGETAG1", "T1");
    options.Set("CHECKOUT_MERGETAG2", "T2");
    options.Set("CHECKOUT_GETREVVER", "REL_1");
    options.Set("CHECKOUT_GETDATEVER", "2025-12-01");
    options.Set("CHECKOUT_DONTMERGE", "1"); // kept by the option sheet only
    // Keep-changes off with options given: no extra -C besides the one asked for.
    EXPECT_TRUE(controller.UpdateFiles({work + "\\a.c"}, false, false, false, &options));
    std::vector<Command> commands = Commands();
    // Stops the test here if no command ran, since the next check reads the first element.
    ASSERT_EQ(1u, commands.size());
    EXPECT_EQ("args:[update][-A][-P][-kk][-C][-d][-j][T1][-j][T2][-r][REL_1][-D][2025-12-01][a.c]",
              commands[0].args);
}

TEST_F(WorkingFilesTest, TheEditWarningAsksBeforeEditingFilesOthersHaveOpen) {
    GetSettings().SetWarnOnEdit(true);
    Script("editors", "args|out:a.c\tbob\tMon Dec 1 10:00:00 2025 GMT\tpc\tC:\\w\n");
    for (int answer : {IDNO, IDYES}) {
        std::vector<std::string> questions;
        DialogWatcher watcher("", [&](HWND box) {
            std::vector<std::string> texts = WindowTexts(box);
            for (const std::string& text : texts)
                if (text == "Files already open for edit. Continue?") {
                    // The box is recognised by its question, and the button is pressed only then;
                    // other windows the watcher sees are left alone.
                    questions.push_back(text);
                    PressButton(box, answer);
                }
        });
        CCVSController controller(context.get());
        // A marker text: if it is still there after the user answers No, the refusal has not been
        // recorded as an error.
        controller.SetError("earlier");
        bool ok = controller.CheckOutFiles({work + "\\a.c"}, nullptr);
        EXPECT_EQ(answer == IDYES, ok);
        EXPECT_EQ(1u, questions.size());
        std::vector<std::string> args;
        for (const Command& command : Commands())
            args.push_back(command.args);
        // After No the call returns false, but only the "editors" query has run and the earlier
        // error text stands. After Yes the normal update and edit follow the query.
        if (answer == IDNO) {
            EXPECT_EQ(std::vector<std::string>{"args:[editors][a.c]"}, args);
            EXPECT_STREQ("earlier", controller.GetLastErrorText());
        } else {
            // The outer parentheses keep the macro from splitting its arguments at the commas of
            // the braced list.
            EXPECT_EQ((std::vector<std::string>{"args:[editors][a.c]", "args:[update][a.c]", "args:[edit][a.c]"}),
                      args);
        }
    }
}

TEST_F(WorkingFilesTest, AFailedCommandStopsTheOperationWithItsErrorText) {
    // The script reports its arguments before it fails, so the failed command can still be
    // counted.
    Script("update", "args|cwd|err:cvs [update aborted]: connection lost\n|exit:1");
    CCVSController controller(context.get());
    // Two folders make two groups, and the failure of the first must end the operation.
    EXPECT_FALSE(controller.GetFiles({work + "\\a.c", other + "\\c.c"}, nullptr));
    EXPECT_EQ(1u, Commands().size()); // the second folder's group never ran
    EXPECT_NE(nullptr, std::strstr(controller.GetLastErrorText(), "connection lost"));
}

// With keep set the files stay writable after the commit; otherwise they become read-only.
// Independent mode leaves out the "unedit".
TEST_F(WorkingFilesTest, CheckInCommitsUneditsAndSetsTheAttributes) {
    const std::string a = work + "\\a.c", b = work + "\\b.c";
    struct Case {
        bool keep, independent;
        std::vector<std::pair<std::string, std::string>> options;
        std::vector<std::string> expected;
        bool readOnlyAfter;
    } cases[] = {
        {false,
         false,
         {},
         {"args:[commit][-m][the comment][a.c][b.c]", "args:[unedit][a.c][b.c]"},
         true},
        {true,
         false,
         {{"COMMIT_FORCED", "1"}, {"COMMIT_CHECKEDITS", "1"}},
         {"args:[commit][-m][the comment][-f][-c][a.c][b.c]", "args:[unedit][a.c][b.c]"},
         false},
        {false, true, {{"COMMIT_FORCED", "yes"}}, {"args:[commit][-m][the comment][a.c][b.c]"}, true},
    };
    for (const Case& c : cases) {
        GetSettings().SetIndependentMode(c.independent);
        // An option counts only with the value "1": the last case sets COMMIT_FORCED to "yes" and
        // gets no "-f".
        CCVSStringMap options;
        for (const auto& option : c.options)
            options.Set(option.first, option.second);
        // The case before may have left a.c read-only; starting from a writable file shows that
        // the attribute was set by this check-in.
        SetFileAttributesA(a.c_str(), FILE_ATTRIBUTE_NORMAL);
        std::ofstream(work + "\\CVS\\Base\\a.c") << "pristine\n";
        IdeOutput().clear();
        CCVSController controller(context.get());
        EXPECT_TRUE(controller.CheckInFiles({a, b}, c.keep, &options));
        std::vector<std::string> args;
        for (const Command& command : Commands())
            args.push_back(command.args);
        EXPECT_EQ(c.expected, args);
        EXPECT_EQ(c.readOnlyAfter, IsReadOnly(a));
        EXPECT_EQ(c.keep, PathExists(work + "\\CVS\\Base\\a.c"));
    }
    // A commit that reports "failed:" fails even with a good exit status.
    Script("commit", "args|err:cvs commit: Up-to-date check failed: for `a.c'\n");
    CCVSController controller(context.get());
    EXPECT_FALSE(controller.CheckInFiles({a}, false, nullptr));
    EXPECT_NE(nullptr, std::strstr(controller.GetLastErrorText(), "failed:"));
    EXPECT_EQ(1u, Commands().size()); // no unedit after it
}

TEST_F(WorkingFilesTest, AddBuildsItsArgumentsFromTheFileAndTheOptions) {
    const std::string binary = work + "\\pic.bin";
    // The length is given because the text contains zero bytes: without it the string would end at
    // the first one, after 4 of the 8 bytes. Binary mode keeps the bytes unchanged on disk.
    std::ofstream(binary, std::ios::binary) << std::string("\x89PNG\0\0\x01\x02", 8);
    const std::string text = work + "\\new.c";
    std::ofstream(text) << "int x;\n";
    // The switch and the name together give "-r B1"; nothing here asks for "-kb", which the
    // controller adds by itself for this file.
    CCVSStringMap branch;
    branch.Set("COMMIT_BRANCH", "1");
    branch.Set("COMMIT_BRANCHNAME", "B1");
    CCVSController controller(context.get());
    EXPECT_TRUE(controller.AddFile(binary, &branch));
    std::vector<Command> commands = Commands();
    ASSERT_EQ(1u, commands.size());
    EXPECT_EQ((Command{"args:[add][-kb][-m][the comment][-r][B1][pic.bin]", work}), commands[0]);

    // With automatic commit on, one call runs two commands with the same comment, and the file
    // ends up read-only as after a check-in.
    GetSettings().SetAutoCommit(true);
    EXPECT_TRUE(controller.AddFile(text, nullptr));
    commands = Commands();
    ASSERT_EQ(2u, commands.size());
    EXPECT_EQ("args:[add][-m][the comment][new.c]", commands[0].args);
    EXPECT_EQ("args:[commit][-m][the comment][new.c]", commands[1].args);
    EXPECT_TRUE(IsReadOnly(text));

    // A file already listed: nothing at all, not even a progress text.
    EXPECT_TRUE(controller.AddFile(work + "\\a.c", nullptr));
    // This can ask for a completely empty output because the last Commands() call cleared what the
    // earlier adds had sent.
    EXPECT_TRUE(IdeOutput().empty());

    Script("add", "err:cvs add: cannot add\n|exit:1");
    GetSettings().SetAutoCommit(false);
    EXPECT_FALSE(controller.AddFile(text + "2", nullptr));
    // The whole error text is compared: the controller reports this failure in its own words,
    // without cvs's "cannot add".
    EXPECT_STREQ("Error while adding file", controller.GetLastErrorText());
}

TEST_F(WorkingFilesTest, AddDirectoryAddsEachNewLevelFromItsParent) {
    const std::string deep = work + "\\new\\sub";
    // CreateDirectoryA makes one level at a time, so the parent has to come first.
    CreateDirectoryA((work + "\\new").c_str(), nullptr);
    CreateDirectoryA(deep.c_str(), nullptr);
    CCVSStringMap branch;
    branch.Set("COMMIT_BRANCH", "1");
    branch.Set("COMMIT_BRANCHNAME", "B1");
    CCVSController controller(context.get());
    // The stand-in makes no CVS folders, so the folder is still no working folder after.
    EXPECT_FALSE(controller.AddDirectory(deep, &branch));
    // Each level is added by its bare name from the folder above it: "new" from the working
    // folder, then "sub" from inside "new". The branch follows the name here, whereas adding a
    // file puts it before the name.
    EXPECT_EQ((std::vector<Command>{{"args:[add][new][-r][B1]", work}, {"args:[add][sub][-r][B1]", work + "\\new"}}),
              Commands());

    // A working folder needs nothing.
    EXPECT_TRUE(controller.AddDirectory(work, nullptr));
    EXPECT_TRUE(Commands().empty());

    // Too long for the folder-by-folder walk: refused before any command, with a reason.
    std::string tooLong = work;
    // Each round adds 6 characters, so the path ends up between 1100 and 1105 characters long,
    // well past the limit of 1023. The folders need not exist, because the length alone is
    // refused.
    while (tooLong.size() < 1100)
        tooLong += "\\level";
    EXPECT_FALSE(controller.AddDirectory(tooLong, nullptr));
    EXPECT_TRUE(Commands().empty());
    EXPECT_NE(nullptr, std::strstr(controller.GetLastErrorText(), "longer than 1023"));

    Script("add", "err:cvs add: no\n|exit:1");
    EXPECT_FALSE(controller.AddDirectory(deep, nullptr));
    EXPECT_STREQ("Error while adding directory", controller.GetLastErrorText());
}

TEST_F(WorkingFilesTest, RemoveKeepsNoBackupAndRenameWorksOnFullPaths) {
    const std::string a = work + "\\a.c";
    for (bool autoCommit : {false, true}) {
        GetSettings().SetAutoCommit(autoCommit);
        CCVSController controller(context.get());
        // The stand-in exits 0 but removes nothing: the entry says the file is still
        // there, so the removal is not reported done and nothing is committed.
        EXPECT_FALSE(controller.RemoveFile(a));
        std::vector<std::string> args;
        for (const Command& command : Commands())
            args.push_back(command.args);
        // The same single command is expected in both rounds: even with automatic commit on, no
        // "commit" may follow a removal that the entry does not confirm.
        std::vector<std::string> expected{"args:[remove][-f][a.c]"};
        EXPECT_EQ(expected, args);
        EXPECT_FALSE(PathExists(a + ".~bak"));
        EXPECT_TRUE(PathExists(a)); // the stand-in deletes nothing
    }

    // The IDE renamed a.c to z.c already; with the current directory elsewhere the file
    // still goes back to its old name before cvs renames it.
    MoveFileA(a.c_str(), (work + "\\z.c").c_str());
    SetCurrentDirectoryA(other.c_str());
    // A decoy: code that used the bare name z.c would find this file through the current directory
    // and move it instead of the one in the working folder. The last two path checks show that it
    // was not touched.
    std::ofstream(other + "\\z.c") << "another folder's z.c\n";
    CCVSController controller(context.get());
    EXPECT_TRUE(controller.RenameFile(a, work + "\\z.c"));
    EXPECT_TRUE(PathExists(a));
    EXPECT_FALSE(PathExists(work + "\\z.c"));
    EXPECT_TRUE(PathExists(other + "\\z.c"));
    EXPECT_FALSE(PathExists(other + "\\a.c"));
    EXPECT_EQ((std::vector<Command>{{"args:[rename][a.c][z.c]", work}}), Commands());
}

TEST_F(WorkingFilesTest, AFileInTheWayIsKeptAsideOnlyWhenTheUpdateReplacedIt) {
    // The stand-in brings no file: the unlisted file goes back to its name, silently.
    const std::string stray = work + "\\stray.c";
    // The file exists on disk but is not in Entries, so an update that brought a file of this name
    // would collide with it.
    std::ofstream(stray) << "my own work\n";
    CCVSController controller(context.get());
    EXPECT_TRUE(controller.GetFiles({stray}, nullptr));
    std::string content;
    ASSERT_TRUE(ReadFileText(stray, content));
    // Only the start is compared, which leaves the line ending written in text mode out of the
    // check.
    EXPECT_EQ(0u, content.find("my own work"));
    EXPECT_FALSE(PathExists(stray + ".in-the-way"));
    // The output is read directly and not through Commands(), which would have dropped these
    // texts.
    for (const std::string& text : IdeOutput())
        EXPECT_EQ(std::string::npos, text.find("in the way")) << text;
}

TEST_F(WorkingFilesTest, UpdateDirectoryListsFirstAndStopsWhenTheFolderIsUnknown) {
    CCVSController controller(context.get());
    EXPECT_TRUE(controller.UpdateDirectory(work, true));
    // The "ls" asks for the folder by the path in its CVS\Repository file, and the update runs
    // only after that succeeds. The flag chooses between "-R" for the whole tree and "-l" for this
    // folder alone.
    EXPECT_EQ((std::vector<Command>{{"args:[ls][-q][mod]", work}, {"args:[update][-R][-d]", work}}), Commands());
    EXPECT_TRUE(controller.UpdateDirectory(other, false));
    EXPECT_EQ((std::vector<Command>{{"args:[ls][-q][mod/x]", other}, {"args:[update][-l][-d]", other}}),
              Commands());
    Script("ls", "args|cwd|err:cvs [ls aborted]: no such directory `mod/x'\n|exit:1");
    EXPECT_FALSE(controller.UpdateDirectory(other, false));
    // The one command is the failed "ls"; no update may follow for a folder the server does not
    // know.
    EXPECT_EQ(1u, Commands().size());
}

} // namespace
