// The runner's automatic login: when a failed command asks for "cvs login", the controller
// working on the context logs in once and the command runs once more.
#include "EngineFixture.h"

#include "operations/CVSController.h"

#include <thread>

namespace {

// Stands in for the controller: counts the requests and answers the login as told.
class ScriptedController : public CCVSContextCallBack {
public:
    explicit ScriptedController(CCVSContext* context) : m_context(context) {}
    bool Login(const char* cvsroot) override {
        ++logins;
        root = cvsroot;
        windowDuringLogin = m_context->GetStatusWindow() != nullptr || !CDlgStatus::NoStatusWindow();
        if (storesPassword)
            m_context->SetPassword("pw");
        return answer;
    }
    void PromptPassword() override {}
    void AskYesNo() override {}

    bool answer = true;
    bool storesPassword = true;
    int logins = 0;
    std::string root;
    bool windowDuringLogin = false;

private:
    CCVSContext* m_context;
};

class LoginRetryTest : public EngineTest {};

TEST_F(LoginRetryTest, OneLoginAndOneRepetitionOnlyWhenTheFailureAsksForALogin) {
    struct Case {
        const char* script;
        bool loginAnswer;
        bool storesPassword;
        int logins;
        int runs;
        bool ok;
    } cases[] = {
        {"needpass", true, true, 1, 2, true},
        {"needpass", false, true, 1, 1, false},  // a refused login: no second run
        {"needpass", true, false, 1, 2, false},  // the retry fails again: still one login
        {"out:U a.c\n", true, true, 0, 1, true}, // success
        {"err:cvs update: conflicts in a.c\n|exit:1", true, true, 0, 1, false},
        {"err:cvs login is not the point\n|exit:1", true, true, 0, 1,
         false}, // only after the first character
        {"out:please run cvs login first\n|exit:1", false, true, 1, 1, false}, // found in the output text
        {"out:hint: cvs login\n", true, true, 0, 1, true}, // a successful run never logs in
    };
    for (const Case& c : cases) {
        context.reset(); // a fresh password and a fresh library count for each case
        context = std::make_unique<CCVSContext>(nullptr);
        context->SetCvsRoot(":pserver:alice@cvs.example.org:/srv/cvs");
        ScriptedController controller(context.get());
        controller.answer = c.loginAnswer;
        controller.storesPassword = c.storesPassword;
        context->SetController(&controller);
        Script("update", c.script);
        EXPECT_EQ(c.ok, RunWords({"update"})) << c.script;
        EXPECT_EQ(c.logins, controller.logins) << c.script;
        EXPECT_EQ(c.runs, FakeCounter("fakecvs_runs")) << c.script;
        if (c.logins) {
            EXPECT_EQ(":pserver:alice@cvs.example.org:/srv/cvs", controller.root) << c.script;
        }
        context->SetController(nullptr);
    }
}

TEST_F(LoginRetryTest, TheRetryKeepsOnlyItsOwnTextsAndRestoresTheStatusWindow) {
    ScriptedController controller(context.get());
    context->SetController(&controller);
    Script("update", "needpass");
    context->SetActivity("Getting file(s) ...");
    ASSERT_NE(nullptr, context->GetStatusWindow());
    ASSERT_TRUE(RunWords({"update", "-A"}));
    EXPECT_FALSE(controller.windowDuringLogin) << "the status window closes before the login dialog";
    EXPECT_EQ("password accepted\n", context->GetOutput());
    EXPECT_EQ("", context->GetErrorText());
    CDlgStatus* status = context->GetStatusWindow();
    ASSERT_NE(nullptr, status);
    EXPECT_EQ("Getting file(s) ...", status->GetDlgItemText(IDC_STATUS_ACTIVITY));
    EXPECT_EQ("cvs update -A", status->GetDlgItemText(IDC_STATUS_DETAILS));
    context->SetController(nullptr);
}

// Counts the logins of a real controller, so its attachment to the context is what is tested.
class CountingController : public CCVSController {
public:
    using CCVSController::CCVSController;
    bool Login(const char*) override {
        ++logins;
        m_context->SetPassword("pw");
        return true;
    }
    std::atomic<int> logins{0};
};

TEST_F(LoginRetryTest, AControllerStaysReachableWhileOthersComeAndGo) {
    Script("update", "needpass");
    CountingController outer(context.get());
    {
        // Nested on the same thread: the inner one answers while it lives, then hands back.
        CountingController inner(context.get());
        ASSERT_TRUE(RunWords({"update"}));
        EXPECT_EQ(1, inner.logins);
    }
    context->SetPassword("");
    ASSERT_TRUE(RunWords({"update"}));
    EXPECT_EQ(1, outer.logins);

    // A second controller on another thread, alive while this thread's command runs and
    // destroyed before the next: neither takes the requests away from this thread's one.
    HANDLE attached = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::unique_ptr<CountingController> other;
    std::thread worker([&] {
        other = std::make_unique<CountingController>(context.get());
        SetEvent(attached);
        WaitForSingleObject(release, INFINITE);
        other.reset();
    });
    WaitForSingleObject(attached, INFINITE);
    context->SetPassword("");
    ASSERT_TRUE(RunWords({"update"}));
    EXPECT_EQ(2, outer.logins);
    ASSERT_NE(nullptr, context->GetStatusWindow());
    SetEvent(release);
    worker.join();
    // The other thread's request ending leaves this thread's status window alone.
    CDlgStatus* status = context->GetStatusWindow();
    ASSERT_NE(nullptr, status);
    EXPECT_TRUE(IsWindow(status->m_hWnd));
    context->SetPassword("");
    ASSERT_TRUE(RunWords({"update"}));
    EXPECT_EQ(3, outer.logins);
    CloseHandle(attached);
    CloseHandle(release);
    context->ShowStatus(false);
    EXPECT_TRUE(CDlgStatus::NoStatusWindow());
}

} // namespace
