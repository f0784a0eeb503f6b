// The installer's two calls into orvik.dll against real running switchers: Uninstall
// ends every process whose program is hopvane.exe and no other; Commit2 starts the
// switcher installed under the Program Files folder.
#include "SwitcherTestUtil.h"
#include "WinTestUtil.h"

#include <gtest/gtest.h>

#include <shlobj.h>

namespace {
typedef int(__cdecl* SetupHookFn)(void);

std::string Scratch() { return WinPath(std::string(PENDRA_BINARY_DIR) + "/tests/switcher/scratch"); }

std::string InstalledSwitcherFolder() {
    char folder[MAX_PATH] = {0};
    SHGetFolderPathA(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, folder);
    return std::string(folder) + "\\Pendra CVS SCC";
}

class SetupHooksTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A plain provider list, so the switchers started here run.
        SetMachineText("SOFTWARE\\SourceCodeControlProvider", "ProviderRegKey", "");
        SetMachineText("SOFTWARE\\SourceCodeControlProvider\\InstalledSCCProviders", "Nothing", "SOFTWARE\\Nothing");
        CreateDirectoryA(Scratch().c_str(), nullptr);
        for (const char* folder : {"\\upper", "\\other"})
            CreateDirectoryA((Scratch() + folder).c_str(), nullptr);
        // Stand-ins that wait until ended: one whose name is the switcher's in other letter
        // case, one whose name merely contains the switcher's.
        CopyFileA(WinPath(IDLE_EXE).c_str(), (Scratch() + "\\upper\\HOPVANE.EXE").c_str(), FALSE);
        CopyFileA(WinPath(IDLE_EXE).c_str(), (Scratch() + "\\other\\hopvane.exe.idle.exe").c_str(), FALSE);
        s_orvik = LoadLibraryA(WinPath(ORVIK_DLL).c_str());
    }
    static void TearDownTestSuite() {
        if (s_orvik)
            FreeLibrary(s_orvik);
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\SourceCodeControlProvider");
        std::string installed = InstalledSwitcherFolder();
        DeleteFileA((installed + "\\hopvane.exe").c_str());
        RemoveDirectoryA(installed.c_str());
    }
    static int Call(const char* hook) {
        auto function = reinterpret_cast<SetupHookFn>(GetProcAddress(s_orvik, hook));
        return function ? function() : -1;
    }
    static HMODULE s_orvik;
};
HMODULE SetupHooksTest::s_orvik = nullptr;

TEST_F(SetupHooksTest, UninstallEndsEverySwitcherAndNothingElse) {
    ASSERT_NE(s_orvik, nullptr);
    RunningProgram other(Scratch() + "\\other\\hopvane.exe.idle.exe");
    // With no switcher running, nothing ends.
    ASSERT_TRUE(other.Started());
    EXPECT_EQ(Call("Uninstall"), 0);
    EXPECT_TRUE(other.Running());

    RunningProgram switcher(WinPath(HOPVANE_EXE));
    RunningProgram upper(Scratch() + "\\upper\\HOPVANE.EXE");
    ASSERT_NE(switcher.WaitForWindow("HOPVANE"), nullptr);
    ASSERT_TRUE(upper.Running());
    EXPECT_EQ(Call("Uninstall"), 0);
    DWORD code = 99;
    EXPECT_TRUE(switcher.WaitForEnd(10000, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(upper.WaitForEnd(10000, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(other.Running()) << "a process merely named like the switcher was ended";
}

TEST_F(SetupHooksTest, UninstallNeverLoadsAPlantedProcessStatusLibrary) {
    // A PSAPI.DLL in the current directory (here: a copy of a library without the three
    // functions) must not be the one used: Uninstall still ends the switcher.
    char system[MAX_PATH] = {0};
    GetSystemDirectoryA(system, MAX_PATH);
    std::string planted = Scratch() + "\\PSAPI.DLL";
    ASSERT_TRUE(CopyFileA((std::string(system) + "\\version.dll").c_str(), planted.c_str(), FALSE));
    char previous[MAX_PATH] = {0};
    GetCurrentDirectoryA(MAX_PATH, previous);
    SetCurrentDirectoryA(Scratch().c_str());
    RunningProgram switcher(WinPath(HOPVANE_EXE));
    ASSERT_NE(switcher.WaitForWindow("HOPVANE"), nullptr);
    EXPECT_EQ(Call("Uninstall"), 0);
    EXPECT_TRUE(switcher.WaitForEnd(10000));
    EXPECT_EQ(GetModuleHandleA(planted.c_str()), nullptr);
    SetCurrentDirectoryA(previous);
    DeleteFileA(planted.c_str());
}

TEST_F(SetupHooksTest, Commit2StartsTheInstalledSwitcher) {
    ASSERT_NE(s_orvik, nullptr);
    std::string installed = InstalledSwitcherFolder();
    DeleteFileA((installed + "\\hopvane.exe").c_str());
    // Not installed: nothing starts.
    EXPECT_EQ(Call("Commit2"), 0);
    Sleep(1000);
    EXPECT_EQ(CountWindowsOfClass("HOPVANE"), 0);

    CreateDirectoryA(installed.c_str(), nullptr);
    ASSERT_TRUE(CopyFileA(WinPath(HOPVANE_EXE).c_str(), (installed + "\\hopvane.exe").c_str(), FALSE));
    EXPECT_EQ(Call("Commit2"), 0);
    EXPECT_TRUE(WaitUntil([] { return CountWindowsOfClass("HOPVANE") == 1; }));
    // It is the installed program that runs.
    HWND window = FindWindowA("HOPVANE", nullptr);
    ASSERT_NE(window, nullptr);
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, id);
    ASSERT_NE(process, nullptr);
    char image[MAX_PATH] = {0};
    DWORD size = MAX_PATH;
    QueryFullProcessImageNameA(process, 0, image, &size);
    EXPECT_EQ(lstrcmpiA(image, (installed + "\\hopvane.exe").c_str()), 0) << image;
    EXPECT_EQ(Call("Uninstall"), 0);
    EXPECT_EQ(WaitForSingleObject(process, 10000), WAIT_OBJECT_0);
    CloseHandle(process);
}
} // namespace
