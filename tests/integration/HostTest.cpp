// An IDE-like host: it loads orvik.dll by path and creates contexts through SccInitialize,
// and runs real cvs commands through the engine (a context and controller of its own, with
// the real cvs2ntlib.dll next to this program) against the loopback server of the fixture.
//
// The DLL's context is its own code's object: this program calls only the exports on it
// (and reads one field through an inline accessor), never the engine functions it links.
#include "DialogWatcher.h"
#include "FixtureEnv.h"
#include "Screenshot.h"
#include "ScratchFolder.h"
#include "UiTestUtil.h"
#include "WinTestUtil.h"

#include "api/SccApi.h"
#include "engine/CVSContext.h"
#include "engine/CvsHome.h"
#include "operations/CVSController.h"
#include "settings/CVSSettings.h"
#include "engine/DlgStatus.h"
#include "resources/resource.h"

#include <gtest/gtest.h>
#include <shellapi.h>
#include <windows.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

const char kLoginCaption[] = "CVS Repository Login ...";
const char kStatusCaption[] = "Pendra CVS SCC";



// The status window now on screen, if any (the provider's message boxes share its caption).
HWND FindStatusWindow() {
    for (HWND window : FindOwnWindows(kStatusCaption))
        if (GetDlgItem(window, IDC_STATUS_CANCEL))
            return window;
    return nullptr;
}

// Every text the IDE's output window received, with what the screen showed at that moment.
struct IdeLine {
    std::string text;
    HWND status;
    std::string details;
};
std::vector<IdeLine>& IdeLines() {
    static std::vector<IdeLine> lines;
    return lines;
}
std::atomic<int> g_ideLineCount{0};
LONG __cdecl IdeTextOut(LPCSTR text, DWORD) {
    // Runs on the context's thread, the status window's too: reading its controls sends nothing.
    IdeLine line{text, FindStatusWindow(), std::string()};
    if (line.status)
        line.details = GetWindowTextOf(GetDlgItem(line.status, IDC_STATUS_DETAILS));
    IdeLines().push_back(line);
    ++g_ideLineCount;
    return 0;
}
bool IdeSaw(const std::string& text) {
    for (const IdeLine& line : IdeLines())
        if (line.text == text)
            return true;
    return false;
}

int CountFiles(const std::string& folder) {
    int count = 0;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    do {
        std::string name = found.cFileName;
        if (name == "." || name == ".." || name == "CVS")
            continue;
        count += (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? CountFiles(folder + "\\" + name) : 1;
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return count;
}

// Runs a shell command line with the Linux tools (Wine starts a Unix program itself) and
// waits for it: its output goes to <SERVER_DIR>/<name>.out, its exit status to <name>.status.
// Returns the output, or sets `status` to -1 when it never finished.
std::string RunOnLinux(const std::string& name, const std::string& command, int& status) {
    const std::string base = std::string(SERVER_DIR) + "/" + name;
    DeleteFileA(WinPath(base + ".out").c_str());
    DeleteFileA(WinPath(base + ".status").c_str());
    std::string line = "/bin/sh -c \"(" + command + ") >" + base + ".out 2>&1; echo $? >" + base + ".tmp; mv " +
                       base + ".tmp " + base + ".status\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    status = -1;
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return "cannot start /bin/sh: error " + std::to_string(GetLastError());
    if (process.hProcess)
        CloseHandle(process.hProcess);
    if (process.hThread)
        CloseHandle(process.hThread);
    // A Unix child gives Wine no handle to wait on: its status file appears when it is done.
    std::string text;
    for (int i = 0; i < 1200 && !ReadFileText(WinPath(base + ".status"), text); ++i)
        Sleep(100);
    if (text.empty())
        return "no status from: " + command;
    status = std::atoi(text.c_str());
    std::string output;
    ReadFileText(WinPath(base + ".out"), output);
    return output;
}

// Every file named `name` in `folder` and below.
void FindFilesNamed(const std::string& folder, const std::string& name, std::vector<std::string>& found) {
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        std::string child = entry.cFileName;
        if (child == "." || child == "..")
            continue;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            FindFilesNamed(folder + "\\" + child, name, found);
        else if (lstrcmpiA(child.c_str(), name.c_str()) == 0)
            found.push_back(folder + "\\" + child);
    } while (FindNextFileA(find, &entry));
    FindClose(find);
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The password file that logins leave in the provider's per-user folder. Each test starts
// without one, so a login that a test expects is not skipped by an earlier test's.
std::string UserPassFile() {
    return GetCvsHomeFolder() + "\\.cvspass";
}

class HostTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        fixture = FixtureValues(std::string(SERVER_DIR) + "/fixture.env");
        ASSERT_FALSE(fixture["CVSROOT_ALICE"].empty()) << "no fixture.env in " << SERVER_DIR;
        root = fixture["CVSROOT_ALICE"];
        password = PasswordOf(fixture["USERS"], "alice");
        IdeLines().clear();
        char program[MAX_PATH] = {0};
        GetModuleFileNameA(nullptr, program, MAX_PATH);
        CCVSSettings& settings = GetSettings();
        settings.SetCvsExePath(program); // only has to exist: the library talks to the server itself
        settings.SetHideStatusUI(false);
        settings.SetUseCompression(false);
        settings.SetUseUnixLF(false);
        DeleteFileA(UserPassFile().c_str());
    }
    void TearDown() override {
        DeleteFileA(UserPassFile().c_str());
        GetSettings() = savedSettings;
        UiTest::TearDown();
    }

    std::unique_ptr<CCVSContext> NewContext() {
        auto context = std::make_unique<CCVSContext>(nullptr);
        context->SetTextOutProc(&IdeTextOut);
        context->SetCvsRoot(root);
        return context;
    }
    static bool Run(CCVSContext& context, const std::string& folder,
                    std::initializer_list<const char*> words) {
        CCVSArgs args;
        for (const char* word : words)
            args.Add(word);
        return context.RunIn(folder, args);
    }
    // A logged-in context: the password is known, so no dialog comes up.
    std::unique_ptr<CCVSContext> LoggedInContext() {
        auto context = NewContext();
        context->SetPassword(password);
        return context;
    }

    CCVSSettings savedSettings = GetSettings();
    std::map<std::string, std::string> fixture;
    std::string root;
    std::string password;
    ScratchFolder work{"pendra-host"};
};

TEST_F(HostTest, TheProvidersContextExportsAnswerAsTheStandardSays) {
    HMODULE provider = LoadLibraryA(WinPath(ORVIK_DLL).c_str());
    ASSERT_NE(nullptr, provider) << ORVIK_DLL;
    auto initialize = reinterpret_cast<decltype(&SccInitialize)>(GetProcAddress(provider, "SccInitialize"));
    auto uninitialize =
        reinterpret_cast<decltype(&SccUninitialize)>(GetProcAddress(provider, "SccUninitialize"));
    auto dirDiff = reinterpret_cast<decltype(&SccDirDiff)>(GetProcAddress(provider, "SccDirDiff"));
    auto subProject =
        reinterpret_cast<decltype(&SccCreateSubProject)>(GetProcAddress(provider, "SccCreateSubProject"));
    ASSERT_TRUE(initialize && uninitialize && dirDiff && subProject);

    HWND ide = CreateWindowExA(0, "STATIC", "IDE", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                               nullptr, nullptr, nullptr);
    HWND hidden = CreateWindowExA(0, "STATIC", "hidden", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                  nullptr, nullptr, nullptr);
    struct Answer {
        void* context = nullptr;
        char name[SCC_NAME_LEN + 1];
        char label[SCC_AUXLABEL_LEN + 1];
        LONG caps = 0, checkoutCommentLength = 0, commentLength = 0;
        SCCRTN result = -1;
    } answers[2];
    HWND windows[2] = {ide, hidden};
    for (int i = 0; i < 2; ++i) {
        Answer& a = answers[i];
        std::memset(a.name, 'x', sizeof(a.name));
        std::memset(a.label, 'x', sizeof(a.label));
        a.result = initialize(&a.context, windows[i], "HostTest", a.name, &a.caps, a.label,
                              &a.checkoutCommentLength, &a.commentLength);
        EXPECT_EQ(SCC_OK, a.result);
        ASSERT_NE(nullptr, a.context);
        EXPECT_EQ(static_cast<LONG>(0xC7ABFAFF), a.caps);
        EXPECT_STREQ("Pendra", a.name);
        EXPECT_STREQ("", a.label);
        EXPECT_EQ(8192, a.checkoutCommentLength);
        EXPECT_EQ(8192, a.commentLength);
    }
    EXPECT_NE(answers[0].context, answers[1].context);
    // GetParentWindow is an inline read of the DLL object's field.
    auto* visibleContext = static_cast<CCVSContext*>(answers[0].context);
    auto* hiddenContext = static_cast<CCVSContext*>(answers[1].context);
    EXPECT_EQ(ide, visibleContext->GetParentWindow());
    EXPECT_EQ(GetDesktopWindow(), hiddenContext->GetParentWindow());

    char user[SCC_USER_LEN + 1] = "alice", aux[SCC_PRJPATH_LEN] = "", sub[SCC_PRJPATH_LEN] = "untouched";
    EXPECT_EQ(SCC_E_OPNOTSUPPORTED, dirDiff(answers[1].context, ide, "C:\\work", 0, nullptr));
    EXPECT_EQ(ide, hiddenContext->GetParentWindow());
    EXPECT_EQ(SCC_E_OPNOTSUPPORTED, subProject(answers[0].context, hidden, user, "C:\\p", "s", aux, sub));
    EXPECT_EQ(hidden, visibleContext->GetParentWindow());
    EXPECT_STREQ("untouched", sub);

    EXPECT_EQ(SCC_OK, uninitialize(answers[0].context));
    EXPECT_EQ(SCC_OK, uninitialize(nullptr));
    EXPECT_EQ(SCC_OK, uninitialize(answers[1].context));
    DestroyWindow(ide);
    DestroyWindow(hidden);
    FreeLibrary(provider);
}

TEST_F(HostTest, ACommandThatNeedsALoginAsksForThePasswordLogsInAndRunsAgain) {
    auto context = NewContext();
    CCVSController controller(context.get());
    std::vector<std::string> offered;
    DialogWatcher watcher(kLoginCaption, [&](HWND dialog) {
        offered.push_back(TextOfWindow(GetDlgItem(dialog, IDC_PASSWORD_PASSWORD)));
        if (offered.size() == 1) {
            SendMessageA(GetDlgItem(dialog, IDC_PASSWORD_PASSWORD), WM_SETTEXT, 0,
                         reinterpret_cast<LPARAM>(password.c_str()));
            Sleep(200); // the dialog's thread repaints the field
            SaveWindowPng(dialog, "integration-password-dialog");
        }
        PressButton(dialog, IDOK);
    });
    ASSERT_TRUE(Run(*context, work.Path(), {"checkout", "smallmod"})) << context->GetErrorText();
    EXPECT_EQ(1, watcher.Seen());
    EXPECT_TRUE(PathExists(work.Path() + "\\smallmod\\a.txt"));
    EXPECT_TRUE(IdeSaw("cvs -d " + root + " login"));
    EXPECT_STREQ(password.c_str(), context->GetEnvironment().Lookup("CVS_GETPASS"));
    // The login's password file is the user's, kept in the provider's folder: inside the
    // working copy the next add or import would carry it into the repository.
    std::vector<std::string> planted;
    FindFilesNamed(work.Path(), ".cvspass", planted);
    EXPECT_TRUE(planted.empty()) << planted.front();
    const std::string stored = ReadWholeFile(UserPassFile());
    EXPECT_NE(std::string::npos, stored.find(" :pserver:alice@127.0.0.1:")) << stored;
    EXPECT_EQ(std::string::npos, stored.find(password));

    // The password stays for the next command of the context: no dialog.
    ASSERT_TRUE(Run(*context, work.Path() + "\\smallmod", {"update", "-d"})) << context->GetErrorText();
    EXPECT_EQ(1, watcher.Seen());

    // And the next login offers it.
    EXPECT_TRUE(controller.Login(root, false));
    ASSERT_EQ(2u, offered.size());
    EXPECT_EQ("", offered[0]);
    EXPECT_EQ(password, offered[1]);
    for (const IdeLine& line : IdeLines())
        EXPECT_EQ(std::string::npos, line.text.find(password)) << line.text;
}

TEST_F(HostTest, AWrongPasswordFailsWithoutASecondTry) {
    auto context = NewContext();
    CCVSController controller(context.get());
    DialogWatcher watcher(kLoginCaption, [&](HWND dialog) {
        SendMessageA(GetDlgItem(dialog, IDC_PASSWORD_PASSWORD), WM_SETTEXT, 0,
                     reinterpret_cast<LPARAM>("wrong"));
        PressButton(dialog, IDOK);
    });
    EXPECT_FALSE(Run(*context, work.Path(), {"checkout", "smallmod"}));
    EXPECT_EQ(1, watcher.Seen());
    EXPECT_FALSE(PathExists(work.Path() + "\\smallmod\\a.txt"));
}

TEST_F(HostTest, TheIdeSeesTheEchoTheDirectoryAndCvsOutputTrimmed) {
    auto context = LoggedInContext();
    {
        CCVSController controller(context.get());
        ASSERT_TRUE(Run(*context, work.Path(), {"checkout", "smallmod"})) << context->GetErrorText();
    }
    EXPECT_TRUE(IdeSaw("Current Directory: " + work.Path()));
    EXPECT_TRUE(IdeSaw("cvs checkout smallmod"));
    bool sawFileLine = false;
    for (const IdeLine& line : IdeLines()) {
        ASSERT_FALSE(line.text.empty());
        EXPECT_FALSE(isspace(static_cast<unsigned char>(line.text.front()))) << "[" << line.text << "]";
        EXPECT_FALSE(isspace(static_cast<unsigned char>(line.text.back()))) << "[" << line.text << "]";
        sawFileLine = sawFileLine || line.text.find("smallmod/a.txt") != std::string::npos;
    }
    EXPECT_TRUE(sawFileLine) << "cvs's own output lines reach the IDE";
}

// CompareFile with the real library and server: differences are a failed run of
// cvs diff, and only an error text makes the comparison itself fail.
TEST_F(HostTest, CompareFileTellsAChangedFileFromAnUnchangedOne) {
    auto context = LoggedInContext();
    {
        CCVSController controller(context.get());
        ASSERT_TRUE(Run(*context, work.Path(), {"checkout", "smallmod"})) << context->GetErrorText();
    }
    std::string changed = work.Path() + "\\smallmod\\a.txt";
    std::string unchanged = work.Path() + "\\smallmod\\b.txt";
    SetFileAttributesA(changed.c_str(), FILE_ATTRIBUTE_NORMAL);
    std::ofstream(changed, std::ios::binary | std::ios::trunc) << "alpha changed\r\n";
    CCVSController controller(context.get());
    std::string output = "stale";
    EXPECT_TRUE(controller.CompareFile(changed, "", output)) << context->GetErrorText();
    EXPECT_NE(std::string::npos, output.find("< alpha")) << output;
    EXPECT_NE(std::string::npos, output.find("> alpha changed")) << output;
    output = "stale";
    EXPECT_TRUE(controller.CompareFile(unchanged, "", output)) << context->GetErrorText();
    EXPECT_EQ(std::string::npos, output.find("< ")) << output;
    EXPECT_EQ(std::string::npos, output.find("> ")) << output;
    EXPECT_EQ(std::string::npos, output.find("stale")) << output;
    // A file cvs does not know: an error, not "no differences".
    std::string unknown = work.Path() + "\\smallmod\\new.txt";
    std::ofstream(unknown, std::ios::binary) << "new\r\n";
    EXPECT_FALSE(controller.CompareFile(unknown, "", output));
}

TEST_F(HostTest, OneStatusWindowPerRequestShowsEachCommandAndGoesAtTheEnd) {
    auto context = LoggedInContext();
    ASSERT_TRUE(Run(*context, work.Path(), {"checkout", "smallmod"}));
    context->ShowStatus(false);
    IdeLines().clear();
    const std::string folder = work.Path() + "\\smallmod";
    {
        CCVSController controller(context.get());
        controller.Progress("Getting file(s) ...");
        SaveWindowPng(FindStatusWindow(), "integration-status-window");
        ASSERT_TRUE(Run(*context, folder, {"update", "a.txt"}));
        ASSERT_TRUE(Run(*context, folder, {"status", "b.txt"}));
        ASSERT_TRUE(Run(*context, folder, {"log", "main.c"}));
        SaveWindowPng(FindStatusWindow(), "integration-status-window-last-command");
    }
    EXPECT_EQ(nullptr, FindStatusWindow());
    EXPECT_TRUE(CDlgStatus::NoStatusWindow());

    std::set<HWND> windows;
    std::set<std::string> details;
    for (const IdeLine& line : IdeLines()) {
        EXPECT_NE(nullptr, line.status) << line.text;
        windows.insert(line.status);
        details.insert(line.details);
    }
    EXPECT_EQ(1u, windows.size());
    for (const char* command : {"cvs update a.txt", "cvs status b.txt", "cvs log main.c"})
        EXPECT_EQ(1u, details.count(command)) << command;
}

TEST_F(HostTest, HiddenStatusUiShowsNoWindowAtAll) {
    GetSettings().SetHideStatusUI(true);
    auto context = LoggedInContext();
    {
        CCVSController controller(context.get());
        controller.Progress("Checking out file(s) ...");
        ASSERT_TRUE(Run(*context, work.Path(), {"checkout", "smallmod"}));
    }
    for (const IdeLine& line : IdeLines())
        EXPECT_EQ(nullptr, line.status) << line.text;
    EXPECT_TRUE(IdeSaw("Checking out file(s) ..."));
    EXPECT_TRUE(CDlgStatus::NoStatusWindow());
}

TEST_F(HostTest, ASecondContextsRequestShowsNoWindowWhileTheFirstsIsOpen) {
    auto first = LoggedInContext();
    auto second = LoggedInContext();
    auto firstController = std::make_unique<CCVSController>(first.get());
    firstController->Progress("Checking in file(s) ...");
    HWND firstWindow = FindStatusWindow();
    ASSERT_NE(nullptr, firstWindow);
    {
        CCVSController controller(second.get());
        controller.Progress("Getting file(s) ...");
        ASSERT_TRUE(Run(*second, work.Path(), {"checkout", "smallmod"}));
        EXPECT_EQ(nullptr, second->GetStatusWindow());
        for (const IdeLine& line : IdeLines())
            EXPECT_EQ(firstWindow, line.status) << line.text;
    }
    // The second request's end leaves the first window as it was.
    EXPECT_EQ(firstWindow, FindStatusWindow());
    EXPECT_EQ("Checking in file(s) ...", GetWindowTextOf(GetDlgItem(firstWindow, IDC_STATUS_ACTIVITY)));
    firstController.reset();
    EXPECT_EQ(nullptr, FindStatusWindow());
}

TEST_F(HostTest, CancelDuringALongCheckoutAbortsIt) {
    auto context = LoggedInContext();
    CCVSController controller(context.get());
    controller.Progress("Checking out file(s) ...");
    std::string activityAfterCancel;
    std::atomic<bool> cancelled{false};
    g_ideLineCount = 0;
    // Cancel once the checkout is well under way, as a user who changed their mind.
    std::thread user([&] {
        for (int i = 0; i < 2000 && g_ideLineCount < 50; ++i)
            Sleep(10);
        HWND status = FindStatusWindow();
        if (!status)
            return;
        PressButton(status, IDC_STATUS_CANCEL);
        for (int i = 0; i < 500; ++i) {
            if (!IsWindowEnabled(GetDlgItem(status, IDC_STATUS_CANCEL)))
                break;
            Sleep(10);
        }
        wchar_t wide[256] = {0};
        InternalGetWindowText(GetDlgItem(status, IDC_STATUS_ACTIVITY), wide, 256);
        char text[256] = {0};
        WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof(text), nullptr, nullptr);
        activityAfterCancel = text;
        cancelled = true;
    });
    bool ok = Run(*context, work.Path(), {"checkout", "bigmod"});
    user.join();
    ASSERT_TRUE(cancelled) << "no status window to cancel, or the checkout never got going";
    EXPECT_FALSE(ok);
    EXPECT_EQ("Aborting Operation ...", activityAfterCancel);
    int fetched = CountFiles(work.Path() + "\\bigmod");
    std::printf("cancelled after %d of 2000 files\n", fetched);
    EXPECT_LT(fetched, 2000);
    HWND status = FindStatusWindow();
    ASSERT_NE(nullptr, status);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(status, IDC_STATUS_CANCEL)));
    SaveWindowPng(status, "integration-status-window-aborting");
}

// The IDE's whole path once: a context, a login through the dialog, a checkout, a commit,
// and Debian's cvs, reading the server, sees the committed text and message.
TEST_F(HostTest, ALoginCheckoutAndCommitThatTheReferenceClientSees) {
    auto context = NewContext();
    CCVSController controller(context.get());
    DialogWatcher watcher(kLoginCaption, [&](HWND dialog) {
        SendMessageA(GetDlgItem(dialog, IDC_PASSWORD_PASSWORD), WM_SETTEXT, 0,
                     reinterpret_cast<LPARAM>(password.c_str()));
        PressButton(dialog, IDOK);
    });
    ASSERT_TRUE(Run(*context, work.Path(), {"checkout", "smallmod"})) << context->GetErrorText();
    EXPECT_EQ(1, watcher.Seen());

    const std::string line = "committed by " + std::to_string(GetCurrentProcessId()) + " from the IDE";
    const std::string file = work.Path() + "\\smallmod\\b.txt";
    std::string before;
    ASSERT_TRUE(ReadFileText(file, before));
    {
        std::ofstream out(file, std::ios::binary | std::ios::app);
        out << line << "\r\n";
    }
    ASSERT_TRUE(Run(*context, work.Path() + "\\smallmod", {"commit", "-m", "from the IDE host", "b.txt"}))
        << context->GetErrorText();
    EXPECT_EQ(1, watcher.Seen()) << "the password stays with the context";

    // The reference client through the same server (the password in the root, as cvs allows).
    std::string referenceRoot = root;
    referenceRoot.insert(root.find('@'), ":" + password);
    int status = 0;
    std::string text = RunOnLinux("reference-cat", "cvs -f -Q -d " + referenceRoot + " co -p smallmod/b.txt", status);
    ASSERT_EQ(0, status) << text;
    std::string expected = before;
    for (size_t at; (at = expected.find("\r\n")) != std::string::npos;)
        expected.erase(at, 1);
    EXPECT_EQ(expected + line + "\n", text);
    std::string log =
        RunOnLinux("reference-log", "cvs -f -Q -d " + referenceRoot + " rlog -N smallmod/b.txt", status);
    ASSERT_EQ(0, status) << log;
    EXPECT_NE(std::string::npos, log.find("from the IDE host")) << log;
    EXPECT_NE(std::string::npos, log.find("author: alice;")) << log;
}

} // namespace
