// The cvs runner of a context: global options, the command echo, the run environment,
// output capture and forwarding, error texts and the grouping of file names.
#include "EngineFixture.h"

#include "engine/CVSGlue.h"
#include "engine/CvsHome.h"

namespace {

class RunnerTest : public EngineTest {};

TEST_F(RunnerTest, GlobalOptionsComeFirstInTheOrderOfTheSettings) {
    struct Case {
        bool compression;
        const char* level;
        bool trace;
        const char* library; // what the library was given
        const char* echo;    // what the IDE was shown
    } cases[] = {
        {true, "3", true, "args:[-t][-z3][update][-A]", "cvs -t -z3 update -A"},
        {true, "0", true, "args:[-t][update][-A]", "cvs -t update -A"},
        {true, "9", false, "args:[-z9][update][-A]", "cvs -z9 update -A"},
        // The trace option belongs to the compression branch: without compression, neither.
        {false, "3", true, "args:[update][-A]", "cvs update -A"},
        // A level that is no single digit would reach cvs as a malformed option.
        {true, "12", false, "args:[update][-A]", "cvs update -A"},
    };
    Script("update", "args");
    for (const Case& c : cases) {
        GetSettings().SetUseCompression(c.compression);
        GetSettings().SetCompressLevel(c.level);
        GetSettings().SetUseCvsTrace(c.trace);
        IdeOutput().clear();
        CCVSArgs args;
        args.Add("update");
        args.Add("-A");
        ASSERT_TRUE(context->RunIn(scratch.Path(), args)) << c.echo;
        EXPECT_EQ(std::string(c.library) + "\n", Output()) << c.echo;
        ASSERT_GE(IdeOutput().size(), 2u);
        EXPECT_EQ(c.echo, IdeOutput()[1]); // after the "Current Directory" line
        // The caller's vector itself carries the global options.
        std::string words;
        for (int i = 0; i < args.GetArgc(); ++i)
            words += std::string(i ? " " : "cvs ") + args.GetArg(i);
        EXPECT_EQ(c.echo, words);
    }
}

TEST_F(RunnerTest, TheIdeSeesTheDirectoryTheEchoAndEachOutputLineTrimmed) {
    Script("status", "out:  first line  \n|err:a warning\n|out:second\n");
    ASSERT_TRUE(RunWords({"status", "file.c"}));
    std::vector<std::string> expected = {"Current Directory: " + scratch.Path(), "cvs status file.c",
                                         "first line", "a warning", "second"};
    EXPECT_EQ(expected, IdeOutput());
    EXPECT_EQ("  first line  \nsecond\n", context->GetOutput());
}

TEST_F(RunnerTest, ChunksAreForwardedAsWholeLines) {
    struct Case {
        const char* script;
        std::vector<std::string> lines; // after the directory line and the echo
        const char* output;
    } cases[] = {
        // Two chunks, the first without a line feed: one text for the IDE.
        {"out:abc|out:def\n", {"abcdef"}, "abcdef\n"},
        // A chunk goes out whole, with the text after its line feed.
        {"out:one\ntwo|out:three\n", {"one\ntwo", "three"}, "one\ntwothree\n"},
        // White space alone never reaches the IDE.
        {"out:   \n|out:x\n", {"x"}, "   \nx\n"},
        // Error text ends the line still waiting in the buffer.
        {"out:partial|err:oops", {"partialoops"}, "partial"},
    };
    for (const Case& c : cases) {
        Script("log", c.script);
        IdeOutput().clear();
        RunWords({"log"});
        std::vector<std::string> lines(IdeOutput().begin() + std::min<size_t>(2, IdeOutput().size()),
                                       IdeOutput().end());
        EXPECT_EQ(c.lines, lines) << c.script;
        EXPECT_EQ(c.output, context->GetOutput()) << c.script;
    }
}

TEST_F(RunnerTest, AnUnfinishedLastLineBelongsToItsOwnCommand) {
    Script("log", "out:no line feed at the end");
    Script("status", "out:next\n");
    RunWords({"log"});
    RunWords({"status"});
    std::vector<std::string> expected = {
        "Current Directory: " + scratch.Path(), "cvs log",    "no line feed at the end",
        "Current Directory: " + scratch.Path(), "cvs status", "next"};
    EXPECT_EQ(expected, IdeOutput());

    // Quiet mode keeps it out of the IDE, and out of the next command's first line too.
    IdeOutput().clear();
    context->SetQuiet(true);
    RunWords({"log"});
    context->SetQuiet(false);
    RunWords({"status"});
    EXPECT_EQ("next", IdeOutput().back());
}

TEST_F(RunnerTest, QuietModeCollectsTheTextsButForwardsOnlyEchoAndDirectory) {
    Script("diff", "out:--- a\n+++ b\n|err:cvs diff: some warning\n|exit:1");
    context->SetQuiet(true);
    EXPECT_FALSE(RunWords({"diff", "file.c"}));
    context->SetQuiet(false);
    std::vector<std::string> expected = {"Current Directory: " + scratch.Path(), "cvs diff file.c"};
    EXPECT_EQ(expected, IdeOutput());
    EXPECT_EQ("--- a\n+++ b\n", context->GetOutput());
    // The runner ends the error text with a line feed of its own.
    EXPECT_EQ("cvs diff: some warning\n\n", context->GetErrorText());
    EXPECT_EQ(nullptr, context->GetStatusWindow());
    EXPECT_TRUE(CDlgStatus::NoStatusWindow());
}

TEST_F(RunnerTest, TheEchoNeverShowsAPasswordButTheLibraryGetsIt) {
    const char* root = ":pserver:alice:s3cret@cvs.example.org:/srv/cvs";
    Script("login", "args");
    // Quiet, so the stand-in's own echo of its arguments stays out of the IDE's output.
    context->SetQuiet(true);
    ASSERT_TRUE(RunWords({"-d", root, "login"}));
    context->SetQuiet(false);
    EXPECT_EQ(std::string("args:[-d][") + root + "][login]\n", context->GetOutput());
    ASSERT_EQ(2u, IdeOutput().size());
    EXPECT_EQ("cvs -d :pserver:alice:******@cvs.example.org:/srv/cvs login", IdeOutput()[1]);

    // The joined form, with the status window open: its details show the masked line too.
    Script("login", "out:Logged in\n");
    CCVSArgs args;
    args.Add((std::string("-d") + root).c_str());
    args.Add("login");
    ASSERT_TRUE(context->RunIn(scratch.Path(), args));
    ASSERT_NE(nullptr, context->GetStatusWindow());
    std::string details = context->GetStatusWindow()->GetDlgItemText(IDC_STATUS_DETAILS);
    EXPECT_EQ("cvs -d:pserver:alice:******@cvs.example.org:/srv/cvs login", details);
    EXPECT_EQ(std::string::npos, JoinedIdeOutput().find("s3cret"));
    context->ShowStatus(false);
}

TEST_F(RunnerTest, EnvironmentLookupsAreAnsweredFromTheTableOnly) {
    // The process's own values must never reach cvs.
    SetEnvironmentVariableA("CVSREAD", "1");
    SetEnvironmentVariableA("FAKECVS_status", "exit:9");
    char temp[MAX_PATH] = {0};
    GetTempPathA(MAX_PATH, temp);
    Script("status",
           "env:CVS_PSERVER_PORT|env:DIRTY_MCP|env:CVS_CLIENT_LOG|env:VISUAL|env:CVSREAD|env:CVSEDITOR"
           "|env:CVS_GETPASS|env:HOME|env:CVSROOT|env:CVSUSEUNIXLF|env:PATH");
    bool ok = RunWords({"status"});
    SetEnvironmentVariableA("CVSREAD", nullptr);
    SetEnvironmentVariableA("FAKECVS_status", nullptr);
    ASSERT_TRUE(ok);
    std::string expected = "env:CVS_PSERVER_PORT=2401\n"
                           "env:DIRTY_MCP=yes\n"
                           "env:CVS_CLIENT_LOG=" +
                           std::string(temp) +
                           "\n"
                           "env:VISUAL unset\n"
                           "env:CVSREAD unset\n"
                           "env:CVSEDITOR unset\n"
                           "env:CVS_GETPASS unset\n"
                           "env:HOME=" +
                           GetCvsHomeFolder() +
                           "\n"
                           "env:CVSROOT=:pserver:alice@cvs.example.org:/srv/cvs\n"
                           "env:CVSUSEUNIXLF unset\n"
                           "env:PATH unset\n";
    EXPECT_EQ(expected, Output());
}

TEST_F(RunnerTest, PerRunVariablesFollowTheSettingsAndThePassword) {
    Script("update", "env:CVSUSEUNIXLF|env:CVS_GETPASS|env:CVSROOT");
    GetSettings().SetUseUnixLF(true);
    context->SetPassword("pw");
    context->SetCvsRoot(":pserver:bob@host:/r1");
    ASSERT_TRUE(RunWords({"update"}));
    EXPECT_EQ("env:CVSUSEUNIXLF=1\nenv:CVS_GETPASS=pw\nenv:CVSROOT=:pserver:bob@host:/r1\n", Output());

    GetSettings().SetUseUnixLF(false);
    context->SetPassword("");
    context->SetCvsRoot(":pserver:bob@host:/r2");
    ASSERT_TRUE(RunWords({"update"}));
    EXPECT_EQ("env:CVSUSEUNIXLF unset\nenv:CVS_GETPASS unset\nenv:CVSROOT=:pserver:bob@host:/r2\n", Output());
    EXPECT_FALSE(context->GetEnvironment().Contains("CVSUSEUNIXLF"));
}

TEST(EnvironmentStartTest, CvsRshIsSshOnlyWhenTheProcessHasNone) {
    SettingsScope settingsScope;
    GetSettings().SetCvsExePath(ThisProgram());
    GetSettings().SetHideStatusUI(true);
    struct Case {
        const char* processValue; // null: not set at all
        const char* answer;       // what cvs is told; null: unset
    } cases[] = {{nullptr, "ssh"}, {"", "ssh"}, {"plink -batch", nullptr}};
    for (const Case& c : cases) {
        SetEnvironmentVariableA("CVS_RSH", c.processValue);
        CCVSContext context(nullptr);
        SetEnvironmentVariableA("CVS_RSH", nullptr);
        EXPECT_EQ(c.answer == nullptr, !context.GetEnvironment().Contains("CVS_RSH"));
        context.GetEnvironment().Set("FAKECVS_version", "env:CVS_RSH");
        CCVSArgs args;
        args.Add("version");
        ASSERT_TRUE(context.RunIn(FolderOfPath(ThisProgram()), args));
        EXPECT_EQ(c.answer ? std::string("env:CVS_RSH=") + c.answer + "\n"
                           : std::string("env:CVS_RSH unset\n"),
                  context.GetOutput());
    }
}

TEST_F(RunnerTest, ErrorTextPrefersTheServerAndAbortMessagesOfTheOutput) {
    struct Case {
        const char* script;
        const char* errorText;
    } cases[] = {
        {"out:cvs server: Updating mod\n|out:cvs [checkout aborted]:  no such module \n|err:raw\n|exit:1",
         "no such module : Updating mod"},
        {"err:cvs update: nothing known about x\n|exit:1", "cvs update: nothing known about x\n\n"},
        {"out:plain output\n|exit:1", ""},
        {"out:cvs [checkout aborted]: gone\n|exit:1", "gone"},
    };
    for (const Case& c : cases) {
        Script("checkout", c.script);
        EXPECT_FALSE(RunWords({"checkout", "mod"})) << c.script;
        EXPECT_EQ(c.errorText, context->GetErrorText()) << c.script;
    }
}

TEST_F(RunnerTest, RunOnFilesAppendsTheNamesAndRunsInTheFirstFilesFolder) {
    std::string a = scratch.File("a.txt");
    std::string b = scratch.File("b.c");
    ScratchFolder other("enginetest-other");
    std::string elsewhere = other.File("c.h");
    Script("add", "args|cwd|env:HOME");
    CCVSArgs args;
    args.Add("add");
    // Mixed separators: the name is the text after the last of either.
    std::string bForward = b;
    for (char& ch : bForward)
        if (ch == '\\')
            ch = '/';
    ASSERT_TRUE(context->RunOnFiles(args, {a, bForward, elsewhere}));
    // HOME is the provider's per-user folder, never the working folder: a login's password
    // file must not land in a working copy.
    EXPECT_EQ("args:[add][a.txt][b.c][c.h]\ncwd:" + scratch.Path() + "\nenv:HOME=" + GetCvsHomeFolder() + "\n",
              Output());
    EXPECT_NE(std::string::npos, GetCvsHomeFolder().find("\\Pendra")) << GetCvsHomeFolder();
    EXPECT_TRUE(PathExists(GetCvsHomeFolder()));

    IdeOutput().clear();
    CCVSArgs none;
    none.Add("add");
    int runs = FakeCounter("fakecvs_runs");
    EXPECT_FALSE(context->RunOnFiles(none, {}));
    EXPECT_EQ(runs, FakeCounter("fakecvs_runs"));
    EXPECT_TRUE(IdeOutput().empty());
    EXPECT_EQ(1, none.GetArgc());
}

TEST_F(RunnerTest, RunInUsesAFolderItselfOrTheFolderOfAFile) {
    std::string file = scratch.File("x.txt");
    Script("status", "cwd");
    ASSERT_TRUE(RunWords({"status"}, file));
    EXPECT_EQ("cwd:" + scratch.Path() + "\n", Output());
    ASSERT_TRUE(RunWords({"status"}, scratch.Path()));
    EXPECT_EQ("cwd:" + scratch.Path() + "\n", Output());
}

TEST_F(RunnerTest, ACommandWhoseFolderCannotBeEnteredFailsWithoutRunning) {
    // Another folder is current, as after some earlier command: nothing may run there.
    ScratchFolder elsewhere("enginetest-elsewhere");
    elsewhere.File("main.c");
    Script("remove", "cwd|args");
    ASSERT_TRUE(RunWords({"remove"})); // the library is loaded: its counters can be read
    ASSERT_TRUE(SetCurrentDirectoryA(elsewhere.Path().c_str()));
    const std::string missing = scratch.Path() + "\\gone";
    struct Case {
        std::string path;   // what the command was meant for
        std::string folder; // the folder named in the error
    } cases[] = {
        {missing + "\\main.c", missing}, // a file in a folder that was removed
        {missing + "\\sub", missing},    // a folder below it
        {"main.c", ""},                                       // no folder at all
        {scratch.Path() + "\\" + std::string(300, 'd') + "\\main.c", // too long for a folder
         scratch.Path() + "\\" + std::string(300, 'd')},
    };
    for (const Case& c : cases) {
        int runs = FakeCounter("fakecvs_runs");
        CCVSArgs args;
        args.Add("remove");
        args.Add("-f");
        EXPECT_FALSE(context->RunOnFiles(args, {c.path})) << c.path;
        EXPECT_EQ(runs, FakeCounter("fakecvs_runs")) << c.path;
        EXPECT_EQ("", Output()) << c.path;
        EXPECT_EQ(0u, context->GetErrorText().find("Cannot enter the folder \"" + c.folder + "\": "))
            << context->GetErrorText();
    }
}

TEST_F(RunnerTest, TheFirstTextOutputCallbackStays) {
    static std::vector<std::string> second;
    second.clear();
    context->SetTextOutProc([](LPCSTR text, DWORD) -> LONG {
        second.push_back(text);
        return 0;
    });
    context->SendText("hello\n", 1);
    EXPECT_EQ(std::vector<std::string>{"hello"}, IdeOutput());
    EXPECT_TRUE(second.empty());
}

TEST_F(RunnerTest, HiddenStatusUiShowsNoWindowButTheIdeStillSeesTheActivity) {
    GetSettings().SetHideStatusUI(true);
    Script("update", "out:U file.c\n");
    context->SetActivity("Getting file(s) ...");
    context->SendText("Getting file(s) ...", 1);
    ASSERT_TRUE(RunWords({"update"}));
    EXPECT_EQ(nullptr, context->GetStatusWindow());
    EXPECT_TRUE(CDlgStatus::NoStatusWindow());
    EXPECT_NE(std::string::npos, JoinedIdeOutput().find("Getting file(s) ...\n"));
    EXPECT_NE(std::string::npos, JoinedIdeOutput().find("U file.c\n"));
}

} // namespace
