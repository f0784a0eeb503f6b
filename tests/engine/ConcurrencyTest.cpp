// Contexts and commands on several threads: the library stays loaded under a running command,
// and a command waiting on a silent server still answers Cancel at once.
#include "EngineFixture.h"

#include "operations/CVSController.h"

#include <atomic>
#include <thread>

namespace {

class ConcurrencyTest : public EngineTest {
protected:
    // Waits until `done` holds or about ten seconds have passed, answering the messages other
    // threads send to this thread's windows meanwhile (their text for the IDE), as an IDE does.
    template <typename Condition> static bool WaitFor(Condition done) {
        for (int i = 0; i < 1000 && !done(); ++i) {
            MSG msg;
            PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            Sleep(10);
        }
        return done();
    }
    static void CallFake(const char* name) {
        HMODULE library = GetModuleHandleA("cvs2ntlib.dll");
        auto function = library ? reinterpret_cast<void (*)()>(GetProcAddress(library, name)) : nullptr;
        if (function)
            function();
    }
};

TEST_F(ConcurrencyTest, DestroyingAContextLeavesTheLibraryLoadedForAnotherThreadsCommand) {
    Script("version", "out:bound\n");
    ASSERT_TRUE(RunWords({"version"})); // the fixture's context has used the library
    CallFake("fakecvs_reset");

    auto other = std::make_unique<CCVSContext>(nullptr);
    other->SetCvsRoot(":pserver:bob@cvs.example.org:/srv/cvs");
    other->GetEnvironment().Set("FAKECVS_update", "hold|out:finished\n");
    std::atomic<int> result{-1};
    std::thread worker([&] {
        CCVSController controller(other.get()); // a property page's refresh, say
        CCVSArgs args;
        args.Add("update");
        result = other->RunIn(scratch.Path(), args) ? 1 : 0;
    });
    EXPECT_TRUE(WaitFor([] { return FakeCounter("fakecvs_holding") == 1; }));

    context.reset(); // the IDE lets the first context go while the other's command runs
    EXPECT_NE(nullptr, GetModuleHandleA("cvs2ntlib.dll")) << "unloaded under a running command";

    CallFake("fakecvs_release");
    EXPECT_TRUE(WaitFor([&] { return result >= 0; }));
    worker.join();
    EXPECT_EQ(1, result);
    EXPECT_EQ("finished\n", other->GetOutput());
    // The last context that used it takes the library with it; the next command loads it again.
    other.reset();
    EXPECT_EQ(nullptr, GetModuleHandleA("cvs2ntlib.dll"));
    context = std::make_unique<CCVSContext>(nullptr);
    Script("version", "out:again\n");
    ASSERT_TRUE(RunWords({"version"}));
    EXPECT_EQ("again\n", Output());
}

TEST_F(ConcurrencyTest, CancelAbortsAtOnceWhileTheServerIsSilent) {
    Script("version", "out:loaded\n");
    ASSERT_TRUE(RunWords({"version"}));
    CallFake("fakecvs_reset");
    CCVSController controller(context.get());
    controller.Progress("Getting file(s) ...");
    ASSERT_NE(nullptr, context->GetStatusWindow());
    HWND status = context->GetStatusWindow()->m_hWnd;

    // The server says nothing and the library writes nothing: only the window can stop it.
    Script("update", "silent|out:the server spoke at last\n");
    std::atomic<bool> pressed{false};
    std::thread user([&] {
        if (WaitFor([] { return FakeCounter("fakecvs_holding") == 1; }))
            PressButton(status, IDC_STATUS_CANCEL);
        pressed = true;
    });
    bool ok = RunWords({"update"});
    user.join();
    ASSERT_TRUE(pressed);
    EXPECT_FALSE(ok) << "the command ran to its end: Cancel was not seen while the server was silent";
    EXPECT_EQ(1, FakeCounter("fakecvs_aborts"));
    EXPECT_EQ("", Output());
    EXPECT_NE(std::string::npos, context->GetErrorText().find("received abort")) << context->GetErrorText();
    EXPECT_TRUE(context->GetStatusWindow()->IsAborting());
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(status, IDC_STATUS_CANCEL)));
}

TEST_F(ConcurrencyTest, TheLibrarysTextAndQuestionsReachTheContextOnItsOwnThread) {
    // The library works on a thread of its own; the context, its controller and the IDE must
    // not notice: each hook is served on the thread that ran the command.
    static DWORD ideThread = 0;
    static std::vector<DWORD> callbackThreads;
    callbackThreads.clear();
    ideThread = GetCurrentThreadId();
    auto other = std::make_unique<CCVSContext>(nullptr);
    other->SetTextOutProc([](LPCSTR, DWORD) -> LONG {
        callbackThreads.push_back(GetCurrentThreadId());
        return 0;
    });
    other->GetEnvironment().Set("FAKECVS_unedit",
                                "out:a.txt has been modified; revert changes? |yesno|out:done\n");
    DialogWatcher question("CVS Alert", [](HWND box) { PressButton(box, IDYES); });
    CCVSController controller(other.get());
    CCVSArgs args;
    args.Add("unedit");
    ASSERT_TRUE(other->RunIn(scratch.Path(), args)) << other->GetErrorText();
    EXPECT_EQ(1, question.Seen());
    EXPECT_EQ("yesno:yes\ndone\n", other->GetOutput()); // the question went into the box
    ASSERT_FALSE(callbackThreads.empty());
    for (DWORD thread : callbackThreads)
        EXPECT_EQ(ideThread, thread);
}

TEST_F(ConcurrencyTest, AContextsStatusWindowIsDestroyedByTheThreadThatOwnsIt) {
    auto other = std::make_unique<CCVSContext>(nullptr);
    std::atomic<HWND> window{nullptr};
    std::atomic<bool> stop{false};
    std::thread owner([&] { // a thread that runs a request of the context, and its messages
        other->ShowStatus(true);
        window = other->GetStatusWindow() ? other->GetStatusWindow()->m_hWnd : nullptr;
        while (!stop) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            Sleep(10);
        }
    });
    EXPECT_TRUE(WaitFor([&] { return window != nullptr; }));
    other.reset(); // the context goes on this thread, which cannot destroy that window itself
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(window); })) << "the status window outlived its context";
    EXPECT_TRUE(CDlgStatus::NoStatusWindow());
    stop = true;
    owner.join();
}

} // namespace
