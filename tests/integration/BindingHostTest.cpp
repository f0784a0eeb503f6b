// Project binding through the real orvik.dll (SccOpenProject, SccGetProjPath with the connect
// dialog driven by window messages) and the connect dialog and module browser themselves,
// against the loopback server; the repository is checked with the reference client.
#include "DialogWatcher.h"
#include "RefClient.h"
#include "Screenshot.h"
#include "ScratchFolder.h"
#include "UiTestUtil.h"
#include "WinTestUtil.h"

#include "api/SccApi.h"
#include "engine/CVSContext.h"
#include "engine/CvsHome.h"
#include "settings/CVSSettings.h"
#include "ui/DlgConnect.h"
#include "resources/resource.h"
#include "workcopy/CVSEntries.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The watchers and window searches below find a dialog by its caption, so these texts must equal
// the real titles. With a stale one a watcher would not answer, and a modal dialog would stay
// open.
const char kConnectCaption[] = "Connect to Repository/Module ...";
const char kModulesCaption[] = "Module Selection ...";
const char kLoginCaption[] = "CVS Repository Login ...";
const char kTestCaption[] = "Pendra :> Connection Test";
const char kRegistryKey[] = "Software\\Pendra\\ORVIK";

std::vector<std::string>& Output() {
    // The output callback has no user pointer, so the collected lines need a place that is
    // reachable without one. All tests share the list; SetUp empties it, and a test clears it
    // again before a call whose exact output it checks.
    static std::vector<std::string> lines;
    return lines;
}
LONG __cdecl CollectOutput(LPCSTR text, DWORD) {
    // Copies the text, so the line outlives the caller's buffer. The message type is ignored:
    // information and errors land in one list in the order they arrive.
    Output().push_back(text);
    return 0;
}

void SetText(HWND dialog, int id, const std::string& text) {
    // SendMessage returns only after the dialog's thread has taken the text, so a button pressed
    // right afterwards works with the new value. For a combo box this sets the edit part.
    SendMessageA(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// Waits (pumping nothing: the dialog runs on another thread) until `done` holds, at most 60 s.
template <typename Condition>
bool WaitFor(Condition done) {
    // 3000 rounds of 20 ms make the 60 s. The condition is tested before the first sleep, so one
    // that already holds costs no time. Callers here ignore a false result and leave it to their
    // later expectations to report what did not happen.
    for (int i = 0; i < 3000; ++i) {
        if (done())
            return true;
        Sleep(20);
    }
    return false;
}

std::string RegistryText(const char* section, const char* name) {
    char value[1024] = {0};
    DWORD size = sizeof(value);
    std::string key = std::string(kRegistryKey) + "\\" + section;
    // An absent value, one that is not REG_SZ and one that does not fit the buffer all come back
    // as an empty string, so an empty result does not prove that the value exists.
    if (RegGetValueA(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return std::string();
    return value;
}
void SetRegistryText(const char* section, const char* name, const std::string& value) {
    std::string key = std::string(kRegistryKey) + "\\" + section;
    // Creates the key if it is missing. The size counts the terminating zero, as REG_SZ data
    // should: "1" is written as 2 bytes.
    RegSetKeyValueA(HKEY_CURRENT_USER, key.c_str(), name, REG_SZ, value.c_str(),
                    static_cast<DWORD>(value.size() + 1));
}

// Every text value below a registry key, its sub-keys included, as "path\\name=data".
void CollectRegistryTexts(HKEY parent, const std::string& path, std::vector<std::string>& found) {
    HKEY key = nullptr;
    // A key that cannot be opened adds nothing and reports nothing, so a caller looking for the
    // absence of a text must first make sure that something was collected.
    if (RegOpenKeyExA(parent, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    for (DWORD i = 0;; ++i) {
        char name[512] = {0}, data[4096] = {0};
        // Both sizes are input and output: each call replaces them with the lengths it found, so
        // they have to be set to the full buffer sizes again for every value.
        DWORD nameSize = sizeof(name), dataSize = sizeof(data) - 1, type = 0;
        if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataSize) !=
            ERROR_SUCCESS)
            break;
        // The value's type is not filtered, so binary data is searched as well. The string is
        // built from the reported length and keeps embedded zeros; a search therefore also reaches
        // text behind one.
        found.push_back(path + "\\" + name + "=" + std::string(data, dataSize));
    }
    for (DWORD i = 0;; ++i) {
        char sub[512] = {0};
        DWORD subSize = sizeof(sub);
        if (RegEnumKeyExA(key, i, sub, &subSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        // Recursion passes the same parent with a longer path instead of the open key, so each
        // entry carries its full path, such as "Software\Pendra\ORVIK\CVSROOTS\Root_0=...".
        CollectRegistryTexts(parent, path + "\\" + sub, found);
    }
    RegCloseKey(key);
}

// The files below a folder (recursively) whose bytes hold `needle`.
void FilesHolding(const std::string& folder, const std::string& needle, std::vector<std::string>& found) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        std::string name = data.cFileName;
        // Every folder lists itself and its parent under these two names; following them would
        // make the recursion run without end.
        if (name == "." || name == "..")
            continue;
        std::string path = folder + "\\" + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            FilesHolding(path, needle, found);
        } else {
            std::string bytes;
            // The needle may stand anywhere in the file, at any offset. A file that cannot be read
            // is passed over without a report.
            if (ReadFileText(path, bytes) && bytes.find(needle) != std::string::npos)
                found.push_back(path);
        }
    } while (FindNextFileA(find, &data));
    FindClose(find);
}

// The exports of orvik.dll that bind a project.
struct Provider {
    // The pointer types come from the declarations in SccApi.h, so a call whose arguments no
    // longer fit a changed export fails to compile. The names given to GetProcAddress are checked
    // only at run time.
    HMODULE module = nullptr;
    decltype(&SccInitialize) initialize = nullptr;
    decltype(&SccUninitialize) uninitialize = nullptr;
    decltype(&SccOpenProject) openProject = nullptr;
    decltype(&SccCloseProject) closeProject = nullptr;
    decltype(&SccGetProjPath) getProjPath = nullptr;
    decltype(&SccGet) get = nullptr;
    void* context = nullptr;

    // Loads the DLL, resolves the exports and opens one SCC context. Call it after the registry
    // values a test needs are written, because the provider reads them while loading. It returns
    // false at the first failure and cleans up nothing itself: the destructor releases whatever
    // was reached, and a context that is still null is skipped there.
    bool Load() {
        module = LoadLibraryA(WinPath(ORVIK_DLL).c_str());
        if (!module)
            return false;
        initialize = reinterpret_cast<decltype(initialize)>(GetProcAddress(module, "SccInitialize"));
        uninitialize = reinterpret_cast<decltype(uninitialize)>(GetProcAddress(module, "SccUninitialize"));
        openProject = reinterpret_cast<decltype(openProject)>(GetProcAddress(module, "SccOpenProject"));
        closeProject = reinterpret_cast<decltype(closeProject)>(GetProcAddress(module, "SccCloseProject"));
        getProjPath = reinterpret_cast<decltype(getProjPath)>(GetProcAddress(module, "SccGetProjPath"));
        get = reinterpret_cast<decltype(get)>(GetProcAddress(module, "SccGet"));
        if (!initialize || !uninitialize || !openProject || !closeProject || !getProjPath || !get)
            return false;
        // The SCC lengths leave out the terminating zero, hence the extra byte in both buffers.
        char name[SCC_NAME_LEN + 1], label[SCC_AUXLABEL_LEN + 1];
        LONG caps = 0, a = 0, b = 0;
        return initialize(&context, nullptr, "BindingHostTest", name, &caps, label, &a, &b) == SCC_OK;
    }
    // The context has to go first: uninitialize is code inside the module and cannot be called
    // once FreeLibrary has unloaded it.
    ~Provider() {
        if (context)
            uninitialize(context);
        if (module)
            FreeLibrary(module);
    }
};

// Prepares the same starting point for every binding test: registry values for the DLL, matching
// settings for this program, and a reference client to make and inspect repository content
// independently of the provider. Two forms of alice's root are kept. `root` has no password and is
// what the provider may show or store; `aliceRoot` carries it, for the reference client and for
// tests that check that it does not leak. SetUp must finish before a test loads a Provider.
class BindingHostTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        server = FixtureValues(std::string(SERVER_DIR) + "/fixture.env");
        // A fatal failure here makes the framework skip the test body but still run TearDown.
        ASSERT_TRUE(reference.Ready()) << "refclient.py is not running for " << SERVER_DIR;
        root = server["CVSROOT_ALICE"];
        aliceRoot = RootWithPassword(root, "alice-pw");
        Output().clear();
        char program[MAX_PATH] = {0};
        GetModuleFileNameA(nullptr, program, MAX_PATH);
        // orvik.dll reads its settings from the registry when it loads.
        SetRegistryText("SETTINGS", "USERINIT", "1");
        SetRegistryText("SETTINGS", "CVSEXEPATH", program);
        SetRegistryText("SETTINGS", "HIDESTATUSUI", "0");
        SetRegistryText("SETTINGS", "USECOMPRESSION", "0");
        SetRegistryText("SETTINGS", "INDEPENDENTMODE", "1");
        // This name comes back from SccGetProjPath as the user string, which the checkout test
        // compares.
        SetRegistryText("SETTINGS", "VENDORNAME", "Pendra Tests");
        SetRegistryText("SETTINGS", "LOGOUTONCLOSE", "0");
        // Tests that create CDlgConnect directly use this program's own settings object, not the
        // one inside the DLL, so the values that matter to both are set in both places.
        CCVSSettings& settings = GetSettings();
        settings.SetCvsExePath(program);
        settings.SetHideStatusUI(false);
        settings.SetUseCompression(false);
    }
    void TearDown() override {
        ClearEntriesCache();
        // The copy was taken when the fixture object was constructed, which the framework does
        // before SetUp, so it holds the values from before this test's changes.
        GetSettings() = savedSettings;
        UiTest::TearDown();
    }

    // Answers the login dialog with alice's password, as often as it comes.
    std::unique_ptr<DialogWatcher> AnswerLogins(const std::string& password = "alice-pw") {
        // The caller must keep the returned object for as long as logins may appear; dropping it
        // ends the watching. The handler owns a copy of the password because it runs after this
        // function has returned.
        return std::make_unique<DialogWatcher>(kLoginCaption, [password](HWND dialog) {
            SetText(dialog, IDC_PASSWORD_PASSWORD, password);
            PressButton(dialog, IDOK);
        });
    }

    CCVSSettings savedSettings = GetSettings();
    std::map<std::string, std::string> server;
    ReferenceClient reference{SERVER_DIR};
    std::string root, aliceRoot;
    ScratchFolder work{"pendra-binding"};
};

TEST_F(BindingHostTest, OpeningAWorkingCopyIsLocalAndAPlainFolderIsUnknown) {
    // A working copy the reference client made (its root without a password).
    ASSERT_EQ(0, reference.Run(".", {"-Q", "-d", aliceRoot, "checkout", "-d", "refwc", "smallmod"}).code);
    const std::string wc = reference.Path("refwc");
    {
        // The inner block closes the stream, so the new root is on disk before the provider reads
        // the file. The checkout itself needed the root with the password, and that is what this
        // write replaces.
        std::ofstream rootFile(wc + "\\CVS\\Root");
        rootFile << root << "\n";
    }
    Provider provider;
    ASSERT_TRUE(provider.Load());
    // The last string is both input and output. It goes in empty, so the root expected in it after
    // the call can only have come from the working copy's CVS\Root.
    char user[SCC_USER_LEN] = "", project[SCC_PRJPATH_LEN] = "smallmod", aux[SCC_PRJPATH_LEN] = "";
    EXPECT_EQ(SCC_OK, provider.openProject(provider.context, nullptr, user, project, wc.c_str(), aux, "a comment",
                                           &CollectOutput, 0));
    EXPECT_EQ(root, std::string(aux));
    // The whole list is compared, so an extra line, a missing one or a changed order fails too.
    const std::vector<std::string> expected{"Opening Project ...",
                                            "Project Information ...",
                                            "CVSROOT...: " + root,
                                            "CVS PATH..: smallmod",
                                            "LOCAL PATH: " + wc,
                                            "CVS EXE...: " + RegistryText("SETTINGS", "CVSEXEPATH")};
    EXPECT_EQ(expected, Output()); // no command ran: no echo, no current directory

    // A plain folder, without SCC_OP_CREATEIFNEW.
    Output().clear();
    const std::string plain = work.Path() + "\\plain";
    CreateDirectoryA(plain.c_str(), nullptr);
    char aux2[SCC_PRJPATH_LEN] = "";
    EXPECT_EQ(SCC_E_UNKNOWNPROJECT, provider.openProject(provider.context, nullptr, user, project, plain.c_str(),
                                                         aux2, "", &CollectOutput, 0));
    EXPECT_EQ((std::vector<std::string>{"Opening Project ...", "Missing project source control information"}),
              Output());

    // Over-long project strings are refused, not cut.
    std::string longPath = work.Path() + "\\" + std::string(300, 'x');
    Output().clear();
    EXPECT_EQ(SCC_E_PROJSYNTAXERR, provider.openProject(provider.context, nullptr, user, project,
                                                        longPath.c_str(), aux2, "", &CollectOutput, 0));
    ASSERT_EQ(2u, Output().size());
    EXPECT_NE(std::string::npos, Output()[1].find("longer than the IDE can store"));

    // A root another client stored with its password: the IDE's output never shows it.
    {
        std::ofstream rootFile(wc + "\\CVS\\Root");
        rootFile << aliceRoot << "\n";
    }
    Output().clear();
    char aux3[SCC_PRJPATH_LEN] = "";
    EXPECT_EQ(SCC_OK, provider.openProject(provider.context, nullptr, user, project, wc.c_str(), aux3, "",
                                           &CollectOutput, 0));
    // Stops before index 2 is read from a shorter list. The root is the third line, after "Opening
    // Project ..." and "Project Information ...".
    ASSERT_GE(Output().size(), 3u);
    EXPECT_EQ("CVSROOT...: " + root, Output()[2]);
    for (const std::string& line : Output())
        EXPECT_EQ(std::string::npos, line.find("alice-pw")) << line;
    EXPECT_EQ(root, std::string(aux3)); // the IDE never stores it either
    // Handed in by the IDE (a solution saved by an earlier build): handed back without it.
    char aux4[SCC_PRJPATH_LEN] = "";
    // Here the password arrives through the IDE's own buffer and not through CVS\Root, a second
    // way in that needs its own check.
    std::strcpy(aux4, aliceRoot.c_str());
    EXPECT_EQ(SCC_OK, provider.openProject(provider.context, nullptr, user, project, wc.c_str(), aux4, "",
                                           &CollectOutput, 0));
    EXPECT_EQ(root, std::string(aux4));

    // Closing without LOGOUTONCLOSE runs nothing.
    Output().clear();
    EXPECT_EQ(SCC_OK, provider.closeProject(provider.context));
    EXPECT_TRUE(Output().empty());
}

TEST_F(BindingHostTest, GetProjPathChecksOutAnExistingModuleAndProposesSubModules) {
    // Must come before Load: the provider takes its settings from the registry as it loads, and
    // SetUp has written "0".
    SetRegistryText("SETTINGS", "LOGOUTONCLOSE", "1");
    const std::string passwordFile = GetCvsHomeFolder() + "\\.cvspass";
    // Without a stored password the first connection has to ask, and an entry found in the file
    // later must stem from this test's login.
    DeleteFileA(passwordFile.c_str());
    Provider provider;
    ASSERT_TRUE(provider.Load());
    auto logins = AnswerLogins();
    // A separate folder, not the fixture's, because it is removed in the middle of the test while
    // the project is still open.
    ScratchFolder outer{"pendra-binding-outer"};
    const std::string folder = outer.Path() + "\\bound";
    // One watcher serves both dialogs, and this number selects its behaviour: 0 fills in the
    // module and accepts, 1 records what is proposed and cancels. It is atomic because the dialog
    // handler and the test body use it from different threads.
    std::atomic<int> step{0};
    std::string proposedModule, proposedRoot;
    DialogWatcher connect(kConnectCaption, [&](HWND dialog) {
        if (step == 0) {
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_CONNECT_WORKDIR)));
            SetText(dialog, IDC_CONNECT_CVSROOT, root);
            SetText(dialog, IDC_CONNECT_MODULE, "smallmod/");
            PressButton(dialog, IDOK);
        } else {
            proposedModule = TextOfWindow(GetDlgItem(dialog, IDC_CONNECT_MODULE));
            proposedRoot = TextOfWindow(GetDlgItem(dialog, IDC_CONNECT_CVSROOT));
            PressButton(dialog, IDCANCEL);
        }
    });
    char user[SCC_USER_LEN] = "", project[SCC_PRJPATH_LEN] = "", aux[SCC_PRJPATH_LEN] = "";
    char local[MAX_PATH] = "";
    std::strcpy(local, folder.c_str());
    BOOL isNew = FALSE;
    // The FALSE argument does not allow another working folder, which is why the handler expects
    // that box to be disabled.
    ASSERT_EQ(SCC_OK, provider.getProjPath(provider.context, nullptr, user, project, local, aux, FALSE, &isNew));
    EXPECT_STREQ("Pendra Tests", user);
    EXPECT_STREQ("smallmod", project); // the one trailing "/" goes
    EXPECT_EQ(root, std::string(aux));
    EXPECT_TRUE(PathExists(folder + "\\CVS\\Entries"));
    EXPECT_TRUE(PathExists(folder + "\\a.txt"));
    EXPECT_EQ("smallmod", RegistryText("CVSMODULES", "Module_0"));
    EXPECT_EQ(root, RegistryText("CVSROOTS", "Root_0"));

    // A new folder inside that working copy: the sub-module is proposed; Cancel answers 2.
    step = 1;
    // The value already is "smallmod" after the first binding, so a needless second save could go
    // unnoticed. The marker is written behind the provider's back and would be overwritten by any
    // save of the module list.
    SetRegistryText("CVSMODULES", "Module_0", "unchanged-marker");
    // The plain folder name goes in. The module bound to the enclosing working copy is put before
    // it, giving "smallmod" + "/" + "newsub", and the caller's buffers receive this proposal even
    // though the answer is Cancel.
    char subProject[SCC_PRJPATH_LEN] = "newsub", subAux[SCC_PRJPATH_LEN] = "";
    std::string sub = folder + "\\newsub";
    std::strcpy(local, sub.c_str());
    EXPECT_EQ(SCC_I_OPERATIONCANCELED,
              provider.getProjPath(provider.context, nullptr, user, subProject, local, subAux, TRUE, &isNew));
    EXPECT_EQ(2, connect.Seen());
    EXPECT_EQ("smallmod/newsub", proposedModule);
    EXPECT_EQ(root, proposedRoot);
    EXPECT_STREQ("smallmod/newsub", subProject);
    EXPECT_EQ(root, std::string(subAux));
    EXPECT_EQ("unchanged-marker", RegistryText("CVSMODULES", "Module_0"));
    EXPECT_FALSE(PathExists(sub));

    // The login kept the password in the provider's per-user folder; closing with
    // LOGOUTONCLOSE takes it out again, even when the project's folders are gone by then.
    std::string stored;
    ASSERT_TRUE(ReadFileText(passwordFile, stored));
    EXPECT_NE(std::string::npos, stored.find(root)) << stored;
    char openAux[SCC_PRJPATH_LEN] = "";
    // SccCloseProject takes no path, so the root to log out from has to be known from this open;
    // the folder with its CVS\Root is gone before the close.
    ASSERT_EQ(SCC_OK, provider.openProject(provider.context, nullptr, user, project, folder.c_str(), openAux, "",
                                           &CollectOutput, 0));
    outer.Remove();
    ASSERT_FALSE(PathExists(outer.Path()));
    Output().clear();
    EXPECT_EQ(SCC_OK, provider.closeProject(provider.context));
    std::string closing;
    for (const std::string& line : Output())
        closing += line + "\n";
    EXPECT_NE(std::string::npos, closing.find("cvs logout")) << closing;
    // Emptied first, so the text read earlier cannot stand in for the new content if the file no
    // longer exists.
    stored.clear();
    ReadFileText(passwordFile, stored);
    EXPECT_EQ(std::string::npos, stored.find(root)) << stored;
}

// A password typed into the CVSROOT serves one login: the connection test, the module browser
// and the binding use it, and afterwards no registry value, project string, window text or
// file of the working copy holds it, while the next session logs in from the password file.
TEST_F(BindingHostTest, APasswordInTheRootServesTheLoginAndIsStoredNowhere) {
    const std::string passwordFile = GetCvsHomeFolder() + "\\.cvspass";
    DeleteFileA(passwordFile.c_str());
    const std::string secret = "alice-pw";
    ScratchFolder outer{"pendra-binding-secret"};
    const std::string folder = outer.Path() + "\\bound";
    std::vector<std::string> windowTexts, reports;
    DialogWatcher tests(kTestCaption, [&](HWND box) {
        for (const std::string& text : WindowTexts(box))
            if (text.find("connect") != std::string::npos)
                reports.push_back(text);
        PressButton(box, IDOK);
    });
    // No login dialog is expected. If one comes, it is cancelled, so the test fails on the count
    // instead of waiting for an answer.
    DialogWatcher login(kLoginCaption, [&](HWND dialog) { PressButton(dialog, IDCANCEL); });
    std::string browserRootNode;
    DialogWatcher modules(kModulesCaption, [&](HWND window) {
        HWND tree = GetDlgItem(window, IDC_MODULES_TREE);
        char buffer[512] = {0};
        // The tree view writes the label into the buffer supplied here. Passing such pointers in a
        // message works because the window belongs to this same process.
        TVITEMA query = {};
        query.mask = TVIF_TEXT;
        query.hItem = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
        query.pszText = buffer;
        query.cchTextMax = sizeof(buffer);
        SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&query));
        browserRootNode = buffer;
        PressButton(window, IDCANCEL);
    });
    DialogWatcher connect(kConnectCaption, [&](HWND dialog) {
        HWND rootBox = GetDlgItem(dialog, IDC_CONNECT_CVSROOT);
        SetText(dialog, IDC_CONNECT_CVSROOT, aliceRoot);
        PressButton(dialog, IDC_CONNECT_VERIFY);
        WaitFor([&] { return tests.Seen() == 1; });
        // The root with its password is typed again before each action, because one typed password
        // serves one login. The wait before it makes sure that the connection test has finished
        // with the first one.
        SetText(dialog, IDC_CONNECT_CVSROOT, aliceRoot);
        PressButton(dialog, IDC_CONNECT_BROWSE_MODULES);
        // The count can rise while the browser is still open, so its window must have gone too
        // before the connect dialog is used again.
        WaitFor([&] { return modules.Seen() == 1 && FindOwnWindows(kModulesCaption).empty(); });
        Sleep(100);
        // The texts are gathered at this point, after two logins and before the password is
        // deliberately typed in once more for the binding.
        for (const std::string& text : WindowTexts(dialog))
            windowTexts.push_back(text);
        // Entries of the drop-down list are not window texts, so they are read one by one.
        int count = static_cast<int>(SendMessageA(rootBox, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            char text[512] = {0};
            SendMessageA(rootBox, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            windowTexts.push_back(text);
        }
        SetText(dialog, IDC_CONNECT_CVSROOT, aliceRoot);
        SetText(dialog, IDC_CONNECT_MODULE, "smallmod");
        PressButton(dialog, IDOK);
    });
    std::string handedOut;
    {
        // The inner block ends this session before the registry and the files are searched, so
        // anything the provider writes while shutting down is included.
        Provider provider;
        ASSERT_TRUE(provider.Load());
        char user[SCC_USER_LEN] = "", project[SCC_PRJPATH_LEN] = "", aux[SCC_PRJPATH_LEN] = "";
        char local[MAX_PATH] = "";
        std::strcpy(local, folder.c_str());
        BOOL isNew = FALSE;
        ASSERT_EQ(SCC_OK, provider.getProjPath(provider.context, nullptr, user, project, local, aux, FALSE, &isNew));
        EXPECT_EQ(root, std::string(aux));
        EXPECT_STREQ("smallmod", project);
        ASSERT_EQ(SCC_OK, provider.openProject(provider.context, nullptr, user, project, local, aux, "",
                                               &CollectOutput, 0));
        handedOut = std::string(user) + "\n" + project + "\n" + local + "\n" + aux;
    }
    EXPECT_EQ(0, login.Seen()) << "the password in the root is the answer: nobody is asked";
    ASSERT_EQ(1u, reports.size());
    EXPECT_EQ("Successfully connected to " + root + ".", reports[0]);
    EXPECT_EQ(root, browserRootNode);
    EXPECT_TRUE(PathExists(folder + "\\a.txt"));
    EXPECT_EQ(std::string::npos, handedOut.find(secret)) << handedOut;
    for (const std::string& text : windowTexts)
        EXPECT_EQ(std::string::npos, text.find(secret)) << text;
    for (const std::string& line : Output())
        EXPECT_EQ(std::string::npos, line.find(secret)) << line;
    std::vector<std::string> registry;
    CollectRegistryTexts(HKEY_CURRENT_USER, kRegistryKey, registry);
    // With nothing collected the loop below would pass without having looked at a single value.
    ASSERT_FALSE(registry.empty());
    for (const std::string& value : registry)
        EXPECT_EQ(std::string::npos, value.find(secret)) << value;
    EXPECT_EQ(root, RegistryText("CVSROOTS", "Root_0"));
    std::vector<std::string> holders;
    FilesHolding(folder, secret, holders);
    // The message is evaluated only when the expectation fails, and then the list has a first
    // element.
    EXPECT_TRUE(holders.empty()) << holders.front();
    std::string stored;
    ASSERT_TRUE(ReadFileText(passwordFile, stored));
    EXPECT_NE(std::string::npos, stored.find(root)) << "the login keeps it in the per-user password file";

    // The next session: a fresh context logs in from the password file without asking.
    Provider next;
    ASSERT_TRUE(next.Load());
    char user[SCC_USER_LEN] = "", project[SCC_PRJPATH_LEN] = "smallmod", aux[SCC_PRJPATH_LEN] = "";
    std::strcpy(aux, root.c_str());
    ASSERT_EQ(SCC_OK, next.openProject(next.context, nullptr, user, project, folder.c_str(), aux, "",
                                       &CollectOutput, 0));
    const std::string file = folder + "\\a.txt";
    // With the local file removed, its presence after SccGet shows that the new session really
    // reached the server.
    DeleteFileA(file.c_str());
    LPCSTR files[] = {file.c_str()};
    EXPECT_EQ(SCC_OK, next.get(next.context, nullptr, 1, files, 0, nullptr));
    EXPECT_TRUE(PathExists(file)) << "fetched again from the server";
    EXPECT_EQ(0, login.Seen());
}

TEST_F(BindingHostTest, GetProjPathImportsANewModuleFromAFolder) {
    Provider provider;
    ASSERT_TRUE(provider.Load());
    auto logins = AnswerLogins();
    // The repository outlives a test run, so the tick count gives a module name that is not there
    // yet, such as "imported123456".
    const std::string module = "imported" + std::to_string(GetTickCount());
    const std::string folder = work.Path() + "\\" + module;
    CreateDirectoryA(folder.c_str(), nullptr);
    DialogWatcher connect(kConnectCaption, [&](HWND dialog) {
        SetText(dialog, IDC_CONNECT_CVSROOT, root);
        SetText(dialog, IDC_CONNECT_MODULE, module);
        PressButton(dialog, IDOK);
    });
    // The module must be absent beforehand; otherwise the same listing after the binding would
    // prove nothing, and the provider would check it out instead of importing it.
    EXPECT_NE(0, reference.Run(".", {"-Q", "-d", aliceRoot, "rls", module}).code);
    char user[SCC_USER_LEN] = "", project[SCC_PRJPATH_LEN] = "", aux[SCC_PRJPATH_LEN] = "", local[MAX_PATH];
    std::strcpy(local, folder.c_str());
    BOOL isNew = FALSE;
    ASSERT_EQ(SCC_OK, provider.getProjPath(provider.context, nullptr, user, project, local, aux, FALSE, &isNew));
    EXPECT_EQ(module, std::string(project));
    EXPECT_TRUE(PathExists(folder + "\\CVS\\Entries"));
    // The reference client asks the server itself, so success does not rest on what the provider
    // reports.
    ReferenceResult listed = reference.Run(".", {"-Q", "-d", aliceRoot, "rls", module});
    EXPECT_EQ(0, listed.code) << listed.err;
}

TEST_F(BindingHostTest, ARefusedOrCancelledLoginEndsTheBindingWithoutAnImport) {
    // Without a status window the only "Pendra CVS SCC" window is the provider's message box.
    SetRegistryText("SETTINGS", "HIDESTATUSUI", "1");
    struct Case {
        const char* name;
        bool cancel;
        SCCRTN expected;
    };
    // Both cases type the same wrong password and differ in the button: OK lets the server refuse
    // it, Cancel ends the question. Each case has its own provider, module name and folder, so the
    // second inherits no state from the first.
    for (const Case& c : {Case{"refused", false, SCC_E_NONSPECIFICERROR},
                          Case{"cancelled", true, SCC_I_OPERATIONCANCELED}}) {
        SCOPED_TRACE(c.name);
        // A password kept by an earlier login would answer the server, and the dialog under test
        // would not appear.
        DeleteFileA((GetCvsHomeFolder() + "\\.cvspass").c_str());
        Provider provider;
        ASSERT_TRUE(provider.Load());
        const std::string module = std::string(c.name) + std::to_string(GetTickCount());
        const std::string folder = work.Path() + "\\" + module;
        DialogWatcher connect(kConnectCaption, [&](HWND dialog) {
            SetText(dialog, IDC_CONNECT_CVSROOT, root);
            SetText(dialog, IDC_CONNECT_MODULE, module);
            PressButton(dialog, IDOK);
        });
        DialogWatcher login(kLoginCaption, [&](HWND dialog) {
            SetText(dialog, IDC_PASSWORD_PASSWORD, "not-alice-pw");
            PressButton(dialog, c.cancel ? IDCANCEL : IDOK);
        });
        std::string report;
        DialogWatcher box("Pendra CVS SCC", [&](HWND window) {
            for (const std::string& text : WindowTexts(window))
                report += text + "\n";
            PressButton(window, IDOK);
        });
        char user[SCC_USER_LEN] = "", project[SCC_PRJPATH_LEN] = "", aux[SCC_PRJPATH_LEN] = "", local[MAX_PATH];
        std::strcpy(local, folder.c_str());
        BOOL isNew = FALSE;
        // The two endings must stay distinct for the IDE: a refused login is an error, a cancelled
        // one is the user's choice.
        EXPECT_EQ(c.expected,
                  provider.getProjPath(provider.context, nullptr, user, project, local, aux, FALSE, &isNew));
        // One question only: the import that would follow a missing module never runs.
        EXPECT_EQ(1, login.Seen());
        EXPECT_NE(0, reference.Run(".", {"-Q", "-d", aliceRoot, "rls", module}).code) << "nothing imported";
        EXPECT_FALSE(PathExists(folder + "\\CVS"));
        if (c.cancel) {
            EXPECT_EQ(0, box.Seen()) << report;
        } else {
            // Before SccOpenProject the IDE shows no output: the reason comes in a message box.
            EXPECT_EQ(1, box.Seen());
            // The message must name the module and the server's reason, yet not repeat the
            // password that was typed.
            EXPECT_NE(std::string::npos, report.find("could not be bound to the module " + module)) << report;
            EXPECT_NE(std::string::npos, report.find("rejected access")) << report;
            EXPECT_EQ(std::string::npos, report.find("not-alice-pw")) << report;
        }
    }
}

TEST_F(BindingHostTest, OpeningANewFolderWithCreateIfNewConnectsAndImportsIt) {
    Provider provider;
    ASSERT_TRUE(provider.Load());
    auto logins = AnswerLogins();
    const std::string module = "opened" + std::to_string(GetTickCount());
    const std::string folder = work.Path() + "\\" + module;
    CreateDirectoryA(folder.c_str(), nullptr);
    std::string offeredModule;
    DialogWatcher connect(kConnectCaption, [&](HWND dialog) {
        // Read before anything is typed. The handler sets just the root, so the module that gets
        // imported is the one the dialog offered from the project name handed in.
        offeredModule = TextOfWindow(GetDlgItem(dialog, IDC_CONNECT_MODULE));
        SetText(dialog, IDC_CONNECT_CVSROOT, root);
        PressButton(dialog, IDOK);
    });
    char user[SCC_USER_LEN] = "", project[SCC_PRJPATH_LEN] = "", aux[SCC_PRJPATH_LEN] = "";
    std::strcpy(project, module.c_str());
    // SCC_OP_CREATEIFNEW makes the difference: without the flag, a folder with no CVS data is
    // answered with SCC_E_UNKNOWNPROJECT and no dialog.
    EXPECT_EQ(SCC_OK, provider.openProject(provider.context, nullptr, user, project, folder.c_str(), aux, "",
                                           &CollectOutput, SCC_OP_CREATEIFNEW));
    EXPECT_EQ(1, connect.Seen());
    EXPECT_EQ(module, offeredModule);
    EXPECT_TRUE(PathExists(folder + "\\CVS\\Entries"));
    EXPECT_EQ(0, reference.Run(".", {"-Q", "-d", aliceRoot, "rls", module}).code);
    // These searches compare whole lines, so a root followed by anything else, or one with a
    // password in it, would not be found.
    EXPECT_NE(Output().end(), std::find(Output().begin(), Output().end(), "CVSROOT...: " + root));
    EXPECT_NE(Output().end(), std::find(Output().begin(), Output().end(), "CVS PATH..: " + module));
}

TEST_F(BindingHostTest, TheConnectDialogFollowsItsFlagsAndVerifiesConnections) {
    auto context = std::make_unique<CCVSContext>(nullptr);
    context->SetTextOutProc(&CollectOutput);
    // Both flags off: only the module box, its browse button and the buttons are usable.
    {
        // DoModal blocks this thread, so inputs are set on the object beforehand and the watcher
        // collects the window's state into locals that are compared after the dialog has closed.
        CDlgConnect dialog(nullptr);
        dialog.m_context = context.get();
        dialog.m_mayChangeRepository = false;
        dialog.m_workingDirectory = "C:\\work\\project";
        dialog.m_cvsRoot = root;
        dialog.m_suggestedModule = "suggested";
        HWND focus = nullptr;
        std::string moduleShown;
        std::vector<bool> enabled;
        DialogWatcher watcher(kConnectCaption, [&](HWND window) {
            // GetFocus would answer for the calling thread only; the dialog belongs to another
            // one, so its thread has to be asked about explicitly.
            GUITHREADINFO info{};
            info.cbSize = sizeof(info);
            GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
            focus = info.hwndFocus;
            // The order here is the order of the expected list: the first four controls, for
            // folder and repository, are disabled and the other five enabled.
            for (int id : {IDC_CONNECT_WORKDIR, IDC_CONNECT_BROWSE_FOLDER, IDC_CONNECT_CVSROOT, IDC_CONNECT_VERIFY,
                           IDC_CONNECT_MODULE, IDC_CONNECT_BROWSE_MODULES, IDOK, IDCANCEL, IDHELP})
                enabled.push_back(IsWindowEnabled(GetDlgItem(window, id)) != FALSE);
            moduleShown = TextOfWindow(GetDlgItem(window, IDC_CONNECT_MODULE));
            // Repaints the window and its children before returning, so the picture shows finished
            // controls.
            RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            Sleep(300);
            SaveWindowPng(window, "binding-connect-dialog");
            // No help file beside this program: Help does nothing, the dialog stays usable.
            PressButton(window, IDHELP);
            Sleep(300);
            PressButton(window, IDCANCEL);
        });
        EXPECT_EQ(IDCANCEL, dialog.DoModal());
        EXPECT_EQ((std::vector<bool>{false, false, false, false, true, true, true, true, true}), enabled);
        EXPECT_EQ("suggested", moduleShown); // no module given: the suggested one is shown
        ASSERT_NE(nullptr, focus);
        EXPECT_TRUE(focus == GetDlgItem(GetParent(focus), IDC_CONNECT_MODULE) ||
                    GetParent(focus) == GetDlgItem(GetParent(GetParent(focus)), IDC_CONNECT_MODULE))
            << "the module box (or its edit) has the focus";
    }
    // Verify Connection, right and then wrong.
    const std::string wrongRoot = server["CVSROOT_BOB"];
    std::vector<std::string> reports;
    DialogWatcher tests(kTestCaption, [&](HWND box) {
        for (const std::string& text : WindowTexts(box))
            if (text.find("connect") != std::string::npos)
                reports.push_back(text);
        PressButton(box, IDOK);
    });
    auto logins = AnswerLogins("alice-pw"); // bob's root with alice's password fails
    // Both roots are in the list from the start. The counts at the end then show two things: a
    // successful test does not add alice's root twice, and a failed one takes bob's out.
    GetSettings().UpdateRootList(wrongRoot, true);
    GetSettings().UpdateRootList(root, true);
    std::vector<std::string> boxEntries;
    {
        CDlgConnect dialog(nullptr);
        dialog.m_context = context.get();
        dialog.m_mayChangeWorkingDirectory = true;
        dialog.m_workingDirectory = "C:\\work\\project";
        dialog.m_module = "smallmod";
        DialogWatcher watcher(kConnectCaption, [&](HWND window) {
            SetText(window, IDC_CONNECT_CVSROOT, root);
            PressButton(window, IDC_CONNECT_VERIFY);
            // The report count serves as the signal that a test is over. The second root may be
            // typed only after the first report, or the two results could mix.
            WaitFor([&] { return tests.Seen() == 1; });
            SetText(window, IDC_CONNECT_CVSROOT, wrongRoot);
            PressButton(window, IDC_CONNECT_VERIFY);
            WaitFor([&] { return tests.Seen() == 2; });
            HWND box = GetDlgItem(window, IDC_CONNECT_CVSROOT);
            int count = static_cast<int>(SendMessageA(box, CB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) {
                char text[512] = {0};
                SendMessageA(box, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
                boxEntries.push_back(text);
            }
            PressButton(window, IDCANCEL);
        });
        EXPECT_EQ(IDCANCEL, dialog.DoModal());
    }
    ASSERT_EQ(2u, reports.size());
    EXPECT_EQ("Successfully connected to " + root + ".", reports[0]);
    // Position 0 means that the report begins with this text; the blank line separates it from the
    // reason, which is left open here.
    EXPECT_EQ(0u, reports[1].find("Unable to connect to " + wrongRoot + "\n\n")) << reports[1];
    EXPECT_EQ(1, static_cast<int>(std::count(boxEntries.begin(), boxEntries.end(), root)));
    EXPECT_EQ(0, static_cast<int>(std::count(boxEntries.begin(), boxEntries.end(), wrongRoot)));
    // Saved at once, although the dialog was cancelled.
    EXPECT_EQ(root, GetSettings().GetRoot(0));
    EXPECT_EQ(root, RegistryText("CVSROOTS", "Root_0"));
}

TEST_F(BindingHostTest, TheModuleBrowserListsTheRepositoryOneLevelAtATime) {
    auto context = std::make_unique<CCVSContext>(nullptr);
    context->SetTextOutProc(&CollectOutput);
    // The password is set on the context because nothing in this test would answer a login dialog.
    context->SetPassword("alice-pw");
    std::vector<std::string> topLevel, bigmodChildren;
    // -1 stands for "not looked at". If smallmod is missing from the tree, the later comparisons
    // with 0 fail instead of passing by accident.
    int smallmodChildrenFlag = -1, smallmodExpandedAgain = -1;
    DialogWatcher modules(kModulesCaption, [&](HWND window) {
        HWND tree = GetDlgItem(window, IDC_MODULES_TREE);
        // Returns an item's label together with its child flag, which decides whether the tree
        // shows an expand button.
        auto text = [&](HTREEITEM item) {
            char buffer[512] = {0};
            TVITEMA query = {};
            query.mask = TVIF_TEXT | TVIF_CHILDREN;
            query.hItem = item;
            query.pszText = buffer;
            query.cchTextMax = sizeof(buffer);
            SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&query));
            return std::make_pair(std::string(buffer), query.cChildren);
        };
        auto next = [&](HTREEITEM item, UINT code) {
            return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
        };
        HTREEITEM top = next(nullptr, TVGN_ROOT);
        HTREEITEM bigmod = nullptr, smallmod = nullptr;
        // The root node is the repository, so its direct children are the top-level modules.
        for (HTREEITEM child = next(top, TVGN_CHILD); child; child = next(child, TVGN_NEXT)) {
            std::string name = text(child).first;
            topLevel.push_back(name);
            if (name == "bigmod")
                bigmod = child;
            if (name == "smallmod")
                smallmod = child;
        }
        if (bigmod) {
            // The children are read straight after this call, so the browser has to fill the
            // folder while it handles the expansion, not later.
            SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(bigmod));
            for (HTREEITEM child = next(bigmod, TVGN_CHILD); child; child = next(child, TVGN_NEXT))
                bigmodChildren.push_back(text(child).first);
            // Selects "d01", the first folder below bigmod; accepting the browser then has to hand
            // "bigmod/d01" to the connect dialog.
            if (HTREEITEM first = next(bigmod, TVGN_CHILD))
                SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(first));
        }
        if (smallmod) {
            // Expanding is how the browser learns that smallmod has no sub-folders. The flag must
            // drop to 0, and a second expansion must still find no child.
            SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(smallmod));
            smallmodChildrenFlag = text(smallmod).second;
            SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(smallmod));
            smallmodExpandedAgain = next(smallmod, TVGN_CHILD) ? 1 : 0;
        }
        SendMessageA(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(top));
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        Sleep(300);
        SaveWindowPng(window, "binding-module-browser");
        // OK and not Cancel, because the selected path has to reach the module box.
        PressButton(window, IDOK);
    });
    std::string moduleText;
    {
        CDlgConnect dialog(nullptr);
        dialog.m_context = context.get();
        dialog.m_workingDirectory = "C:\\work\\project";
        DialogWatcher watcher(kConnectCaption, [&](HWND window) {
            SetText(window, IDC_CONNECT_CVSROOT, root);
            PressButton(window, IDC_CONNECT_BROWSE_MODULES);
            // The connect dialog can take over the choice only once the browser has closed, so the
            // module box is read after that and a short pause.
            WaitFor([&] { return modules.Seen() == 1 && FindOwnWindows(kModulesCaption).empty(); });
            Sleep(100);
            moduleText = TextOfWindow(GetDlgItem(window, IDC_CONNECT_MODULE));
            PressButton(window, IDCANCEL);
        });
        EXPECT_EQ(IDCANCEL, dialog.DoModal());
    }
    // A count of exactly 1 catches a missing module as well as a doubled one. Further modules are
    // allowed, since other tests import some into the same repository.
    for (const char* expected : {"CVSROOT", "bigmod", "smallmod"})
        EXPECT_EQ(1, static_cast<int>(std::count(topLevel.begin(), topLevel.end(), expected))) << expected;
    // Fatal, because the next line reads the first element.
    ASSERT_EQ(40u, bigmodChildren.size());
    EXPECT_EQ("d01", bigmodChildren[0]);
    EXPECT_EQ(0, smallmodChildrenFlag); // a folder without folders loses its expand button
    EXPECT_EQ(0, smallmodExpandedAgain);
    EXPECT_EQ("bigmod/d01", moduleText);
}

} // namespace
