// The compiled help file in Wine's HTML Help viewer, opened the way the provider's Help
// buttons open it: hhctrl.ocx from the system folder, HH_DISPLAY_TOPIC, no owner window.
#include "Screenshot.h"
#include "WinTestUtil.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <string>

namespace {
typedef HWND(WINAPI* HtmlHelpFn)(HWND, LPCSTR, UINT, DWORD_PTR);
const UINT kDisplayTopic = 0x0000; // HH_DISPLAY_TOPIC
const UINT kCloseAll = 0x0012;     // HH_CLOSE_ALL

void Pump(DWORD ms) {
    DWORD start = GetTickCount();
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
    EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 9);
    SaveWindowPng(window, "help-viewer");

    // A file that does not exist opens nothing.
    EXPECT_EQ(htmlHelp(nullptr, (file + ".missing.chm").c_str(), kDisplayTopic, 0), nullptr);
    htmlHelp(nullptr, nullptr, kCloseAll, 0);
    Pump(200);
}
} // namespace
