// The provider switcher under Wine: a registry prepared here with fake providers, a
// switcher running inside this program (its menus and tray data can be looked at), and
// the real hopvane.exe driven through its window's messages.
#include "Screenshot.h"
#include "Switcher.h"
#include "SwitcherTestUtil.h"
#include "SwitcherText.h"
#include "WinTestUtil.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {
// kInstalledKey lies beneath kSccKey, so deleting the kSccKey tree takes the provider list with
// it. kRunKey is shared with other programs, which is why only the single value "Hopvane" is ever
// removed from it and never the key.
const char kSccKey[] = "SOFTWARE\\SourceCodeControlProvider";
const char kInstalledKey[] = "SOFTWARE\\SourceCodeControlProvider\\InstalledSCCProviders";
const char kTestKeys[] = "SOFTWARE\\PendraSwitcherTest";
const char kRunKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

std::string Scratch() { return WinPath(std::string(PENDRA_BINARY_DIR) + "/tests/switcher/scratch"); }
std::string FakeProvider() { return WinPath(FAKE_PROVIDER); }
// The fake provider writes its log beside itself.
std::string FakeLog() {
    // The + 1 keeps the backslash: "C:\a\fake.dll" gives "C:\a\" and then the log name. A path
    // without a backslash gives npos + 1 = 0, an empty prefix, and so a name relative to the
    // current folder.
    std::string library = FakeProvider();
    return library.substr(0, library.find_last_of('\\') + 1) + "fakeprovider.log";
}
std::string OtherArchProvider() { return Scratch() + "\\otherarch.dll"; }
// 49 characters, then 260 times 'L', then 4 more make 313, so the cuts at 124 and at 77 characters
// both fall inside the run of 'L'.
const std::string kLongName = "Provider With A Name Far Longer Than Any Tooltip " + std::string(260, 'L') + " End";

// Reading also deletes, so each call returns only what the provider logged since the call before.
// The tests take an empty result as proof that no provider function ran.
std::string TakeFakeLog() {
    std::string text;
    ReadFileText(FakeLog(), text);
    DeleteFileA(FakeLog().c_str());
    return text;
}

// A copy of the fake provider that claims to be built for another machine.
void MakeOtherArchitectureCopy() {
    CopyFileA(FakeProvider().c_str(), OtherArchProvider().c_str(), FALSE);
    std::fstream file(OtherArchProvider(), std::ios::in | std::ios::out | std::ios::binary);
    IMAGE_DOS_HEADER dos;
    file.read(reinterpret_cast<char*>(&dos), sizeof(dos));
    WORD machine = IMAGE_FILE_MACHINE_ARMNT;
    // e_lfanew is the offset of the PE signature; the machine field follows its 4 bytes. The seek
    // is also what allows a write straight after a read on the same fstream.
    file.seekp(dos.e_lfanew + 4);
    file.write(reinterpret_cast<const char*>(&machine), sizeof(machine));
}

// The value's name is the display name and its text is the provider's key path below
// HKEY_LOCAL_MACHINE.
void SetInstalled(const char* name, const std::string& keyPath) { SetMachineText(kInstalledKey, name, keyPath); }

// The providers every test starts from; ProviderRegKey names `active` (absent when null).
void PrepareRegistry(const char* active) {
    // Both trees go first, so providers that a single test adds, such as "No Exports" or "On
    // Path", do not reach the next one. Tests that check the entry count rely on exactly the seven
    // names set below.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kSccKey);
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kTestKeys);
    std::string keys = kTestKeys;
    SetMachineText(keys + "\\FakeOne", "SCCServerPath", FakeProvider());
    SetMachineText(keys + "\\FakeOne", "IconDll", FakeProvider() + ";5");
    SetMachineText(keys + "\\FakeTwo", "SCCServerPath", FakeProvider());
    // This key exists but lacks SCCServerPath, while "Missing Key" below names a key that is never
    // created. The two cases are kept apart because the switcher gives them different library
    // paths.
    SetMachineText(keys + "\\NoLibrary", "Other", "no SCCServerPath here");
    SetMachineText(keys + "\\OtherArch", "SCCServerPath", OtherArchProvider());
    SetMachineText("SOFTWARE\\Pendra\\ORVIK", "SCCServerPath", WinPath(ORVIK_DLL));
    SetInstalled("Fake One", keys + "\\FakeOne");
    SetInstalled("Fake Two", keys + "\\FakeTwo");
    SetInstalled("Missing Key", keys + "\\Missing");
    SetInstalled("No Library", keys + "\\NoLibrary");
    SetInstalled("Other Architecture", keys + "\\OtherArch");
    SetInstalled("Pendra CVS SCC", "SOFTWARE\\Pendra\\ORVIK");
    SetInstalled(kLongName.c_str(), keys + "\\FakeTwo");
    // With null only the value is absent: kSccKey itself still exists, since creating the
    // installed list beneath it created it too. An empty string is another case, a value that is
    // present but holds no text.
    if (active)
        SetMachineText(kSccKey, "ProviderRegKey", active);
}

// A missing key or value is passed over silently, so this can run before and after every test
// whatever state the last one left.
void DeleteRunValue() {
    HKEY run = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &run) == ERROR_SUCCESS) {
        RegDeleteValueA(run, "Hopvane");
        RegCloseKey(run);
    }
}

std::string MenuString(HMENU menu, UINT command) {
    char text[1024] = {0};
    GetMenuStringA(menu, command, text, sizeof(text), MF_BYCOMMAND);
    return text;
}

bool IsChecked(HMENU menu, UINT command) { return (GetMenuState(menu, command, MF_BYCOMMAND) & MF_CHECKED) != 0; }

// The structure starts zeroed, so an item without a picture and a command that is not in the menu
// both give null.
HBITMAP MenuBitmap(HMENU menu, UINT command) {
    MENUITEMINFOA item = {};
    item.cbSize = sizeof(item);
    item.fMask = MIIM_BITMAP;
    GetMenuItemInfoA(menu, command, FALSE, &item);
    return item.hbmpItem;
}

// Red and blue summed over an icon's colour picture: the fake provider's icon is orange,
// the program's blue, "SCC Disabled" grey.
void IconColours(HICON icon, long& red, long& blue) {
    // Zeroed before the assertion, because a failing ASSERT here leaves only this helper. The
    // caller then compares 0 > 0 and fails as well, instead of reading stale sums.
    red = blue = 0;
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAPINFO format = {};
    format.bmiHeader.biSize = sizeof(format.bmiHeader);
    format.bmiHeader.biWidth = 16;
    format.bmiHeader.biHeight = 16;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    unsigned char pixels[16 * 16 * 4] = {0};
    HDC screen = GetDC(nullptr);
    GetDIBits(screen, info.hbmColor, 0, 16, pixels, &format, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    // A 32-bit BI_RGB pixel is stored as blue, green, red and an unused byte, hence offsets 0 and
    // 2. Row order does not matter to a sum.
    for (int i = 0; i < 16 * 16; ++i) {
        blue += pixels[i * 4];
        red += pixels[i * 4 + 2];
    }
    // GetIconInfo hands out new copies of both bitmaps, which the caller must delete; the icon
    // itself stays with its owner.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
}

// Shared ground for the tests in this file. The suite setup builds the wrong-architecture library
// once, and SetUp clears the log and the autostart value before each test. The registry is left to
// the tests, which must prepare it before Start, as each needs another active provider.
// HopvaneProgramTest inherits the static functions too, so they run again for that suite.
class SwitcherTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        CreateDirectoryA(Scratch().c_str(), nullptr);
        MakeOtherArchitectureCopy();
    }
    static void TearDownTestSuite() {
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kSccKey);
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kTestKeys);
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pendra\\ORVIK");
        DeleteRunValue();
    }
    void SetUp() override {
        DeleteFileA(FakeLog().c_str());
        DeleteRunValue();
    }

    // The entry of a display name in the switcher's list, or -1.
    static int IndexOf(const CSwitcher& switcher, const std::string& name) {
        // The comparison is exact. Index 0 is "SCC Disabled", so a result above 0 means a
        // registered provider was found, which is what the ASSERT_GT checks in the tests rely on.
        for (size_t i = 0; i < switcher.Providers().Count(); ++i)
            if (switcher.Providers()[i].displayName == name)
                return static_cast<int>(i);
        return -1;
    }
    // The module that holds the test: in the x86 lane a DLL, whose resources the process lacks.
    static HINSTANCE Resources() { return TestModule(); }
};

// Fake Two is active and only Fake One has an icon, so the check mark and the menu picture must
// land on different entries and cannot be mistaken for each other.
TEST_F(SwitcherTest, ListsEveryProviderAndMarksTheActiveOne) {
    PrepareRegistry("SOFTWARE\\PendraSwitcherTest\\FakeTwo");
    CSwitcher switcher(Resources());
    ASSERT_EQ(switcher.Start(), CSwitcher::StartResult::Started);
    const CProviderList& list = switcher.Providers();
    // The seven installed names plus "SCC Disabled", which is put in front at index 0.
    ASSERT_EQ(list.Count(), 8u);
    EXPECT_EQ(list[0].displayName, "SCC Disabled");
    int fakeOne = IndexOf(switcher, "Fake One"), fakeTwo = IndexOf(switcher, "Fake Two");
    int noLibrary = IndexOf(switcher, "No Library"), missing = IndexOf(switcher, "Missing Key");
    ASSERT_GT(fakeOne, 0);
    ASSERT_GT(fakeTwo, 0);
    EXPECT_EQ(switcher.ActiveIndex(), static_cast<size_t>(fakeTwo));
    EXPECT_EQ(list[fakeOne].libraryPath, FakeProvider());
    // The switcher's own placeholder text, compared letter for letter including its spelling. It
    // stands for a key without SCCServerPath; a key that does not exist gives an empty path
    // instead.
    EXPECT_EQ(list[noLibrary].libraryPath, "This shouln't be so! but who cares?");
    EXPECT_EQ(list[missing].libraryPath, "");

    // Main menu: the seven fixed items, then one item per entry in list order.
    HMENU main = switcher.MainMenu();
    ASSERT_EQ(GetMenuItemCount(main), 7 + 8);
    EXPECT_EQ(MenuString(main, IDM_ABOUT), "&About ...");
    EXPECT_EQ(MenuString(main, IDM_SETTINGS), "Settings ...");
    EXPECT_EQ(MenuString(main, IDM_AUTOSTART), "&Autostart");
    EXPECT_EQ(MenuString(main, IDM_EXIT), "E&xit");
    for (size_t i = 0; i < list.Count(); ++i) {
        // Command ids follow the list index, while menu positions are shifted by the seven fixed
        // items: entry 2 is command IDM_SELECT_FIRST + 2 at position 9.
        UINT command = IDM_SELECT_FIRST + static_cast<UINT>(i);
        EXPECT_EQ(GetMenuItemID(main, 7 + static_cast<int>(i)), command);
        EXPECT_EQ(MenuString(main, command), FitText(list[i].displayName, 80)) << i;
        EXPECT_EQ(IsChecked(main, command), static_cast<int>(i) == fakeTwo) << i;
        // Only a provider with an IconDll icon gets a picture in the menu.
        EXPECT_EQ(MenuBitmap(main, command) != nullptr, static_cast<int>(i) == fakeOne) << i;
    }
    MENUINFO style = {};
    style.cbSize = sizeof(style);
    style.fMask = MIM_STYLE;
    GetMenuInfo(main, &style);
    EXPECT_TRUE(style.dwStyle & MNS_CHECKORBMP);

    // Start menu: every entry but "SCC Disabled"; the active one is the default item.
    HMENU start = switcher.StartMenu();
    // Eight entries less "SCC Disabled". The ids still count from the list index, so entry 1 is
    // IDM_START_FIRST + 1 although nothing stands at IDM_START_FIRST itself.
    ASSERT_EQ(GetMenuItemCount(start), 7);
    EXPECT_EQ(MenuString(start, IDM_START_FIRST + fakeOne), "Start Fake One");
    EXPECT_EQ(GetMenuDefaultItem(start, FALSE, 0), static_cast<UINT>(IDM_START_FIRST + fakeTwo));

    // Tray: the active entry's icon (the program's, as Fake Two has none) and name.
    EXPECT_EQ(switcher.TrayTip(), "Fake Two");
    // LoadIconA returns the same shared handle each time for one resource of one module, so
    // comparing handles is enough to tell which icon is shown.
    EXPECT_EQ(switcher.TrayIcon(), LoadIconA(Resources(), MAKEINTRESOURCEA(IDI_HOPVANE)));
    EXPECT_TRUE(TrayIconExists(switcher.Window()));
}

TEST_F(SwitcherTest, DisabledWhenProviderRegKeyIsAbsentOrNamesNoProvider) {
    // Null leaves the value out, "" leaves it empty, and the last is Fake Two's key path in lower
    // case: the path must match in letter case too, or the switcher counts as disabled.
    for (const char* active : {static_cast<const char*>(nullptr), "", "software\\pendraswitchertest\\faketwo"}) {
        PrepareRegistry(active);
        CSwitcher switcher(Resources());
        ASSERT_EQ(switcher.Start(), CSwitcher::StartResult::Started);
        EXPECT_EQ(switcher.ActiveIndex(), 0u) << (active ? active : "absent");
        EXPECT_TRUE(IsChecked(switcher.MainMenu(), IDM_SELECT_FIRST));
        EXPECT_EQ(switcher.TrayTip(), "SCC Disabled");
        EXPECT_EQ(switcher.TrayIcon(), LoadIconA(Resources(), MAKEINTRESOURCEA(IDI_SCC_DISABLED)));
        // GetMenuDefaultItem answers -1 cast to UINT when a menu has no default item.
        EXPECT_EQ(GetMenuDefaultItem(switcher.StartMenu(), FALSE, 0), static_cast<UINT>(-1));
        // Double-clicking the icon while disabled opens nothing.
        SendMessageA(switcher.Window(), RegisterWindowMessageA("Hopvane_Iconmessage"), 4711, WM_LBUTTONDBLCLK);
        EXPECT_EQ(TakeFakeLog(), "");
    }
}

TEST_F(SwitcherTest, SelectingAProviderWritesProviderRegKey) {
    PrepareRegistry(nullptr);
    CSwitcher switcher(Resources());
    ASSERT_EQ(switcher.Start(), CSwitcher::StartResult::Started);
    int fakeOne = IndexOf(switcher, "Fake One"), fakeTwo = IndexOf(switcher, "Fake Two");

    // SendMessageA returns only once the window has handled the command, so the registry, menus
    // and tray data can be checked at once without waiting.
    SendMessageA(switcher.Window(), WM_COMMAND, IDM_SELECT_FIRST + fakeOne, 0);
    EXPECT_EQ(ReadMachineText(kSccKey, "ProviderRegKey"), "SOFTWARE\\PendraSwitcherTest\\FakeOne");
    EXPECT_EQ(switcher.ActiveIndex(), static_cast<size_t>(fakeOne));
    EXPECT_TRUE(IsChecked(switcher.MainMenu(), IDM_SELECT_FIRST + fakeOne));
    EXPECT_FALSE(IsChecked(switcher.MainMenu(), IDM_SELECT_FIRST));
    EXPECT_EQ(GetMenuDefaultItem(switcher.StartMenu(), FALSE, 0), static_cast<UINT>(IDM_START_FIRST + fakeOne));
    EXPECT_EQ(switcher.TrayTip(), "Fake One");
    // The tray shows icon 5 of the library named by IconDll: orange, not the program's blue.
    long red = 0, blue = 0;
    IconColours(switcher.TrayIcon(), red, blue);
    // Grey has as much red as blue and the program's icon has more blue, so neither can pass; only
    // a clearly orange picture has more than twice as much red.
    EXPECT_GT(red, blue * 2);

    SendMessageA(switcher.Window(), WM_COMMAND, IDM_SELECT_FIRST + fakeTwo, 0);
    EXPECT_EQ(ReadMachineText(kSccKey, "ProviderRegKey"), "SOFTWARE\\PendraSwitcherTest\\FakeTwo");
    EXPECT_FALSE(IsChecked(switcher.MainMenu(), IDM_SELECT_FIRST + fakeOne));

    // "SCC Disabled" writes the empty text (terminating zero included) and keeps the default item.
    SendMessageA(switcher.Window(), WM_COMMAND, IDM_SELECT_FIRST, 0);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSccKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    // Starts with 'x' so that the zero checked below must have come from the registry. The size
    // goes in as the capacity, 16, and comes back as the 1 byte stored.
    char value[16] = {'x'};
    DWORD size = sizeof(value), type = 0;
    EXPECT_EQ(RegQueryValueExA(key, "ProviderRegKey", nullptr, &type, reinterpret_cast<BYTE*>(value), &size),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(value[0], '\0');
    EXPECT_EQ(switcher.TrayTip(), "SCC Disabled");
    // Disabling after a selection keeps Fake Two as the default, unlike a switcher that starts
    // disabled, whose start menu has no default at all.
    EXPECT_EQ(GetMenuDefaultItem(switcher.StartMenu(), FALSE, 0), static_cast<UINT>(IDM_START_FIRST + fakeTwo));

    // Commands outside the list change nothing.
    SendMessageA(switcher.Window(), WM_COMMAND, IDM_SELECT_FIRST + 99, 0);
    EXPECT_EQ(switcher.ActiveIndex(), 0u);
}

TEST_F(SwitcherTest, AutostartTogglesTheRunValue) {
    PrepareRegistry(nullptr);
    CSwitcher switcher(Resources());
    ASSERT_EQ(switcher.Start(), CSwitcher::StartResult::Started);
    EXPECT_FALSE(switcher.Autostart());
    EXPECT_FALSE(IsChecked(switcher.MainMenu(), IDM_AUTOSTART));

    char self[MAX_PATH] = {0};
    // The switcher runs inside the test program here, so the path it registers is that of the
    // running process, not of hopvane.exe. The quotes expected below keep a path with spaces in
    // one piece.
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    SendMessageA(switcher.Window(), WM_COMMAND, IDM_AUTOSTART, 0);
    EXPECT_TRUE(switcher.Autostart());
    EXPECT_TRUE(IsChecked(switcher.MainMenu(), IDM_AUTOSTART));
    EXPECT_EQ(ReadMachineText(kRunKey, "Hopvane", HKEY_CURRENT_USER), "\"" + std::string(self) + "\"");

    SendMessageA(switcher.Window(), WM_COMMAND, IDM_AUTOSTART, 0);
    EXPECT_FALSE(switcher.Autostart());
    EXPECT_FALSE(IsChecked(switcher.MainMenu(), IDM_AUTOSTART));
    EXPECT_EQ(ReadMachineText(kRunKey, "Hopvane", HKEY_CURRENT_USER), "<absent>");

}

TEST_F(SwitcherTest, AutostartIsReadAtStart) {
    PrepareRegistry(nullptr);
    HKEY run = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &run, nullptr),
              ERROR_SUCCESS);
    // The text is deliberately not a program path: the mere presence of the value turns autostart
    // on, and switching it off removes the value whatever it holds. The 2 bytes are the letter and
    // its terminating zero.
    RegSetValueExA(run, "Hopvane", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2);
    RegCloseKey(run);
    CSwitcher switcher(Resources());
    ASSERT_EQ(switcher.Start(), CSwitcher::StartResult::Started);
    EXPECT_TRUE(switcher.Autostart());
    EXPECT_TRUE(IsChecked(switcher.MainMenu(), IDM_AUTOSTART));
    SendMessageA(switcher.Window(), WM_COMMAND, IDM_AUTOSTART, 0);
    EXPECT_EQ(ReadMachineText(kRunKey, "Hopvane", HKEY_CURRENT_USER), "<absent>");
}

TEST_F(SwitcherTest, LongDisplayNamesAreCutForTooltipAndMenus) {
    PrepareRegistry("SOFTWARE\\PendraSwitcherTest\\FakeTwo");
    CSwitcher switcher(Resources());
    ASSERT_EQ(switcher.Start(), CSwitcher::StartResult::Started);
    int longOne = IndexOf(switcher, kLongName);
    ASSERT_GT(longOne, 0);
    SendMessageA(switcher.Window(), WM_COMMAND, IDM_SELECT_FIRST + longOne, 0);
    std::string tip = switcher.TrayTip();
    // 124 characters of the name plus "..." make 127, which with the terminating zero fills the
    // 128 characters of the shell's tooltip field.
    EXPECT_EQ(tip.size(), 127u);
    EXPECT_EQ(tip, kLongName.substr(0, 124) + "...");
    EXPECT_TRUE(TrayIconExists(switcher.Window()));
    std::string item = MenuString(switcher.MainMenu(), IDM_SELECT_FIRST + longOne);
    EXPECT_EQ(item, kLongName.substr(0, 77) + "...");
    std::string start = MenuString(switcher.StartMenu(), IDM_START_FIRST + longOne);
    // The prefix goes on before the cut: "Start " takes 6 of the 77 characters kept, which leaves
    // 71 for the name. With the dots both menus stay within 80.
    EXPECT_EQ(start, ("Start " + kLongName).substr(0, 77) + "...");
    // The whole key path was still written.
    EXPECT_EQ(ReadMachineText(kSccKey, "ProviderRegKey"), "SOFTWARE\\PendraSwitcherTest\\FakeTwo");
}

TEST_F(SwitcherTest, OpeningSettingsCallsTheProviderWithAContextOfItsOwn) {
    PrepareRegistry("SOFTWARE\\PendraSwitcherTest\\FakeOne");
    CSwitcher switcher(Resources());
    ASSERT_EQ(switcher.Start(), CSwitcher::StartResult::Started);
    int fakeOne = IndexOf(switcher, "Fake One"), fakeTwo = IndexOf(switcher, "Fake Two");
    // The provider's three calls in their required order, each run and closed with the context its
    // own SccInitialize made. All three ways to open settings must log exactly this.
    const std::string expected = "SccInitialize caller=Hopvane nowindow\n"
                                 "SccRunScc context=own nowindow files=0 list=nullname\n"
                                 "SccUninitialize context=own\n";

    // Fake Two is started while Fake One is active. Both use the same library and so log the same
    // text; that the selection did not move is checked at the end.
    SendMessageA(switcher.Window(), WM_COMMAND, IDM_START_FIRST + fakeTwo, 0);
    EXPECT_EQ(TakeFakeLog(), expected);
    EXPECT_EQ(GetModuleHandleA(FakeProvider().c_str()), nullptr) << "the library stays loaded";
    // "Settings ..." and a double click open the active provider's.
    SendMessageA(switcher.Window(), WM_COMMAND, IDM_SETTINGS, 0);
    EXPECT_EQ(TakeFakeLog(), expected);
    // The tray callback carries the icon's id, 4711, in wParam and the mouse message in lParam, as
    // the shell would send it.
    SendMessageA(switcher.Window(), RegisterWindowMessageA("Hopvane_Iconmessage"), 4711, WM_LBUTTONDBLCLK);
    EXPECT_EQ(TakeFakeLog(), expected);
    EXPECT_EQ(switcher.ActiveIndex(), static_cast<size_t>(fakeOne)) << "opening settings selects nothing";
}

TEST_F(SwitcherTest, AProviderThatCannotLoadDoesNothing) {
    PrepareRegistry(nullptr);
    // A library of this architecture without the three exports.
    char system[MAX_PATH] = {0};
    GetSystemDirectoryA(system, MAX_PATH);
    // Added after PrepareRegistry, which would wipe it, and before Start, so that the switcher
    // finds it in the list.
    SetMachineText("SOFTWARE\\PendraSwitcherTest\\NoExports", "SCCServerPath", std::string(system) + "\\version.dll");
    SetInstalled("No Exports", "SOFTWARE\\PendraSwitcherTest\\NoExports");
    CSwitcher switcher(Resources());
    ASSERT_EQ(switcher.Start(), CSwitcher::StartResult::Started);
    // Each name fails at a different point: no provider at all, an empty path, the placeholder
    // path, a library for another machine, and a library that loads but lacks the functions.
    for (const char* name : {"SCC Disabled", "Missing Key", "No Library", "Other Architecture", "No Exports"}) {
        int index = IndexOf(switcher, name);
        // GE rather than GT, since "SCC Disabled" at index 0 is one of the cases.
        ASSERT_GE(index, 0) << name;
        SendMessageA(switcher.Window(), WM_COMMAND, IDM_START_FIRST + index, 0);
        EXPECT_EQ(TakeFakeLog(), "") << name;
        EXPECT_EQ(GetModuleHandleA(OtherArchProvider().c_str()), nullptr) << name;
        EXPECT_TRUE(IsWindow(switcher.Window())) << name;
    }
}

// A provider registered with a relative library path loads as the loader would find it, from
// a folder of PATH here, but a library of that name in the current folder never loads.
TEST_F(SwitcherTest, ARelativeLibraryPathLoadsFromTheSearchFoldersButNeverTheCurrentFolder) {
    PrepareRegistry(nullptr);
    const std::string onPath = Scratch() + "\\on path", current = Scratch() + "\\current";
    CreateDirectoryA(Scratch().c_str(), nullptr);
    CreateDirectoryA(onPath.c_str(), nullptr);
    CreateDirectoryA(current.c_str(), nullptr);
    ASSERT_TRUE(CopyFileA(FakeProvider().c_str(), (onPath + "\\pathprovider.dll").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(FakeProvider().c_str(), (current + "\\plantedprovider.dll").c_str(), FALSE));
    // The folders outlive a run, so a log left from an earlier one would otherwise be read as this
    // run's result.
    DeleteFileA((onPath + "\\fakeprovider.log").c_str());
    DeleteFileA((current + "\\fakeprovider.log").c_str());
    // Given without an extension: the loader appends ".dll", so this must find pathprovider.dll in
    // the folder on PATH.
    SetMachineText("SOFTWARE\\PendraSwitcherTest\\OnPath", "SCCServerPath", "pathprovider");
    SetMachineText("SOFTWARE\\PendraSwitcherTest\\Planted", "SCCServerPath", "plantedprovider.dll");
    SetInstalled("On Path", "SOFTWARE\\PendraSwitcherTest\\OnPath");
    SetInstalled("Planted", "SOFTWARE\\PendraSwitcherTest\\Planted");

    char oldPath[32767] = {0};
    GetEnvironmentVariableA("PATH", oldPath, sizeof(oldPath));
    // The leading "." makes the current folder reachable through PATH as well, so the planted
    // library must be refused by that route too and not only by the loader's own step for the
    // current folder.
    SetEnvironmentVariableA("PATH", (".;" + onPath + ";" + std::string(oldPath)).c_str());
    char oldCurrent[MAX_PATH] = {0};
    GetCurrentDirectoryA(MAX_PATH, oldCurrent);
    SetCurrentDirectoryA(current.c_str());
    // Declared outside the block so the logs outlive the switcher. The current folder and PATH are
    // put back before the texts are compared.
    std::string fromPath, planted;
    {
        CSwitcher switcher(Resources());
        ASSERT_EQ(switcher.Start(), CSwitcher::StartResult::Started);
        SendMessageA(switcher.Window(), WM_COMMAND, IDM_START_FIRST + IndexOf(switcher, "On Path"), 0);
        SendMessageA(switcher.Window(), WM_COMMAND, IDM_START_FIRST + IndexOf(switcher, "Planted"), 0);
        ReadFileText(onPath + "\\fakeprovider.log", fromPath);
        ReadFileText(current + "\\fakeprovider.log", planted);
    }
    SetCurrentDirectoryA(oldCurrent);
    SetEnvironmentVariableA("PATH", oldPath);
    EXPECT_EQ(fromPath, "SccInitialize caller=Hopvane nowindow\n"
                        "SccRunScc context=own nowindow files=0 list=nullname\n"
                        "SccUninitialize context=own\n");
    EXPECT_EQ(planted, "") << "the current folder's library never loads";
    // The usual log beside the original library stays empty, which shows that the copy on PATH ran
    // and not the original.
    EXPECT_EQ(TakeFakeLog(), "");
}

TEST_F(SwitcherTest, MissingRegistryKeysFailTheStart) {
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kSccKey);
    {
        CSwitcher switcher(Resources());
        EXPECT_EQ(switcher.Start(), CSwitcher::StartResult::Failed);
        EXPECT_EQ(switcher.LastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    }
    // Creates the main key with its value but not the installed list below it, so the second start
    // gets past the first key and fails on the other.
    SetMachineText(kSccKey, "ProviderRegKey", "");
    {
        CSwitcher switcher(Resources());
        EXPECT_EQ(switcher.Start(), CSwitcher::StartResult::Failed) << "no InstalledSCCProviders";
    }
}

// Exit ends the thread's message loop with the window; an owner that destroys its switcher
// keeps its loop, so the next modal window on the thread still waits for its user.
TEST_F(SwitcherTest, OnlyExitEndsTheThreadsMessageLoop) {
    PrepareRegistry(nullptr);
    // Each row gives the way the switcher ends and whether a WM_QUIT must be waiting in the
    // thread's queue afterwards.
    struct Case {
        const char* how;
        bool exitCommand;
        bool quitPosted;
    } cases[] = {{"the Exit command", true, true}, {"its owner destroying it", false, false}};
    for (const Case& c : cases) {
        MSG quit;
        // Drains any quit left in the queue by earlier work on this thread, which would otherwise
        // be counted for this case.
        while (PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        {
            // The inner block matters: the switcher's destructor must have run before the queue is
            // examined below. In the Exit case the window is already gone by then.
            CSwitcher switcher(Resources());
            ASSERT_EQ(switcher.Start(), CSwitcher::StartResult::Started) << c.how;
            if (c.exitCommand) {
                SendMessageA(switcher.Window(), WM_COMMAND, IDM_EXIT, 0);
                EXPECT_EQ(switcher.Window(), nullptr) << c.how;
            }
        }
        EXPECT_EQ(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE, c.quitPosted) << c.how;
    }
}

// The real program, as the user's shell starts it.
class HopvaneProgramTest : public SwitcherTest {
protected:
    static std::string Program() { return WinPath(HOPVANE_EXE); }
    // A registered message has the same number in every process of the session for the same name,
    // so the value obtained here is the one the other process listens for.
    static UINT TrayMessage() { return RegisterWindowMessageA("Hopvane_Iconmessage"); }
};

TEST_F(HopvaneProgramTest, ASecondStartLeavesOneInstance) {
    PrepareRegistry(nullptr);
    RunningProgram first(Program());
    ASSERT_TRUE(first.Started());
    // The second program is started only once the first one's window exists, so the first is fully
    // up when the second looks for it.
    HWND window = first.WaitForWindow("HOPVANE");
    ASSERT_NE(window, nullptr);
    RunningProgram second(Program());
    // Starts at 99 so that an exit code that was never filled in cannot pass for 0.
    DWORD code = 99;
    EXPECT_TRUE(second.WaitForEnd(10000, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(first.Running());
    EXPECT_EQ(CountWindowsOfClass("HOPVANE"), 1);
    // Exit ends the program with code 0 and takes the icon away.
    EXPECT_TRUE(TrayIconExists(window));
    PostMessageA(window, WM_COMMAND, IDM_EXIT, 0);
    EXPECT_TRUE(first.WaitForEnd(10000, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_FALSE(TrayIconExists(window));
}

TEST_F(HopvaneProgramTest, TaskbarCreatedAddsTheIconAgain) {
    PrepareRegistry("SOFTWARE\\PendraSwitcherTest\\FakeOne");
    RunningProgram hopvane(Program());
    HWND window = hopvane.WaitForWindow("HOPVANE");
    ASSERT_NE(window, nullptr);
    // The window can be found before its icon has been added, so the icon is waited for and not
    // checked just once.
    ASSERT_TRUE(WaitUntil([&] { return TrayIconExists(window); }));
    // As after a restart of the shell: the icon is gone until the switcher hears of it.
    NOTIFYICONDATAA gone = {};
    gone.cbSize = sizeof(gone);
    gone.hWnd = window;
    gone.uID = 4711;
    // The shell identifies an icon by window and id, so this program can remove the one that
    // belongs to the other process.
    ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &gone));
    EXPECT_FALSE(TrayIconExists(window));
    SendMessageA(window, RegisterWindowMessageA("TaskbarCreated"), 0, 0);
    EXPECT_TRUE(TrayIconExists(window));
    EXPECT_TRUE(hopvane.Running());
}

TEST_F(HopvaneProgramTest, MenusOpenFromTheTrayIcon) {
    PrepareRegistry("SOFTWARE\\PendraSwitcherTest\\FakeTwo");
    RunningProgram hopvane(Program());
    HWND window = hopvane.WaitForWindow("HOPVANE");
    ASSERT_NE(window, nullptr);
    // Leaves room above and to the left of the cursor, where the menu has to fit for the corner
    // check below to hold.
    SetCursorPos(600, 700);
    struct Case {
        UINT mouse;
        const char* picture;
    };
    for (const Case& c : {Case{WM_RBUTTONDOWN, "switcher-main-menu"}, Case{WM_LBUTTONDOWN, "switcher-start-menu"}}) {
        // Posted, not sent: an open popup menu runs its own message loop until it closes, so a
        // sent message would hold this test up and the menu could never be examined.
        PostMessageA(window, TrayMessage(), 4711, c.mouse);
        HWND menu = nullptr;
        // "#32768" is the system's window class for menus. Only visible windows count, and only
        // those of the started process.
        ASSERT_TRUE(WaitUntil([&] { return (menu = FindProcessWindow(hopvane.Id(), "#32768", true)) != nullptr; }))
            << c.picture;
        Sleep(300); // let it paint
        EXPECT_TRUE(SaveWindowPng(menu, c.picture));
        RECT rect = {};
        GetWindowRect(menu, &rect);
        EXPECT_GT(rect.bottom - rect.top, 60) << c.picture;
        // The menu opens beside the cursor, with its lower right corner there.
        POINT cursor = {};
        GetCursorPos(&cursor);
        EXPECT_LE(rect.right, cursor.x + 2) << cursor.x;
        EXPECT_LE(rect.bottom, cursor.y + 2) << cursor.y;
        PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
        // The first menu must be gone before the next round, or the search there would find it
        // again and save it under the wrong name.
        EXPECT_TRUE(WaitUntil([&] { return FindProcessWindow(hopvane.Id(), "#32768", true) == nullptr; }))
            << c.picture;
    }
    EXPECT_TRUE(hopvane.Running());
}

TEST_F(HopvaneProgramTest, OrvikSettingsOpenAndCloseCleanly) {
    PrepareRegistry("SOFTWARE\\Pendra\\ORVIK");
    RunningProgram hopvane(Program());
    HWND window = hopvane.WaitForWindow("HOPVANE");
    ASSERT_NE(window, nullptr);
    // Posted because the settings dialog may stay open until the user closes it; a sent message
    // would wait for that.
    PostMessageA(window, WM_COMMAND, IDM_SETTINGS, 0);
    // The provider's settings dialog comes up owned by the switcher's process.
    HWND dialog = nullptr;
    // "#32770" is the system's window class for dialogs.
    ASSERT_TRUE(WaitUntil([&] { return (dialog = FindProcessWindow(hopvane.Id(), "#32770", true)) != nullptr; }))
        << "the provider's settings dialog did not open";
    SaveWindowPng(dialog, "switcher-orvik-settings");
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(WaitUntil([&] { return FindProcessWindow(hopvane.Id(), "#32770", true) == nullptr; }));
    DWORD_PTR answer = 0;
    // WM_NULL does nothing, but it is answered only if the switcher's window is handling messages
    // again. This shows that closing the dialog left the program responsive and not merely
    // running.
    EXPECT_TRUE(SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 10000, &answer));
    EXPECT_TRUE(hopvane.Running());
    PostMessageA(window, WM_COMMAND, IDM_EXIT, 0);
    DWORD code = 99;
    EXPECT_TRUE(hopvane.WaitForEnd(10000, &code));
    EXPECT_EQ(code, 0u);
}
} // namespace
