// The compiled help file in Wine's HTML Help viewer, opened the way the provider's Help
// buttons open it: hhctrl.ocx from the system folder, HH_DISPLAY_TOPIC, no owner window.
#include "Screenshot.h"
#include "WinTestUtil.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <atomic>
#include <string>
#include <thread>

namespace {
// The entry point is looked up by name at run time, so nothing checks this signature: the argument
// types and the WINAPI convention have to match HtmlHelpA exactly.
typedef HWND(WINAPI* HtmlHelpFn)(HWND, LPCSTR, UINT, DWORD_PTR);
const UINT kDisplayTopic = 0x0000; // HH_DISPLAY_TOPIC
const UINT kCloseAll = 0x0012;     // HH_CLOSE_ALL

void Pump(DWORD ms) {
    DWORD start = GetTickCount();
    // The unsigned subtraction stays right when the tick counter wraps: a start of 0xFFFFFFF0 and
    // a current tick of 0x10 give 0x20, so 32 ms have passed. Windows of this thread are painted
    // and get their posted messages only while this loop dispatches them.
    while (GetTickCount() - start < ms) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(20);
    }
}

TEST(HelpViewer, OpensTheCompiledHelpFile) {
    std::string file = WinPath(HELP_CHM);
    ASSERT_TRUE(PathExists(file)) << file;
    char system[MAX_PATH] = {0};
    GetSystemDirectoryA(system, MAX_PATH);
    // The full system path keeps another hhctrl.ocx on the DLL search path from being loaded
    // instead.
    HMODULE viewer = LoadLibraryA((std::string(system) + "\\hhctrl.ocx").c_str());
    ASSERT_NE(viewer, nullptr);
    auto htmlHelp = reinterpret_cast<HtmlHelpFn>(GetProcAddress(viewer, "HtmlHelpA"));
    ASSERT_NE(htmlHelp, nullptr);

    HWND window = htmlHelp(nullptr, file.c_str(), kDisplayTopic, 0);
    ASSERT_NE(window, nullptr) << "the viewer refused the file";
    Pump(1500);
    char title[256] = {0};
    GetWindowTextA(window, title, sizeof(title));
    EXPECT_EQ(std::string(title), "Pendra CVS SCC Help");
    EXPECT_TRUE(IsWindowVisible(window));
    // The contents pane lists every entry of the contents file (nine, one of them nested).
    HWND tree = nullptr;
    // The walk covers nested children too and stops at the first tree view. The lambda captures
    // nothing, since it must convert to a plain callback; the result travels through the LPARAM.
    EnumChildWindows(
        window,
        [](HWND child, LPARAM found) -> BOOL {
            char name[64] = {0};
            GetClassNameA(child, name, sizeof(name));
            if (lstrcmpiA(name, "SysTreeView32") != 0)
                return TRUE;
            *reinterpret_cast<HWND*>(found) = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&tree));
    ASSERT_NE(tree, nullptr);
    // TVM_GETCOUNT includes items under a collapsed parent, so the nested entry counts without
    // being expanded.
    EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 9);
    SaveWindowPng(window, "help-viewer");

    // A file that does not exist opens nothing.
    EXPECT_EQ(htmlHelp(nullptr, (file + ".missing.chm").c_str(), kDisplayTopic, 0), nullptr);
    // A viewer left open would have the title and process that the next test searches for, and
    // that test could then pass without its Help button working.
    htmlHelp(nullptr, nullptr, kCloseAll, 0);
    Pump(200);
}
// Returns the first visible top-level window of this process whose title matches exactly, or null.
// The process check keeps windows of other programs with the same title out.
HWND FindOwnWindow(const char* title) {
    struct Search {
        const char* title;
        HWND found;
    } search = {title, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            char text[256] = {0};
            GetWindowTextA(window, text, sizeof(text));
            if (process != GetCurrentProcessId() || !IsWindowVisible(window) || lstrcmpA(text, s->title) != 0)
                return TRUE;
            s->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Looks before it checks the time, so even a timeout of 0 gives one look; null means the time ran
// out. It dispatches no messages, so call it from a thread other than the one that owns the
// window.
HWND WaitForOwnWindow(const char* title, DWORD timeoutMs = 20000) {
    DWORD start = GetTickCount();
    HWND window = nullptr;
    while (!(window = FindOwnWindow(title)) && GetTickCount() - start < timeoutMs)
        Sleep(50);
    return window;
}

typedef LONG(__cdecl* SccInitializeFn)(LPVOID*, HWND, LPCSTR, LPSTR, LPLONG, LPSTR, LPLONG, LPLONG);
typedef LONG(__cdecl* SccUninitializeFn)(LPVOID);
typedef LONG(__cdecl* SccGetProjPathFn)(LPVOID, HWND, LPSTR, LPSTR, LPSTR, LPSTR, BOOL, LPBOOL);

// The provider, installed beside the help file, opens it from its connect dialog's Help button.
TEST(HelpViewer, TheConnectDialogsHelpButtonOpensIt) {
    HMODULE provider = LoadLibraryA(WinPath(ORVIK_DLL).c_str());
    ASSERT_NE(provider, nullptr);
    auto initialize = reinterpret_cast<SccInitializeFn>(GetProcAddress(provider, "SccInitialize"));
    auto uninitialize = reinterpret_cast<SccUninitializeFn>(GetProcAddress(provider, "SccUninitialize"));
    auto getProjPath = reinterpret_cast<SccGetProjPathFn>(GetProcAddress(provider, "SccGetProjPath"));
    ASSERT_TRUE(initialize && uninitialize && getProjPath);
    LPVOID context = nullptr;
    char name[64] = {0}, aux[64] = {0};
    LONG caps = 0, coLength = 0, length = 0;
    ASSERT_EQ(initialize(&context, nullptr, "help test", name, &caps, aux, &coLength, &length), 0);

    // The dialog is modal on this thread; a second thread presses its buttons.
    std::atomic<bool> viewerSeen{false}, dialogSeen{false};
    std::string viewerTitle;
    std::thread presser([&] {
        HWND dialog = WaitForOwnWindow("Connect to Repository/Module ...");
        if (!dialog)
            return;
        dialogSeen = true;
        // Control 9 is IDHELP. Posting returns at once, so this thread can go on to look for the
        // viewer while the dialog's thread handles the click.
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(9, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, 9)));
        if (HWND viewer = WaitForOwnWindow("Pendra CVS SCC Help")) {
            viewerSeen = true;
            Sleep(500);
            SaveWindowPng(viewer, "help-from-connect-dialog");
            PostMessageA(viewer, WM_CLOSE, 0, 0);
        }
        // Cancel is posted even if no viewer came; otherwise the modal call would not return and
        // the test would hang instead of failing.
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    char user[64] = {0}, project[1024] = {0}, local[1024] = {0}, auxPath[1024] = {0};
    GetTempPathA(sizeof(local), local);
    BOOL isNew = FALSE;
    LONG result = getProjPath(context, nullptr, user, project, local, auxPath, TRUE, &isNew);
    // The thread writes to locals of this test by reference, so it must have ended before they are
    // read or go out of scope.
    presser.join();
    EXPECT_TRUE(dialogSeen);
    EXPECT_TRUE(viewerSeen) << "Help opened no viewer";
    EXPECT_EQ(result, 2) << "a cancelled dialog answers SCC_I_OPERATIONCANCELED";
    uninitialize(context);
    FreeLibrary(provider);
}
} // namespace
