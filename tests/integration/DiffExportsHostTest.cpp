// The difference, history, properties and option exports of the real orvik.dll, called as an
// IDE calls them, on a working copy of the loopback server's smallmod. The windows they open
// are answered from a second thread; the difference tool is a recorder that writes down the
// command line it was started with.
#include "DialogWatcher.h"
#include "RefClient.h"
#include "ScratchFolder.h"
#include "UiTestUtil.h"
#include "WinTestUtil.h"

#include "api/SccApi.h"
#include "engine/CVSStringMap.h"
#include "resources/resource.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The key sits under HKEY_CURRENT_USER, where GetSetting, SetSetting and TearDown reach it with
// the same constant.
const char kRegistryKey[] = "Software\\Pendra\\ORVIK\\SETTINGS";
const char kLoginCaption[] = "CVS Repository Login ...";
const char kSettingsCaption[] = "Pendra CVS SCC :> Settings";

// The callback gets no pointer of the test's own, so the lines are kept in one static list shared
// by the whole program. It grows until somebody clears it; a test that looks for a certain line
// clears it just before the call it checks.
std::vector<std::string>& IdeOutput() {
    static std::vector<std::string> lines;
    return lines;
}
// Handed to SccOpenProject in Provider::Load. The text is copied into a string at once, so nothing
// here depends on how long the caller's buffer lives; the kind of message in the second argument
// is not kept.
LONG __cdecl CollectIdeOutput(LPCSTR text, DWORD) {
    IdeOutput().push_back(text);
    return 0;
}
// The output window's lines as one text, for the message of a failed call.
std::string IdeText() {
    std::string text;
    for (const std::string& line : IdeOutput())
        text += line + "\n";
    return text;
}

// The values these tests change, so the other tests of this program find them as they were.
const char* const kTouchedSettings[] = {"USERINIT",       "CVSEXEPATH",      "HIDESTATUSUI",
                                        "USECOMPRESSION", "INDEPENDENTMODE", "USEQUICKCOMPARE",
                                        "DIFFEXE",        "NOCHECKOUTUPDATES"};

// Returns false when the value is absent, is not a REG_SZ or does not fit the buffer, and then
// leaves `value` as it was. SetUp takes false to mean that there is nothing to put back.
bool GetSetting(const char* name, std::string& value) {
    char text[2048] = {0};
    DWORD size = sizeof(text);
    if (RegGetValueA(HKEY_CURRENT_USER, kRegistryKey, name, RRF_RT_REG_SZ, nullptr, text, &size) !=
        ERROR_SUCCESS)
        return false;
    value = text;
    return true;
}

// The size passed for a REG_SZ counts the terminating null, hence the one added to the length.
void SetSetting(const char* name, const std::string& value) {
    RegSetKeyValueA(HKEY_CURRENT_USER, kRegistryKey, name, REG_SZ, value.c_str(),
                    static_cast<DWORD>(value.size() + 1));
}

// Polls every 50 ms and counts only the sleeps, so the default allows 600 checks plus a last one
// after the final sleep. Needed because a started tool writes its log line in its own time.
template <typename Condition> bool WaitUntil(Condition done, int ms = 30000) {
    for (int waited = 0; waited < ms; waited += 50) {
        if (done())
            return true;
        Sleep(50);
    }
    return done();
}

// The arguments a recorded start was given: the recorder writes its argv joined by "|".
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    size_t start = 0;
    // Each bar ends one word and the rest of the line is the last, so n bars give n + 1 words:
    // "t|-a|" becomes "t", "-a" and an empty word. Empty arguments therefore keep their place and
    // the indexes stay in step with argv.
    for (size_t bar = line.find('|'); bar != std::string::npos; bar = line.find('|', start)) {
        words.push_back(line.substr(start, bar - start));
        start = bar + 1;
    }
    words.push_back(line.substr(start));
    return words;
}

// Drops every carriage return, so that text written with CRLF line ends compares equal to literals
// such as "alpha\n".
std::string Normalised(std::string text) {
    std::string out;
    for (char c : text)
        if (c != '\r')
            out += c;
    return out;
}

// orvik.dll with the exports these tests call; its settings are read from the registry when
// it loads, so a change of settings means loading it again.
struct Provider {
    HMODULE module = nullptr;
    // The pointer types come from the declarations in SccApi.h, so a changed signature there shows
    // up when the calls below are compiled. The addresses hold only while the module is loaded;
    // each Load looks them up again.
    decltype(&SccInitialize) initialize = nullptr;
    decltype(&SccUninitialize) uninitialize = nullptr;
    decltype(&SccOpenProject) openProject = nullptr;
    decltype(&SccDiff) diff = nullptr;
    decltype(&SccHistory) history = nullptr;
    decltype(&SccProperties) properties = nullptr;
    decltype(&SccRunScc) runScc = nullptr;
    decltype(&SccGetCommandOptions) getCommandOptions = nullptr;
    decltype(&SccCheckout) checkout = nullptr;
    // Filled by SccInitialize and passed to every later call. Being non-null is also what tells
    // Unload that there is something to uninitialize.
    void* context = nullptr;

    // A missing export leaves a null pointer here and is not reported; Load tests them all
    // together once the lookups are done.
    template <typename F> void Find(F& f, const char* name) {
        f = reinterpret_cast<F>(GetProcAddress(module, name));
    }
    // Expects nothing to be loaded, since it overwrites `module` and `context`. On failure it
    // returns at once and leaves what it has already obtained to Unload, which copes with a
    // half-finished load.
    bool Load(const std::string& workingCopy) {
        module = LoadLibraryA(WinPath(ORVIK_DLL).c_str());
        if (!module)
            return false;
        Find(initialize, "SccInitialize");
        Find(uninitialize, "SccUninitialize");
        Find(openProject, "SccOpenProject");
        Find(diff, "SccDiff");
        Find(history, "SccHistory");
        Find(properties, "SccProperties");
        Find(runScc, "SccRunScc");
        Find(getCommandOptions, "SccGetCommandOptions");
        Find(checkout, "SccCheckout");
        if (!checkout ||!initialize || !uninitialize || !openProject || !diff || !history || !properties || !runScc ||
            !getCommandOptions)
            return false;
        char name[SCC_NAME_LEN + 1], label[SCC_AUXLABEL_LEN + 1];
        LONG caps = 0, a = 0, b = 0;
        if (initialize(&context, nullptr, "DiffExportsHostTest", name, &caps, label, &a, &b) != SCC_OK)
            return false;
        // The user, project and auxiliary path are writable arrays because the SCC interface lets
        // the provider change them during the call; string literals would not do.
        char user[SCC_USER_LEN] = "", project[SCC_PRJPATH_LEN] = "smallmod", aux[SCC_PRJPATH_LEN] = "";
        return openProject(context, nullptr, user, project, workingCopy.c_str(), aux, "", &CollectIdeOutput,
                           0) == SCC_OK;
    }
    // The order matters: SccUninitialize is code inside the DLL and has to run before FreeLibrary.
    // Both handles are set to null afterwards, so a second call, such as the destructor's after
    // TearDown, does nothing.
    void Unload() {
        if (context)
            uninitialize(context);
        context = nullptr;
        if (module)
            FreeLibrary(module);
        module = nullptr;
    }
    ~Provider() { Unload(); }
};

class DiffExportsHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before the first SetSetting, or the test's own values would be saved as the
        // user's. A value that did not exist gets no entry in the map, which TearDown reads as
        // "delete it".
        for (const char* name : kTouchedSettings) {
            std::string value;
            if (GetSetting(name, value))
                savedSettings[name] = value;
        }
        server = FixtureValues(std::string(SERVER_DIR) + "/fixture.env");
        ASSERT_TRUE(reference.Ready()) << "refclient.py is not running for " << SERVER_DIR;
        root = server["CVSROOT_ALICE"];
        IdeOutput().clear();
        char program[MAX_PATH] = {0};
        GetModuleFileNameA(nullptr, program, MAX_PATH);
        // These are the starting values for every test. They only take effect at the next load, so
        // a test calls LoadWith before it uses the provider, with or without changes of its own.
        SetSetting("USERINIT", "1");
        SetSetting("CVSEXEPATH", program);
        SetSetting("HIDESTATUSUI", "1");
        SetSetting("USECOMPRESSION", "0");
        SetSetting("INDEPENDENTMODE", "0");
        SetSetting("USEQUICKCOMPARE", "1");
        toolLog = work.Path() + "\\tool.log";
        // The DLL runs inside this process, so a tool it starts inherits the variable and with it
        // the path of the log that ToolLines reads.
        SetEnvironmentVariableA("REPOQ_TOOL_LOG", toolLog.c_str());

        // Wine reuses process ids, and the helper's folders outlive one run: the clock tells runs apart.
        folder = "diffwc-" + std::to_string(GetTickCount64()) + "-" + std::to_string(++s_round);
        ReferenceResult checkout = reference.Run(
            ".", {"-Q", "-d", RootWithPassword(root, "alice-pw"), "checkout", "-d", folder, "smallmod"});
        ASSERT_EQ(0, checkout.code) << checkout.out << checkout.err;
        wc = reference.Path(folder);
        // The checkout ran with a root that carries the password. Writing the plain root over it
        // leaves the working copy without one, and a login dialog that comes up is then answered
        // by `logins`.
        std::ofstream(wc + "\\CVS\\Root") << root << "\n";
        // Stays alive through the whole test, because a call that needs the server blocks the
        // test's thread while the dialog is open. The password has to be in the field before OK is
        // pressed.
        logins = std::make_unique<DialogWatcher>(kLoginCaption, [](HWND dialog) {
            SendMessageA(GetDlgItem(dialog, IDC_PASSWORD_PASSWORD), WM_SETTEXT, 0,
                         reinterpret_cast<LPARAM>("alice-pw"));
            PressButton(dialog, IDOK);
        });
    }
    void TearDown() override {
        // Unloading comes first because the DLL saves its settings on the way out; restoring
        // before that would let it overwrite the restored values. The login watcher goes after it,
        // so it still covers the unloading.
        provider.Unload();
        logins.reset();
        for (const char* name : kTouchedSettings) {
            auto saved = savedSettings.find(name);
            if (saved != savedSettings.end())
                SetSetting(name, saved->second);
            else
                RegDeleteKeyValueA(HKEY_CURRENT_USER, kRegistryKey, name);
        }
    }

    // Loads orvik.dll afresh with these settings (unloading first: it saves its own on the way out).
    void LoadWith(const std::map<std::string, std::string>& settings) {
        provider.Unload();
        // Written after the unload, which would otherwise save the old values over them. Settings
        // not named here keep what is in the registry by then, including what an earlier LoadWith
        // in the same test set.
        for (const auto& setting : settings)
            SetSetting(setting.first.c_str(), setting.second);
        ASSERT_TRUE(provider.Load(wc));
    }
    std::string File(const std::string& name) const { return wc + "\\" + name; }
    // Reads the whole log again on every call, since other processes add to it while the test
    // waits. Before the first start there is no file and the result is empty.
    std::vector<std::string> ToolLines() const {
        std::vector<std::string> lines;
        std::ifstream in(toolLog);
        std::string line;
        while (std::getline(in, line))
            lines.push_back(Normalised(line));
        return lines;
    }

    // Tells apart the folders of two tests set up within the same clock tick.
    static int s_round;
    std::map<std::string, std::string> savedSettings;
    std::map<std::string, std::string> server;
    ReferenceClient reference{SERVER_DIR};
    std::string root, folder, wc, toolLog;
    // Members are destroyed in reverse order, so `logins` and `provider` are gone before the
    // scratch folder with the tools and the log is.
    ScratchFolder work{"pendra-diffexports"};
    Provider provider;
    std::unique_ptr<DialogWatcher> logins;
};
int DiffExportsHostTest::s_round = 0;

TEST_F(DiffExportsHostTest, QuickComparisonsDecideByTimeOrByTheServer) {
    // a.txt untouched; b.txt changed; main.c rewritten with the same text (only its time differs).
    { std::ofstream(File("b.txt"), std::ios::app) << "more\n"; }
    std::string mainText;
    ASSERT_TRUE(ReadFileText(File("main.c"), mainText));
    // CVS/Entries records times in whole seconds. Waiting 1.1 s makes sure that the rewritten
    // main.c gets a different second from the one recorded at checkout.
    Sleep(1100);
    { std::ofstream(File("main.c"), std::ios::binary | std::ios::trunc) << mainText; }
    std::string uncontrolled = wc + "\\new.txt";
    // Exists on disk but is never added to CVS/Entries, which is what makes it an uncontrolled
    // file.
    std::ofstream(uncontrolled) << "new\n";

    struct Case {
        const char* independent;
        LONG options;
        SCCRTN untouched, changed, touched;
    };
    // Only main.c, in the last column, tells the two methods apart. SCC_DIFF_QD_CONTENTS reports
    // it as different with INDEPENDENTMODE 1 and as the same with 0; with the time flag also set,
    // time decides even when the mode is 0.
    const Case cases[] = {
        // By time: a touched file counts as changed and no cvs runs.
        {"0", SCC_DIFF_QUICK_DIFF, SCC_OK, SCC_I_FILEDIFFERS, SCC_I_FILEDIFFERS},
        {"0", SCC_DIFF_QD_TIME, SCC_OK, SCC_I_FILEDIFFERS, SCC_I_FILEDIFFERS},
        {"0", SCC_DIFF_QD_TIME | SCC_DIFF_QD_CONTENTS, SCC_OK, SCC_I_FILEDIFFERS, SCC_I_FILEDIFFERS},
        {"1", SCC_DIFF_QD_CONTENTS, SCC_OK, SCC_I_FILEDIFFERS, SCC_I_FILEDIFFERS},
        // By contents through the server: the touched file is the same as its revision.
        {"0", SCC_DIFF_QD_CONTENTS, SCC_OK, SCC_I_FILEDIFFERS, SCC_OK},
        {"0", SCC_DIFF_QD_CHECKSUM, SCC_OK, SCC_I_FILEDIFFERS, SCC_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("INDEPENDENTMODE ") + c.independent + " options " +
                     std::to_string(c.options));
        LoadWith({{"INDEPENDENTMODE", c.independent}});
        IdeOutput().clear();
        EXPECT_EQ(c.untouched,
                  provider.diff(provider.context, nullptr, File("a.txt").c_str(), c.options, nullptr));
        EXPECT_EQ(c.changed,
                  provider.diff(provider.context, nullptr, File("b.txt").c_str(), c.options, nullptr));
        EXPECT_EQ(c.touched,
                  provider.diff(provider.context, nullptr, File("main.c").c_str(), c.options, nullptr));
        // The answers for a missing and for an uncontrolled file are the same in every row, as
        // neither depends on the way of comparing.
        EXPECT_EQ(SCC_E_FILENOTEXIST,
                  provider.diff(provider.context, nullptr, File("gone.txt").c_str(), c.options, nullptr));
        EXPECT_EQ(SCC_E_FILENOTCONTROLLED,
                  provider.diff(provider.context, nullptr, uncontrolled.c_str(), c.options, nullptr));
    }
}

TEST_F(DiffExportsHostTest, VisualComparisonStartsTheToolWithTheRetrievedRevision) {
    const std::string tool = WinPath(RECORD_TOOL);
    std::ofstream(File("a.txt"), std::ios::trunc) << "alpha changed\n";
    const std::string working = File("a.txt");

    // Real tools live in folders with blanks, take options before, between and after the
    // files, and may be batch files.
    const std::string toolDir = work.Path() + "\\merge tools";
    CreateDirectoryA(toolDir.c_str(), nullptr);
    const std::string blankTool = toolDir + "\\merge tool.exe", batchTool = toolDir + "\\merge tool.bat";
    ASSERT_TRUE(CopyFileA(tool.c_str(), blankTool.c_str(), FALSE));
    // The batch file passes all its arguments on to the copied recorder, so the log shows the path
    // of merge tool.exe as argv[0] even when DIFFEXE names the .bat.
    std::ofstream(batchTool) << "@\"" << blankTool << "\" %*\r\n";

    struct Case {
        std::string diffExe;
        std::vector<std::string> expected; // after the program: W = working file, R = retrieved copy
        std::string program;               // argv[0] the tool sees; empty: `tool`
    };
    // %1 stands for the working file and %2 for the retrieved copy. A file without a placeholder
    // is appended at the end: "/x %1" gives /x W R, and "%2" alone gives R W. With no placeholder
    // at all both are appended, the retrieved copy first, as in "/readonly R W".
    const Case cases[] = {
        {tool, {"R", "W"}},
        {"  " + tool + " %1  ", {"W", "R"}},
        {tool + " %2", {"R", "W"}},
        {tool + " %1 %2", {"W", "R"}},
        {tool + " %2 -o %1", {"R", "-o", "W"}},
        {tool + " /x %1", {"/x", "W", "R"}},
        {blankTool + " -a %1 -b %2 --wait", {"-a", "W", "-b", "R", "--wait"}, blankTool},
        {"\"" + blankTool + "\" /x %1 /y %2", {"/x", "W", "/y", "R"}, blankTool},
        {"\"" + blankTool + "\" --left=\"%1\" %2", {"--left=W", "R"}, blankTool},
        {blankTool + " /readonly", {"/readonly", "R", "W"}, blankTool},
        {"\"" + batchTool + "\" -o %2 %1", {"-o", "R", "W"}, blankTool},
        {batchTool + " %1 %2 /end", {"W", "R", "/end"}, blankTool},
    };
    // The log is never emptied during the test, so this running total is the number of lines it
    // should hold.
    int starts = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("DIFFEXE " + c.diffExe);
        LoadWith({{"USEQUICKCOMPARE", "1"}, {"DIFFEXE", c.diffExe}});
        // Quick compare should open no dialog. If one does appear, this cancels it, so the test
        // fails on the count below instead of hanging in SccDiff.
        DialogWatcher noDialog("Pendra :> File Difference",
                               [](HWND dialog) { PressButton(dialog, IDCANCEL); });
        ASSERT_EQ(SCC_OK, provider.diff(provider.context, nullptr, working.c_str(), 0, nullptr));
        ++starts;
        // The line comes from another process and may arrive after SccDiff has returned.
        ASSERT_TRUE(WaitUntil([&] { return ToolLines().size() == static_cast<size_t>(starts); }));
        EXPECT_EQ(0, noDialog.Seen());
        std::vector<std::string> words = Words(ToolLines().back());
        // One word more than expected, because the recorder writes its own argv[0] in front.
        ASSERT_EQ(c.expected.size() + 1, words.size()) << ToolLines().back();
        EXPECT_EQ(c.program.empty() ? tool : c.program, words[0]);
        // The name of the retrieved copy is not known beforehand, so it is taken from the command
        // line and judged by its contents. The file must still exist after the tool has logged its
        // start.
        std::string retrieved;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            if (c.expected[i] == "W")
                EXPECT_EQ(working, words[i + 1]);
            else if (c.expected[i] == "R")
                retrieved = words[i + 1];
            else if (c.expected[i] == "--left=W")
                EXPECT_EQ("--left=" + working, words[i + 1]);
            else
                EXPECT_EQ(c.expected[i], words[i + 1]);
        }
        // The copy holds the revision the working file came from, not the working file.
        std::string text;
        ASSERT_TRUE(ReadFileText(retrieved, text)) << retrieved;
        EXPECT_EQ("alpha\n", Normalised(text));
    }

    // Without quick compare the user picks the revision in the difference dialog; Cancel starts nothing.
    LoadWith({{"USEQUICKCOMPARE", "0"}, {"DIFFEXE", tool + " %1 %2"}});
    {
        DialogWatcher cancel("Pendra :> File Difference", [](HWND dialog) { PressButton(dialog, IDCANCEL); });
        EXPECT_EQ(SCC_OK, provider.diff(provider.context, nullptr, working.c_str(), 0, nullptr));
        EXPECT_EQ(1, cancel.Seen());
    }
    // That nothing starts cannot be waited for, so a tool started by mistake gets 300 ms to show
    // up in the log before the count is compared.
    Sleep(300);
    EXPECT_EQ(static_cast<size_t>(starts), ToolLines().size());
    {
        // OK is pressed without touching the selection, so this checks the revision the dialog
        // offers when it opens. Its text is again the unchanged "alpha\n".
        DialogWatcher accept("Pendra :> File Difference", [](HWND dialog) { PressButton(dialog, IDOK); });
        EXPECT_EQ(SCC_OK, provider.diff(provider.context, nullptr, working.c_str(), 0, nullptr));
        EXPECT_EQ(1, accept.Seen());
    }
    ++starts;
    ASSERT_TRUE(WaitUntil([&] { return ToolLines().size() == static_cast<size_t>(starts); }));
    std::vector<std::string> words = Words(ToolLines().back());
    ASSERT_EQ(3u, words.size());
    EXPECT_EQ(working, words[1]);
    std::string text;
    ASSERT_TRUE(ReadFileText(words[2], text));
    EXPECT_EQ("alpha\n", Normalised(text));

    // A tool that cannot start: the system's reason in the output and in a message box.
    LoadWith({{"USEQUICKCOMPARE", "1"}, {"DIFFEXE", work.Path() + "\\no such tool.exe"}});
    IdeOutput().clear();
    {
        // Declared before the watcher whose callback fills it, so it outlives the watcher.
        std::vector<std::string> boxTexts;
        DialogWatcher box("Pendra CVS SCC", [&](HWND window) {
            boxTexts = WindowTexts(window);
            PostMessageA(window, WM_COMMAND, IDOK, 0);
        });
        EXPECT_EQ(SCC_E_NONSPECIFICERROR,
                  provider.diff(provider.context, nullptr, working.c_str(), 0, nullptr));
        EXPECT_EQ(1, box.Seen());
        ASSERT_FALSE(IdeOutput().empty());
        const std::string reason = IdeOutput().back();
        EXPECT_FALSE(reason.empty());
        bool shown = false;
        // Only the first ten characters of each text are looked for in the last output line, so
        // the box may wrap or continue the reason differently. Shorter texts are compared whole.
        for (const std::string& text : boxTexts)
            shown = shown || (!text.empty() && reason.find(text.substr(0, 10)) != std::string::npos);
        EXPECT_TRUE(shown);
    }
    EXPECT_EQ(static_cast<size_t>(starts), ToolLines().size());

    // A file the server does not have: the retrieval fails and says so.
    std::ofstream(File("c.txt")) << "local\n";
    // This entry makes c.txt look like a controlled file at revision 1.1, so the call gets past
    // the uncontrolled check and fails only at the retrieval.
    std::ofstream(wc + "\\CVS\\Entries", std::ios::app) << "/c.txt/1.1/Thu Jan  1 00:00:00 2026//\n";
    IdeOutput().clear();
    EXPECT_EQ(SCC_E_NONSPECIFICERROR,
              provider.diff(provider.context, nullptr, File("c.txt").c_str(), 0, nullptr));
    bool said = false;
    for (const std::string& line : IdeOutput())
        said = said || line == "Error while retrieving revision";
    EXPECT_TRUE(said);
}

TEST_F(DiffExportsHostTest, CommandOptionsAreOfferedShownAndHandedBack) {
    // Changes no setting, but is still needed: SetUp does not load the DLL.
    LoadWith({});
    // The IDE only asks which commands have advanced options.
    const struct {
        LONG command;
        SCCRTN answer;
    } questions[] = {
        {SCC_COMMAND_GET, SCC_I_ADV_SUPPORT},       {SCC_COMMAND_CHECKOUT, SCC_I_ADV_SUPPORT},
        {SCC_COMMAND_CHECKIN, SCC_I_ADV_SUPPORT},   {SCC_COMMAND_UNCHECKOUT, SCC_E_OPNOTSUPPORTED},
        {SCC_COMMAND_ADD, SCC_I_ADV_SUPPORT},       {SCC_COMMAND_REMOVE, SCC_E_OPNOTSUPPORTED},
        {SCC_COMMAND_DIFF, SCC_E_OPNOTSUPPORTED},   {SCC_COMMAND_HISTORY, SCC_E_OPNOTSUPPORTED},
        {SCC_COMMAND_RENAME, SCC_E_OPNOTSUPPORTED}, {SCC_COMMAND_PROPERTIES, SCC_E_OPNOTSUPPORTED},
        {SCC_COMMAND_OPTIONS, SCC_I_ADV_SUPPORT},
    };
    // A null last argument makes the call a question, answered by the return code alone; the
    // sheets further down are opened by passing an address instead.
    for (const auto& q : questions)
        EXPECT_EQ(q.answer, provider.getCommandOptions(provider.context, nullptr, q.command, nullptr))
            << "command " << q.command;

    // The sheets: OK hands out the context's table, the same one every time; Cancel hands out nothing.
    struct Sheet {
        LONG command;
        const char* caption;
    };
    const Sheet sheets[] = {{SCC_COMMAND_GET, "Get/Check-out Advanced Options..."},
                            {SCC_COMMAND_CHECKOUT, "Get/Check-out Advanced Options..."},
                            {SCC_COMMAND_CHECKIN, "Check-in Advanced Options..."},
                            {SCC_COMMAND_ADD, "Check-in Advanced Options..."}};
    void* table = nullptr;
    for (const Sheet& s : sheets) {
        SCOPED_TRACE(s.caption);
        for (bool ok : {true, false}) {
            // The box is clicked in one round only, the check-in sheet closed with OK. BM_CLICK
            // toggles a check box, so a second click could clear it again before the final lookup.
            const bool force = ok && s.command == SCC_COMMAND_CHECKIN;
            DialogWatcher answer(s.caption, [ok, force](HWND sheet) {
                if (force) { // a choice on the page, to be found in the table handed out
                    // The controls belong to the page, which is a dialog of its own inside the
                    // sheet; GetDlgItem on the sheet would not find them.
                    HWND page = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
                    SendMessageA(GetDlgItem(page, IDC_CI_FORCE), BM_CLICK, 0, 0);
                }
                PostMessageA(sheet, PSM_PRESSBUTTON, ok ? PSBTN_OK : PSBTN_CANCEL, 0);
            });
            // Starts as a non-null dummy, so the null expected after Cancel proves that the call
            // wrote it and did not just leave the variable alone.
            void* options = reinterpret_cast<void*>(1);
            EXPECT_EQ(SCC_OK, provider.getCommandOptions(provider.context, nullptr, s.command, &options));
            EXPECT_EQ(1, answer.Seen());
            if (!ok) {
                EXPECT_EQ(nullptr, options);
                continue;
            }
            ASSERT_NE(nullptr, options);
            // The first OK sets the reference pointer and every later one, from any of the four
            // sheets, has to match it.
            if (!table)
                table = options;
            EXPECT_EQ(table, options);
        }
    }
    ASSERT_NE(nullptr, table);
    // The choice was made in the check-in sheet, two further rounds of the add sheet and a Cancel
    // ago, and must still be in the shared table.
    EXPECT_STREQ("1", static_cast<CCVSStringMap*>(table)->Lookup("COMMIT_FORCED"));

    // The settings dialog hands out nothing; other commands show nothing and hand out nothing.
    {
        DialogWatcher settings(kSettingsCaption, [](HWND dialog) { PressButton(dialog, IDCANCEL); });
        void* options = reinterpret_cast<void*>(1);
        EXPECT_EQ(SCC_OK,
                  provider.getCommandOptions(provider.context, nullptr, SCC_COMMAND_OPTIONS, &options));
        EXPECT_EQ(nullptr, options);
        EXPECT_EQ(1, settings.Seen());
        options = reinterpret_cast<void*>(1);
        EXPECT_EQ(SCC_OK,
                  provider.getCommandOptions(provider.context, nullptr, SCC_COMMAND_HISTORY, &options));
        EXPECT_EQ(nullptr, options);
        // The count is a running one: still 1 means that the history command opened no second
        // settings dialog.
        EXPECT_EQ(1, settings.Seen());
    }
}

TEST_F(DiffExportsHostTest, ACheckOutWithoutAnOptionBlockUsesTheSheetsOptions) {
    LoadWith({{"INDEPENDENTMODE", "1"}, {"NOCHECKOUTUPDATES", "0"}});
    const std::string file = File("a.txt");
    LPCSTR names[] = {file.c_str()};
    // Returns the first output line that begins with the 11 characters "cvs update ", or an empty
    // string if there is none.
    auto updateLine = [] {
        for (const std::string& line : IdeOutput())
            if (line.compare(0, 11, "cvs update ") == 0)
                return line;
        return std::string();
    };
    // Before the sheet: a plain update.
    ASSERT_EQ(SCC_OK, provider.checkout(provider.context, nullptr, 1, names, "", 0, nullptr)) << IdeText();
    EXPECT_EQ(std::string::npos, updateLine().find(" -A ")) << updateLine();

    // "Reset sticky" chosen in the sheet; the IDE then checks out with a null option block.
    DialogWatcher answer("Get/Check-out Advanced Options...", [](HWND sheet) {
        HWND page = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        SendMessageA(GetDlgItem(page, IDC_UPD_RESETSTICKY), BM_CLICK, 0, 0);
        PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    });
    void* options = nullptr;
    // The pointer is only checked, not passed on. The check-out below gets a null block, so the
    // option can reach it only through the table the context keeps.
    ASSERT_EQ(SCC_OK, provider.getCommandOptions(provider.context, nullptr, SCC_COMMAND_CHECKOUT, &options));
    ASSERT_NE(nullptr, options);
    // Without this, updateLine would find the line of the first check-out again.
    IdeOutput().clear();
    ASSERT_EQ(SCC_OK, provider.checkout(provider.context, nullptr, 1, names, "", 0, nullptr)) << IdeText();
    // The blanks on both sides make sure that -A is matched as an argument of its own.
    EXPECT_NE(std::string::npos, updateLine().find(" -A ")) << updateLine();
}

TEST_F(DiffExportsHostTest, HistoryAndPropertiesOpenTheirSheets) {
    std::ofstream(File("a.cpp")) << "int a;\n";
    LoadWith({});
    {
        // No combo box can hold -1 entries, so a callback that never ran cannot pass for a valid
        // count.
        LRESULT fileCount = -1;
        DialogWatcher history("History", [&](HWND sheet) {
            HWND page = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
            fileCount = SendMessageA(GetDlgItem(page, IDC_HIST_FILES), CB_GETCOUNT, 0, 0);
            PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        });
        LPCSTR names[] = {nullptr, nullptr};
        // Named strings keep the character pointers in `names` valid until SccHistory has
        // returned; temporaries would be gone by then.
        std::string a = File("a.txt"), b = File("b.txt");
        names[0] = a.c_str();
        names[1] = b.c_str();
        EXPECT_EQ(SCC_OK, provider.history(provider.context, nullptr, 2, names, 0, nullptr));
        EXPECT_EQ(1, history.Seen());
        EXPECT_EQ(2, fileCount); // the host's files, one entry each
    }
    {
        // The caption begins with the file's name, so finding the sheet also shows that it was
        // opened for the file passed in. That file was only created locally and is in no Entries
        // line.
        DialogWatcher properties("a.cpp Properties",
                                 [](HWND sheet) { PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0); });
        EXPECT_EQ(SCC_OK, provider.properties(provider.context, nullptr, File("a.cpp").c_str()));
        EXPECT_EQ(1, properties.Seen());
    }
    {
        std::vector<std::string> texts;
        DialogWatcher settings(kSettingsCaption, [&](HWND dialog) {
            // The texts have to be read before Cancel is pressed, while the dialog's controls
            // still exist.
            texts = WindowTexts(dialog);
            PressButton(dialog, IDCANCEL);
        });
        EXPECT_EQ(SCC_OK, provider.runScc(provider.context, nullptr, 0, nullptr));
        EXPECT_EQ(1, settings.Seen());
        EXPECT_NE(texts.end(),
                  std::find(texts.begin(), texts.end(), "Perform logout when project is closed"));
    }
}

} // namespace
