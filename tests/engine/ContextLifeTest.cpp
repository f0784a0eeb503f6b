// The host letting a context go while a request still works on it: inside the login dialog's
// modal loop, or from another thread. The context lives until the request ends, and the IDE's
// window stays disabled while a provider's modal window is up.
#include "EngineFixture.h"

#include "engine/ContextHold.h"
#include "operations/CVSController.h"

#include <atomic>
#include <thread>

namespace {

const UINT WM_TEST_CLOSE_SOLUTION = WM_APP + 1;
CCVSContext* g_contextOfIde = nullptr;

// An IDE's main window: closing the solution lets the provider's context go, as
// SccUninitialize does.
LRESULT CALLBACK IdeWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_TEST_CLOSE_SOLUTION) {
        ReleaseContext(g_contextOfIde);
        return 0;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

HWND CreateIdeWindow() {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = &IdeWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "PendraTestIde";
    RegisterClassA(&windowClass);
    return CreateWindowExA(0, "PendraTestIde", "IDE", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                           nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

class ContextLifeTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ide = CreateIdeWindow();
        ASSERT_NE(nullptr, ide);
    }
    void TearDown() override {
        DestroyWindow(ide);
        EngineTest::TearDown();
    }
    // A context of the IDE window, owned by the host until it lets it go.
    CCVSContext* NewIdeContext() {
        auto* made = new CCVSContext(ide);
        made->SetTextOutProc(&CollectIdeOutput);
        made->SetCvsRoot(":pserver:alice@cvs.example.org:/srv/cvs");
        g_contextOfIde = made;
        return made;
    }
    bool HasMessageWindow() const { return FindWindowExA(ide, nullptr, "STATIC", "PendraMsgWnd") != nullptr; }

    HWND ide = nullptr;
};

TEST_F(ContextLifeTest, ClosingTheSolutionInsideTheLoginDialogLeavesTheRequestAWorkingContext) {
    CCVSContext* ideContext = NewIdeContext();
    ideContext->GetEnvironment().Set("FAKECVS_update", "needpass");
    std::atomic<int> ideEnabledDuringLogin{-1};
    DialogWatcher login("CVS Repository Login ...", [&](HWND dialog) {
        ideEnabledDuringLogin = IsWindowEnabled(ide) ? 1 : 0;
        // The IDE closes the solution meanwhile (a disabled window still gets sent messages).
        SendMessageA(ide, WM_TEST_CLOSE_SOLUTION, 0, 0);
        SendMessageA(GetDlgItem(dialog, IDC_PASSWORD_PASSWORD), WM_SETTEXT, 0,
                     reinterpret_cast<LPARAM>("pw"));
        PressButton(dialog, IDOK);
    });
    ASSERT_TRUE(HasMessageWindow());
    {
        CCVSController controller(ideContext);
        CCVSArgs args;
        args.Add("update");
        EXPECT_FALSE(ideContext->RunIn(scratch.Path(), args));
        // Still the live context: the host's close waits for the request's end.
        EXPECT_TRUE(ideContext->IsReleased());
        EXPECT_NE(std::string::npos, ideContext->GetErrorText().find("closed")) << ideContext->GetErrorText();
        EXPECT_TRUE(HasMessageWindow());
    }
    EXPECT_FALSE(HasMessageWindow()) << "the request's end must take the released context with it";
    EXPECT_EQ(1, login.Seen());
    EXPECT_EQ(0, ideEnabledDuringLogin) << "the IDE's window was usable behind the login dialog";
    EXPECT_TRUE(IsWindowEnabled(ide));
}

TEST_F(ContextLifeTest, AContextLetGoWhileAnotherThreadsRequestRunsEndsWithThatRequest) {
    CCVSContext* ideContext = NewIdeContext();
    ideContext->GetEnvironment().Set("FAKECVS_log", "hold|out:refreshed\n");
    std::atomic<int> result{-1};
    std::string output;
    std::thread page([&] { // a property page's background refresh
        CCVSController controller(ideContext);
        CCVSArgs args;
        args.Add("log");
        result = ideContext->RunIn(scratch.Path(), args) ? 1 : 0;
        output = ideContext->GetOutput();
    });
    auto pumpUntil = [](auto done) {
        for (int i = 0; i < 1000 && !done(); ++i) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            Sleep(10);
        }
        return done();
    };
    EXPECT_TRUE(pumpUntil([] { return FakeCounter("fakecvs_holding") == 1; }));
    ReleaseContext(ideContext); // SccUninitialize on the IDE's thread
    EXPECT_TRUE(HasMessageWindow());
    HMODULE library = GetModuleHandleA("cvs2ntlib.dll");
    reinterpret_cast<void (*)()>(GetProcAddress(library, "fakecvs_release"))();
    EXPECT_TRUE(pumpUntil([&] { return result >= 0; }));
    page.join();
    EXPECT_EQ(1, result); // a command already running is not cut short
    EXPECT_EQ("refreshed\n", output);
    // The context went with the page's request, on the page's thread; its message window is
    // the IDE thread's, and that thread ends it.
    EXPECT_TRUE(pumpUntil([&] { return !HasMessageWindow(); }));
}

TEST_F(ContextLifeTest, TheProvidersMessageBoxesKeepTheIdeDisabledToo) {
    CCVSContext* ideContext = NewIdeContext();
    GetSettings().SetCvsExePath(scratch.Path() + "\\no-cvs.exe");
    std::atomic<int> ideEnabledDuringBox{-1};
    std::atomic<int> boxes{0};
    DialogWatcher box("Pendra CVS SCC", [&](HWND window) {
        if (GetDlgItem(window, IDC_STATUS_CANCEL))
            return; // the status window shares the caption
        ideEnabledDuringBox = IsWindowEnabled(ide) ? 1 : 0;
        ++boxes;
        PressButton(window, IDOK);
    });
    {
        CCVSController controller(ideContext);
        CCVSArgs args;
        args.Add("update");
        EXPECT_FALSE(ideContext->RunIn(scratch.Path(), args));
    }
    EXPECT_EQ(1, boxes);
    EXPECT_EQ(0, ideEnabledDuringBox) << "\"cvs.exe not found\" left the IDE usable";
    EXPECT_TRUE(IsWindowEnabled(ide));
    ReleaseContext(ideContext);
    EXPECT_FALSE(HasMessageWindow());
}

} // namespace
