// The status and progress window, driven with the messages a user's actions produce.
#include "Screenshot.h"
#include "UiTestUtil.h"

#include "engine/DlgStatus.h"

#include <commctrl.h>

#include <cstring>
#include <vector>

namespace {

// Records each abort request with what the activity line showed at that moment.
class FakeOwner : public IStatusOwner {
public:
    void Abort() override {
        ++aborts;
        activityDuringAbort = window ? window->GetDlgItemText(IDC_STATUS_ACTIVITY) : std::string();
    }
    int aborts = 0;
    std::string activityDuringAbort;
    CDlgStatus* window = nullptr;
};

class StatusWindowTest : public UiTest {
protected:
    void TearDown() override {
        if (status && status->IsWindow())
            DestroyWindow(status->m_hWnd); // deletes the object
        status = nullptr;
        UiTest::TearDown();
    }

    // As the context does: the object first, then its window.
    CDlgStatus* Open() {
        status = new CDlgStatus(&owner);
        owner.window = status;
        EXPECT_TRUE(status->Create());
        PumpMessages();
        return status;
    }

    FakeOwner owner;
    CDlgStatus* status = nullptr;
};

TEST_F(StatusWindowTest, OpensCentredAndVisibleWithTheTemplateOfTheRequest) {
    ASSERT_TRUE(CDlgStatus::NoStatusWindow());
    Open();
    HWND hWnd = status->m_hWnd;
    ASSERT_TRUE(IsWindow(hWnd));
    EXPECT_FALSE(CDlgStatus::NoStatusWindow());
    EXPECT_TRUE(IsWindowVisible(hWnd));

    char caption[64] = {};
    GetWindowTextA(hWnd, caption, sizeof caption);
    EXPECT_STREQ("Pendra CVS SCC", caption);
    LONG style = GetWindowLongA(hWnd, GWL_STYLE);
    EXPECT_TRUE(style & WS_CAPTION);
    EXPECT_FALSE(style & WS_SYSMENU) << "no close box: only Cancel ends a command";

    // The template's placeholder gives way to the (empty) activity at once.
    EXPECT_EQ("", status->GetDlgItemText(IDC_STATUS_ACTIVITY));
    EXPECT_TRUE(IsWindowEnabled(status->GetDlgItem(IDC_STATUS_CANCEL)));
    LONG detailsStyle = GetWindowLongA(status->GetDlgItem(IDC_STATUS_DETAILS), GWL_STYLE);
    EXPECT_TRUE(detailsStyle & ES_READONLY);
    EXPECT_TRUE(detailsStyle & ES_MULTILINE);

    RECT window, desktop;
    GetWindowRect(hWnd, &window);
    GetWindowRect(GetDesktopWindow(), &desktop);
    EXPECT_NEAR((window.left + window.right) / 2, (desktop.left + desktop.right) / 2, 1);
    EXPECT_NEAR((window.top + window.bottom) / 2, (desktop.top + desktop.bottom) / 2, 1);
}

TEST_F(StatusWindowTest, PlaysTheStatusClipFromTheLibraryResources) {
    // The clip's own header: 17 frames of 260x40, 100 ms each, 8-bit RLE.
    HRSRC found = FindResourceA(GetResourceModule(), MAKEINTRESOURCEA(IDR_AVI_STATUS), "AVI");
    ASSERT_NE(nullptr, found);
    const uint8_t* avi = static_cast<const uint8_t*>(LockResource(LoadResource(GetResourceModule(), found)));
    DWORD size = SizeofResource(GetResourceModule(), found);
    ASSERT_GT(size, 200u);
    auto u32 = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, avi + at, 4);
        return v;
    };
    ASSERT_EQ(0, std::memcmp(avi, "RIFF", 4));
    ASSERT_EQ(0, std::memcmp(avi + 8, "AVI LIST", 8));
    ASSERT_EQ(0, std::memcmp(avi + 24, "avih", 4));
    EXPECT_EQ(100000u, u32(32)); // microseconds per frame
    EXPECT_EQ(17u, u32(48));     // frames
    EXPECT_EQ(260u, u32(64));    // width
    EXPECT_EQ(40u, u32(68));     // height
    const uint8_t* strf =
        static_cast<const uint8_t*>(std::search(avi, avi + size, reinterpret_cast<const uint8_t*>("strf"),
                                                reinterpret_cast<const uint8_t*>("strf") + 4));
    ASSERT_NE(avi + size, strf);
    EXPECT_EQ(8, *reinterpret_cast<const uint16_t*>(strf + 8 + 14));  // bits per pixel
    EXPECT_EQ(1u, *reinterpret_cast<const uint32_t*>(strf + 8 + 16)); // BI_RLE8

    // The control itself accepts it: what the status window does in its initialisation.
    Open();
    HWND animation = status->GetDlgItem(IDC_STATUS_ANIMATION);
    ASSERT_NE(nullptr, animation);
    EXPECT_TRUE(SendMessageA(animation, ACM_OPENA, reinterpret_cast<WPARAM>(GetResourceModule()),
                             reinterpret_cast<LPARAM>(MAKEINTRESOURCEA(IDR_AVI_STATUS))));
    EXPECT_TRUE(SendMessageA(animation, ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(0, 0xFFFF)));
}

TEST_F(StatusWindowTest, ShowsActivityAndCommandLineAtOnceWithoutLineFeeds) {
    Open();
    status->SetActivity("Checking out file(s) ...");
    // Read straight from the controls: the update must not wait for a message loop.
    EXPECT_EQ("Checking out file(s) ...", status->GetDlgItemText(IDC_STATUS_ACTIVITY));

    const char* commands[] = {"cvs -q update -d main.c\n", "cvs edit main.c\n", "cvs\n-n\nstatus\n"};
    const char* shown[] = {"cvs -q update -d main.c", "cvs edit main.c", "cvs-nstatus"};
    for (size_t i = 0; i < 3; ++i) {
        status->SetDetails(commands[i]);
        EXPECT_EQ(shown[i], status->GetDlgItemText(IDC_STATUS_DETAILS));
        EXPECT_EQ(shown[i], status->GetDetails());
    }
    EXPECT_EQ("Checking out file(s) ...", status->GetDlgItemText(IDC_STATUS_ACTIVITY));

    status->SetActivity("Checking in file(s) ...");
    status->SetDetails("cvs -q commit -m \"Fix the parser\" parser.c\n");
    PumpMessages(300); // a few animation frames
    EXPECT_TRUE(SaveWindowPng(status->m_hWnd, "ui-status-window"));
}

TEST_F(StatusWindowTest, TextsGivenBeforeTheWindowIsShownAreKeptForIt) {
    status = new CDlgStatus(&owner);
    status->SetActivity("Getting file(s) ...");
    status->SetDetails("cvs -q update\n");
    EXPECT_EQ("Getting file(s) ...", status->GetActivity());
    EXPECT_EQ("cvs -q update", status->GetDetails());
    ASSERT_TRUE(status->Create());
    EXPECT_EQ("Getting file(s) ...", status->GetDlgItemText(IDC_STATUS_ACTIVITY));
    EXPECT_EQ("cvs -q update", status->GetDlgItemText(IDC_STATUS_DETAILS));

    // A hidden window only stores: its controls keep what they showed.
    ShowWindow(status->m_hWnd, SW_HIDE);
    status->SetActivity("Adding file(s) ...");
    EXPECT_EQ("Getting file(s) ...", status->GetDlgItemText(IDC_STATUS_ACTIVITY));
    EXPECT_EQ("Adding file(s) ...", status->GetActivity());
    // ... and does not take the activation from the IDE.
    EXPECT_EQ(MA_NOACTIVATE,
              SendMessageA(status->m_hWnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(GetDesktopWindow()),
                           MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)));
}

TEST_F(StatusWindowTest, CancelAbortsOnceShowsAbortingAndDisablesItself) {
    Open();
    status->SetActivity("Checking out file(s) ...");
    HWND cancel = status->GetDlgItem(IDC_STATUS_CANCEL);

    SendMessageA(cancel, BM_CLICK, 0, 0);
    EXPECT_EQ(1, owner.aborts);
    EXPECT_EQ("Aborting Operation ...", owner.activityDuringAbort) << "visible before the abort runs";
    EXPECT_TRUE(status->IsAborting());
    EXPECT_FALSE(IsWindowEnabled(cancel));
    PumpMessages();
    EXPECT_TRUE(SaveWindowPng(status->m_hWnd, "ui-status-window-aborting"));

    // A disabled button clicks no more; a command already queued is ignored too.
    SendMessageA(cancel, BM_CLICK, 0, 0);
    SendMessageA(status->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_STATUS_CANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(cancel));
    EXPECT_EQ(1, owner.aborts);

    // The next repaint shows "Working ..." while the aborted command winds down.
    status->SetDetails("cvs -q update\n");
    EXPECT_EQ("Working ...", status->GetDlgItemText(IDC_STATUS_ACTIVITY));
    EXPECT_FALSE(IsWindowEnabled(cancel));

    // Enter and Escape do not close the window of a running request.
    SendMessageA(status->m_hWnd, WM_COMMAND, IDCANCEL, 0);
    SendMessageA(status->m_hWnd, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(status->IsWindow());
}

TEST_F(StatusWindowTest, AClickWaitingInTheQueueIsSeenWhileTheCommandRuns) {
    Open();
    // Another window of the same thread (the IDE's) with a message of its own waiting.
    HWND ide =
        CreateWindowExA(0, "STATIC", "IDE", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, ide);
    PostMessageA(ide, WM_APP, 0, 0);

    // The user's click as it waits in the queue while cvs runs on this thread.
    HWND cancel = status->GetDlgItem(IDC_STATUS_CANCEL);
    PostMessageA(cancel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageA(cancel, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    status->ProcessPendingInput();
    EXPECT_EQ(1, owner.aborts);
    EXPECT_FALSE(IsWindowEnabled(cancel));

    MSG msg;
    EXPECT_TRUE(PeekMessageA(&msg, ide, WM_APP, WM_APP, PM_REMOVE))
        << "the IDE's message stays queued for the IDE";
    DestroyWindow(ide);
}

TEST_F(StatusWindowTest, OneWindowPerProcessAndItsObjectGoesWithIt) {
    Open();
    HWND first = status->m_hWnd;
    // While one exists, the flag tells every context to show none of its own.
    EXPECT_FALSE(CDlgStatus::NoStatusWindow());

    DestroyWindow(first); // deletes the object, which sets the flag again
    status = nullptr;
    EXPECT_FALSE(IsWindow(first));
    EXPECT_TRUE(CDlgStatus::NoStatusWindow());

    // Deleting the object of a live window (a context going away) takes the window along.
    CDlgStatus* second = new CDlgStatus(&owner);
    ASSERT_TRUE(second->Create());
    HWND hWnd = second->m_hWnd;
    delete second;
    EXPECT_FALSE(IsWindow(hWnd));
    EXPECT_TRUE(CDlgStatus::NoStatusWindow());

    // An object whose window never came (creation failed) is deleted by its creator.
    CDlgStatus* never = new CDlgStatus(&owner);
    EXPECT_FALSE(CDlgStatus::NoStatusWindow());
    never->SetActivity("stored only");
    delete never;
    EXPECT_TRUE(CDlgStatus::NoStatusWindow());
}

} // namespace
