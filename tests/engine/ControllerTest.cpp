// The controller core: progress and error texts, the login dialog and its password, the
// yes/no question and the quiet file comparison.
#include "EngineFixture.h"

#include "operations/CVSController.h"
#include "resources/resource.h"

#include <cstring>

namespace {

// DialogWatcher compares captions for equality, so this must match the dialog's title exactly;
// otherwise no answer is given and the login waits in its modal loop.
const char kLoginCaption[] = "CVS Repository Login ...";

// What the login dialog showed, and how the watcher answered it.
struct LoginAnswers {
    // Both lists grow by one entry for each dialog, so the same index in each describes the same
    // login.
    std::vector<std::string> rootsShown;
    std::vector<std::string> passwordsShown;
    std::string typed = "typed-pw";
    bool cancel = false;
};

// Runs on the watcher's thread while the test's thread is inside the dialog's modal loop. The
// texts are read before a button is pressed, because the press ends the dialog and its controls go
// with it.
void AnswerLogin(HWND dialog, LoginAnswers& answers) {
    answers.rootsShown.push_back(TextOfWindow(GetDlgItem(dialog, IDC_PASSWORD_CVSROOT)));
    answers.passwordsShown.push_back(TextOfWindow(GetDlgItem(dialog, IDC_PASSWORD_PASSWORD)));
    if (answers.cancel) {
        PressButton(dialog, IDCANCEL);
        return;
    }
    // SendMessage returns only after the edit has taken the text, while PressButton just posts.
    // The password is therefore in place before OK is handled.
    SendMessageA(GetDlgItem(dialog, IDC_PASSWORD_PASSWORD), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(answers.typed.c_str()));
    PressButton(dialog, IDOK);
}

class ControllerTest : public EngineTest {};

TEST_F(ControllerTest, AnAutomaticLoginAsksOnceAndThePasswordStaysForTheContext) {
    CCVSController controller(context.get());
    LoginAnswers answers;
    // Declared after the answers it captures by reference, so it is destroyed first and its thread
    // is joined while they still exist.
    DialogWatcher watcher(kLoginCaption, [&](HWND dialog) { AnswerLogin(dialog, answers); });
    Script("update", "needpass");
    Script("login", "needpass"); // the password is stored before the login runs
    ASSERT_TRUE(RunWords({"update"}));
    EXPECT_EQ("password accepted\n", context->GetOutput());
    EXPECT_STREQ("typed-pw", context->GetEnvironment().Lookup("CVS_GETPASS"));
    EXPECT_EQ(std::vector<std::string>{context->GetCvsRoot()}, answers.rootsShown);
    // The fixture builds a new context for each test, so the first dialog has no stored password
    // to offer.
    EXPECT_EQ(std::vector<std::string>{""}, answers.passwordsShown);
    // The login command itself, as the IDE saw it.
    EXPECT_NE(std::string::npos, JoinedIdeOutput().find("cvs -d " + context->GetCvsRoot() + " login\n"));
    EXPECT_NE(std::string::npos, JoinedIdeOutput().find("Logging in ...\n"));

    // The next command needs no dialog; the next login offers the stored password.
    ASSERT_TRUE(RunWords({"update"}));
    // The count is still one after two updates: the second took the stored password without
    // opening a dialog.
    EXPECT_EQ(1, watcher.Seen());
    answers.cancel = true;
    // Plants a text for the cancelled login to clear; without it the empty-string check below
    // would also pass if Login never touched the error.
    controller.SetError("an earlier error");
    EXPECT_FALSE(controller.Login(context->GetCvsRoot(), false));
    ASSERT_EQ(2u, answers.passwordsShown.size());
    EXPECT_EQ("typed-pw", answers.passwordsShown[1]);
    EXPECT_STREQ("", controller.GetLastErrorText()); // a cancelled login empties the last error
    EXPECT_EQ(std::string::npos, JoinedIdeOutput().find("typed-pw"));
}

TEST_F(ControllerTest, LoginWithATemporaryRootLeavesTheContextsRootAlone) {
    const std::string projectRoot = context->GetCvsRoot();
    const std::string tried = ":pserver:bob@other.example.org:/cvs";
    char temp[MAX_PATH] = {0};
    GetTempPathA(MAX_PATH, temp);
    std::string tempFolder(temp);
    tempFolder.pop_back(); // the working folder is the path without its last separator
    struct Case {
        const char* script;
        bool ok;
    } cases[] = {
        {"env:CVSROOT|cwd", true},
        {"env:CVSROOT|cwd|err:I HATE YOU\n|exit:1", false},
        // A run that reports success but could not reach the server is no login.
        {"env:CVSROOT|cwd|err:Error connecting to other.example.org\n", false},
    };
    CCVSController controller(context.get());
    LoginAnswers answers;
    DialogWatcher watcher(kLoginCaption, [&](HWND dialog) { AnswerLogin(dialog, answers); });
    for (const Case& c : cases) {
        Script("login", c.script);
        EXPECT_EQ(c.ok, controller.Login(tried, true)) << c.script;
        EXPECT_EQ(projectRoot, context->GetCvsRoot()) << c.script;
        // Position 0 means the output begins with this text. The command saw the tried root in
        // CVSROOT, although the context still reports the project's own root.
        EXPECT_EQ(0u, context->GetOutput().find("env:CVSROOT=" + tried + "\ncwd:")) << c.script;
        EXPECT_NE(std::string::npos, context->GetOutput().find(tempFolder)) << c.script;
    }
    // One dialog for each case: an explicit login asks again even though an earlier one has
    // already supplied a password.
    EXPECT_EQ(3, watcher.Seen());
    EXPECT_EQ(tried, answers.rootsShown.back());
}

TEST_F(ControllerTest, TheQuestionOfAYesNoPromptLeavesOutTheProtocolLines) {
    // The rows cover dropped protocol lines, blank lines removed with a newline added after an
    // unfinished last line, a prompt line dropped although more text follows "Yes/No", and empty
    // output, which gains no newline.
    struct Case {
        const char* output;
        const char* question;
    } cases[] = {
        {"Question: overwrite?\nEnter: Yes/No\nThe file a.c will be replaced.\n",
         "The file a.c will be replaced.\n"},
        {"first\n\n\nsecond", "first\nsecond\n"},
        {"Enter: Yes/No (y/n)\n", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.question, CCVSController::QuestionFromOutput(c.output)) << c.output;
}

TEST_F(ControllerTest, EveryYesNoLookupAsksTheUserAnew) {
    CCVSController controller(context.get());
    std::vector<std::string> questions;
    DialogWatcher watcher("CVS Alert", [&](HWND box) {
        std::string all;
        for (const std::string& text : WindowTexts(box))
            all += text + "|";
        questions.push_back(all);
        // The text is already pushed, so size is 1 at the first question, answered Yes, and 2 at
        // the second, answered No.
        PressButton(box, questions.size() == 1 ? IDYES : IDNO);
    });
    Script("remove", "out:Question: really?\n|out:Enter: Yes/No\n|out:The file a.c will be "
                     "removed.\n|yesno|yesno|out:done\n");
    ASSERT_TRUE(RunWords({"remove", "a.c"}));
    ASSERT_EQ(2u, questions.size());
    EXPECT_NE(std::string::npos, questions[0].find("The file a.c will be removed."));
    EXPECT_EQ(std::string::npos, questions[0].find("Question:"));
    EXPECT_EQ(std::string::npos, questions[0].find("Enter: Yes/No"));
    // The second question holds only what was printed after the first was asked.
    EXPECT_EQ(std::string::npos, questions[1].find("removed"));
    // Each question uses up the output gathered so far. The first takes the prompt lines and the
    // second takes "yesno:yes", which leaves only what was printed after the second answer.
    EXPECT_EQ("yesno:no\ndone\n", context->GetOutput());
    EXPECT_NE(std::string::npos, JoinedIdeOutput().find("yesno:yes\nyesno:no\n"));
}

TEST_F(ControllerTest, TheLastErrorIsCutToFitAndTheWholeTextGoesToTheIde) {
    CCVSController controller(context.get());
    // 1023 is the longest text kept whole and 1024 the first to lose a character, so the two
    // lengths sit on either side of the limit.
    for (size_t length : {size_t(0), size_t(10), size_t(1023), size_t(1024), size_t(5000)}) {
        IdeOutput().clear();
        std::string text(length, 'e');
        // The differing last character shows which end is cut: at 1023 the 'z' survives, at 1024
        // it is the one character dropped.
        if (length)
            text[length - 1] = 'z';
        controller.SetError(text);
        EXPECT_EQ(std::min<size_t>(length, 1023), std::strlen(controller.GetLastErrorText())) << length;
        EXPECT_EQ(text.substr(0, 1023), controller.GetLastErrorText()) << length;
        // An empty error adds no entry at all to the IDE's output, not an empty one.
        EXPECT_EQ(length ? std::vector<std::string>{text} : std::vector<std::string>{}, IdeOutput())
            << length;
    }
}

TEST_F(ControllerTest, ProgressShowsTheActivityInTheWindowAndTheIde) {
    {
        CCVSController controller(context.get());
        controller.Progress("Checking out file(s) ...");
        CDlgStatus* status = context->GetStatusWindow();
        ASSERT_NE(nullptr, status);
        EXPECT_EQ("Checking out file(s) ...", status->GetDlgItemText(IDC_STATUS_ACTIVITY));
        EXPECT_EQ(std::vector<std::string>{"Checking out file(s) ..."}, IdeOutput());
    }
    // The request is over: its window is gone.
    EXPECT_EQ(nullptr, context->GetStatusWindow());
    EXPECT_TRUE(CDlgStatus::NoStatusWindow());
}

TEST_F(ControllerTest, CompareFileJudgesByTheErrorTextAndKeepsTheDiffOutOfTheIde) {
    std::string file = scratch.File("a.c");
    // The first two rows both exit with 1, which cvs diff also returns when files merely differ.
    // Only the error text separates a found difference from a failure.
    struct Case {
        const char* script;
        bool ok;
        const char* output;
    } cases[] = {
        {"out:1c1\n< old\n---\n> new\n|exit:1", true, "1c1\n< old\n---\n> new\n"},
        {"err:cvs diff: I know nothing about a.c\n|exit:1", false, ""},
        {"", true, ""},
    };
    CCVSController controller(context.get());
    for (const Case& c : cases) {
        Script("diff", c.script);
        IdeOutput().clear();
        // A leftover value shows that CompareFile replaces the caller's string even when it fails
        // or finds no difference.
        std::string output = "stale";
        EXPECT_EQ(c.ok, controller.CompareFile(file, "1.4", output)) << c.script;
        EXPECT_EQ(c.output, output) << c.script;
        EXPECT_EQ(std::string::npos, JoinedIdeOutput().find("< old"));
        EXPECT_NE(std::string::npos, JoinedIdeOutput().find("cvs diff a.c\n")); // no revision on the line
        // Quiet mode must be off again after a failed comparison too, or later commands would keep
        // their output from the IDE.
        EXPECT_FALSE(context->IsQuiet());
    }
    // An unchanged run count shows that a missing file is turned down before any command starts.
    int runs = FakeCounter("fakecvs_runs");
    std::string output;
    EXPECT_FALSE(controller.CompareFile(scratch.Path() + "\\missing.c", "", output));
    EXPECT_EQ(runs, FakeCounter("fakecvs_runs"));
}

} // namespace
