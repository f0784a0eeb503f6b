// The provider library loaded the way a host loads it: LoadLibrary, then exports by name.
#include "api/SccApi.h"
#include "api/TraceLog.h"

#include "WinTestUtil.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace {
const char kSettingsKey[] = "software\\Pendra\\ORVIK\\SETTINGS";

// Creates the key when it is missing, which matters because SetUp deletes its parent. The stored
// size counts the terminating null, as REG_SZ data requires.
void SetSetting(const char* name, const char* value) {
    RegSetKeyValueA(HKEY_CURRENT_USER, kSettingsKey, name, REG_SZ, value,
                    static_cast<DWORD>(strlen(value) + 1));
}

std::string TraceFolder() {
    char folder[MAX_PATH] = {0};
    SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder);
    return std::string(folder) + "\\Pendra";
}

// Gives full paths. A missing folder and a folder without trace files both give an empty list,
// because FindFirstFileA fails in either case.
std::vector<std::string> TraceFiles() {
    std::vector<std::string> files;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((TraceFolder() + "\\Trace*.log").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return files;
    // FindFirstFileA has already delivered the first match, so it is stored before the next one is
    // asked for.
    do
        files.push_back(TraceFolder() + "\\" + found.cFileName);
    while (FindNextFileA(find, &found));
    FindClose(find);
    return files;
}

// The provider library, loaded for one test and unloaded at its end.
class Provider {
public:
    Provider() : m_module(LoadLibraryA(WinPath(ORVIK_DLL).c_str())) {}
    ~Provider() { Unload(); }
    bool Loaded() const { return m_module != nullptr; }
    // Clearing the handle lets a test unload early, to look at what detaching did, without the
    // destructor freeing the library a second time.
    void Unload() {
        if (m_module)
            FreeLibrary(m_module);
        m_module = nullptr;
    }
    // The cast is unchecked, so Fn must match the export's signature and calling convention. Where
    // the header declares the function, tests take the type from it with decltype.
    template <typename Fn> Fn Get(const char* name) {
        return reinterpret_cast<Fn>(GetProcAddress(m_module, name));
    }

private:
    HMODULE m_module;
};

class EntryLayerTest : public ::testing::Test {
protected:
    // Gives each test a user without settings or trace files. RemoveDirectoryA removes an empty
    // folder only, so the trace folder survives when something else is kept in it.
    void SetUp() override {
        DeleteRegTree(HKEY_CURRENT_USER, "software\\Pendra");
        for (const std::string& file : TraceFiles())
            DeleteFileA(file.c_str());
        RemoveDirectoryA(TraceFolder().c_str());
    }
    // Registry state of a user who has run the provider before, with tracing as given.
    void PrepareUser(bool traceLog) {
        // Must be written before a Provider is constructed, since the library reads its settings
        // while it loads.
        SetSetting("USERINIT", "1");
        SetSetting("TRACELOG", traceLog ? "1" : "0");
    }
};

TEST_F(EntryLayerTest, ConstantExportsAnswerWithoutTouchingArguments) {
    PrepareUser(false);
    Provider provider;
    ASSERT_TRUE(provider.Loaded());
    EXPECT_EQ(0x00010001, provider.Get<LONG(__cdecl*)()>("SccGetVersion")());
    EXPECT_EQ(0, provider.Get<LONG(__cdecl*)()>("SccTest")());
    EXPECT_EQ(SCC_OK, provider.Get<decltype(&SccSetOption)>("SccSetOption")(nullptr, SCC_OPT_USERDATA, 42));

    // The odd starting values here and below (77, 55, 3, 9, 8) are markers: finding them unchanged
    // after the call shows that the export did not write to its output arguments.
    BOOL supported = 77;
    EXPECT_EQ(SCC_OK, provider.Get<decltype(&SccGetExtendedCapabilities)>("SccGetExtendedCapabilities")(
                          nullptr, 1, &supported));
    EXPECT_EQ(77, supported);
    BOOL multi = 55;
    EXPECT_EQ(SCC_E_OPNOTSUPPORTED, provider.Get<decltype(&SccIsMultiCheckoutEnabled)>(
                                        "SccIsMultiCheckoutEnabled")(nullptr, &multi));
    EXPECT_EQ(55, multi);
    BOOL sccFiles[2] = {3, 4};
    LPCSTR names[2] = {"a.c", "b.c"};
    EXPECT_EQ(SCC_E_OPNOTSUPPORTED, provider.Get<decltype(&SccWillCreateSccFile)>("SccWillCreateSccFile")(
                                        nullptr, 2, names, sccFiles));
    EXPECT_EQ(3, sccFiles[0]);
    EXPECT_EQ(SCC_E_OPNOTSUPPORTED, provider.Get<decltype(&SccBeginBatch)>("SccBeginBatch")());
    EXPECT_EQ(SCC_E_OPNOTSUPPORTED, provider.Get<decltype(&SccEndBatch)>("SccEndBatch")());
    LONG status = 9, remaining = 8;
    char file[] = "x.c";
    EXPECT_EQ(SCC_E_OPNOTSUPPORTED,
              provider.Get<decltype(&SccGetEvents)>("SccGetEvents")(nullptr, file, &status, &remaining));
    EXPECT_EQ(9, status);
    EXPECT_EQ(8, remaining);
}

TEST_F(EntryLayerTest, TraceOffAtLoadStaysOff) {
    PrepareUser(false);
    const bool folderWasThere = PathExists(TraceFolder());
    Provider provider;
    ASSERT_TRUE(provider.Loaded());
    provider.Get<LONG(__cdecl*)()>("SccGetVersion")();
    SetSetting("TRACELOG", "1"); // read only at load: no effect now
    provider.Get<LONG(__cdecl*)()>("SccGetVersion")();
    provider.Get<decltype(&SccSetOption)>("SccSetOption")(nullptr, SCC_OPT_HASCANCELMODE, 1);
    // The folder also keeps cvs's password file: it may be there from an earlier login.
    if (!folderWasThere)
        EXPECT_FALSE(PathExists(TraceFolder()));
    EXPECT_TRUE(TraceFiles().empty());
}

// Makes a fixed series of calls with tracing on, then compares the whole trace file with one
// expected text. Adding, removing or reordering a call means changing that text in the same place.
TEST_F(EntryLayerTest, TraceTextsAndLifetime) {
    PrepareUser(true);
    Provider provider;
    ASSERT_TRUE(provider.Loaded());
    provider.Get<LONG(__cdecl*)()>("SccTest")(); // writes nothing
    EXPECT_TRUE(TraceFiles().empty());
    provider.Get<LONG(__cdecl*)()>("SccGetVersion")();
    // The first call that traces creates the file; the calls below append to it, so its path is
    // taken once and reused.
    ASSERT_EQ(1u, TraceFiles().size());
    const std::string traceFile = TraceFiles()[0];
    // "Trace" + yymmddTHHMMSS + ".log"
    const std::string name = traceFile.substr(traceFile.rfind('\\') + 1);
    // 5 characters of "Trace", 13 of time stamp and 4 of ".log" make 22; the "T" inside the stamp
    // follows 5 + 6 characters, at index 11.
    EXPECT_EQ(22u, name.size()) << name;
    EXPECT_EQ('T', name[11]) << name;

    provider.Get<decltype(&SccSetOption)>("SccSetOption")(reinterpret_cast<void*>(0x1234), 3, 0x10);
    // Option 9 has no name in the trace, so its expected text lacks the name line that option 3
    // gets.
    provider.Get<decltype(&SccSetOption)>("SccSetOption")(nullptr, 9, 0);
    BOOL supported = 0;
    provider.Get<decltype(&SccGetExtendedCapabilities)>("SccGetExtendedCapabilities")(nullptr, 5, &supported);
    char user[32] = "ann", aux[32] = "", sub[300] = "";
    provider.Get<decltype(&SccGetParentProjectPath)>("SccGetParentProjectPath")(nullptr, nullptr, user, "mod",
                                                                                aux, sub);
    provider.Get<decltype(&SccCreateSubProject)>("SccCreateSubProject")(nullptr, nullptr, user, "p", "s", aux,
                                                                        sub);
    // A listed file with its pristine copy: checked out by this user (0x1003).
    CreateDirectoryA("c:\\w", nullptr);
    CreateDirectoryA("c:\\w\\CVS", nullptr);
    CreateDirectoryA("c:\\w\\CVS\\Base", nullptr);
    for (const char* path : {"c:\\w\\a.cpp", "c:\\w\\CVS\\Base\\a.cpp"}) {
        HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        CloseHandle(file);
    }
    HANDLE entries = CreateFileA("c:\\w\\CVS\\Entries", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    // The fields are name, revision and time stamp, with options and tag empty. The length 38 is
    // the exact byte count including the newline, so it must change with the text.
    WriteFile(entries, "/a.cpp/1.1/Thu Jan  1 00:00:00 1970//\n", 38, &written, nullptr);
    CloseHandle(entries);
    LPCSTR files[1] = {"c:\\w\\a.cpp"};
    // 0x1003 is 0x1000 + 2 + 1, which the trace spells out as OUTBYUSER, CHECKEDOUT and
    // CONTROLLED.
    LONG status[1] = {0x1003};
    provider.Get<decltype(&SccQueryInfo)>("SccQueryInfo")(nullptr, 1, files, status);
    // With a null context this call ends in SCC_E_NONSPECIFICERROR, and the trace must still hold
    // both its input and its output part.
    provider.Get<decltype(&SccCheckin)>("SccCheckin")(nullptr, nullptr, 1, files, "msg", 0, nullptr);

    std::string trace;
    ASSERT_TRUE(ReadFileText(traceFile, trace));
    const std::string rule = "================================================\n";
    char pointer[32];
    // Built with the library's own format macro, so the expected pointer text follows the width of
    // the build.
    snprintf(pointer, sizeof pointer, TRACE_PTR, TracePtr(reinterpret_cast<void*>(0x1234)));
    const std::string nullPtr = "00000000"; // at least eight digits, more only when the value needs them
    // The comparison is exact, down to the places where no newline comes before the rule, as after
    // SccGetParentProjectPath. Negative results appear as unsigned decimals: -14 is 4294967282 and
    // -15 is 4294967281.
    const std::string expected =
        rule + "SccGetVersion\n" + rule + "RESULT: 00010001 \n" + rule + "SccSetOption\n" + rule +
        "INPUT:\ncontext_arg " + pointer +
        "\noption      00000003\nSCC_OPT_HASCANCELMODE\nval         00000010\nRESULT: 00000000 (SCC_OK)\n" +
        rule + "SccSetOption\n" + rule +
        "INPUT:\ncontext_arg 00000000\noption      00000009\n"
        "val         00000000\nRESULT: 00000000 (SCC_OK)\n" +
        rule + "SccGetExtendedCapabilities\n" + rule + "INPUT:\nlSccExCaps     5\npbSupported    " +
        std::to_string(reinterpret_cast<intptr_t>(&supported)) +
        "\nOUTPUT:\nlSccExCaps     5\npbSupported    " +
        std::to_string(reinterpret_cast<intptr_t>(&supported)) + "\n" + rule + "SccGetParentProjectPath" +
        rule + "INPUT:\nuser          ann\nProjPath      mod\nAuxProjPath   \nParProjPath   \n" + rule +
        "SccCreateSubProject\n" + rule +
        "user             'ann'\nparent proj path 'p'\nsub proj name    's'\naux proj path    ''\n"
        "sub proj path    ''\nRESULT: 4294967282 (SCC_E_OPNOTSUPPORTED)" +
        rule + "SccQueryInfo\n" + rule +
        "INPUT:\nnum_files       1\n"
        "file_names      'c:\\w\\a.cpp' (SCC_STATUS_CONTROLLED,SCC_STATUS_CHECKEDOUT,SCC_STATUS_OUTBYUSER,)\n"
        "OUTPUT:\n"
        "file_names      'c:\\w\\a.cpp' "
        "(00001003:SCC_STATUS_CONTROLLED,SCC_STATUS_CHECKEDOUT,SCC_STATUS_OUTBYUSER,)\n"
        "RESULT: 00000000 (SCC_OK)\n" +
        rule + "SccCheckin\n" + rule +
        "INPUT\nnum_files       1\nfile_names      c:\\w\\a.cpp\n"
        "comment         msg\nflags           00000000\noptions         " +
        nullPtr +
        "\nOut:\n"
        "options         " +
        nullPtr + "\nRESULT: 4294967281 (SCC_E_NONSPECIFICERROR)\n";
    EXPECT_EQ(expected, trace);
    // Attributes are reset first because DeleteFileA fails on a read-only file. The folders then
    // go innermost first, since RemoveDirectoryA needs them empty.
    for (const char* path : {"c:\\w\\CVS\\Base\\a.cpp", "c:\\w\\CVS\\Entries", "c:\\w\\a.cpp"}) {
        SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path);
    }
    for (const char* path : {"c:\\w\\CVS\\Base", "c:\\w\\CVS", "c:\\w"})
        RemoveDirectoryA(path);

    // Unloading has to delete the trace file, so the text was read before this point.
    provider.Unload();
    EXPECT_FALSE(PathExists(traceFile));
}

TEST_F(EntryLayerTest, UnopenableTraceFileSwitchesTracingOff) {
    PrepareUser(true);
    Provider provider;
    ASSERT_TRUE(provider.Loaded());
    provider.Get<LONG(__cdecl*)()>("SccGetVersion")();
    ASSERT_EQ(1u, TraceFiles().size());
    const std::string traceFile = TraceFiles()[0];
    // Hold the file open without sharing: the next write fails, shows the box once and stops.
    HANDLE holder = CreateFileA(traceFile.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // Opening with share mode 0 fails while another handle has the file open for reading or
    // writing, so success also shows that the library closed it after the previous call.
    ASSERT_NE(INVALID_HANDLE_VALUE, holder);
    // Close the message box as soon as it appears; keep watching until the call is back,
    // so that a box that comes late cannot hang the test.
    std::atomic<bool> callReturned{false};
    // A set of window handles counts a box once, even when several polls find it before it closes.
    std::set<HWND> boxes;
    std::thread closer([&] {
        while (!callReturned) {
            if (HWND box = FindWindowA(nullptr, "Pendra CVS SCC")) {
                boxes.insert(box);
                // Posted rather than sent, so the closer thread does not wait for the box to
                // handle the message.
                PostMessageA(box, WM_COMMAND, IDOK, 0);
            }
            Sleep(20);
        }
    });
    // The message box holds up this call until it is closed, which is why the closing runs on
    // another thread.
    provider.Get<LONG(__cdecl*)()>("SccGetVersion")();
    callReturned = true;
    // The set has no lock, so the thread must have ended before its size is read.
    closer.join();
    const size_t sawBox = boxes.size();
    EXPECT_EQ(1u, sawBox);
    // The file is released before the last call: a library that still traced could now write, and
    // the comparison below would show it.
    CloseHandle(holder);
    std::string before;
    ReadFileText(traceFile, before);
    provider.Get<LONG(__cdecl*)()>("SccGetVersion")();
    std::string after;
    ReadFileText(traceFile, after);
    EXPECT_EQ(before, after); // tracing stays off for the rest of the library's life
}

TEST_F(EntryLayerTest, SettingsRecordLivesFromLoadToUnload) {
    PrepareUser(false);
    Provider provider;
    ASSERT_TRUE(provider.Loaded());
    // The record was loaded at attach (first-run step skipped: the user exists) ...
    RegDeleteKeyValueA(HKEY_CURRENT_USER, kSettingsKey, "AUTOCOMMIT");
    provider.Unload();
    // ... and saved at detach, writing back what it holds.
    char value[8] = {0};
    DWORD size = sizeof(value);
    // Checks that the value is back as a string of fewer than 8 characters; its content is left
    // open.
    EXPECT_EQ(ERROR_SUCCESS, RegGetValueA(HKEY_CURRENT_USER, kSettingsKey, "AUTOCOMMIT", RRF_RT_REG_SZ,
                                          nullptr, value, &size));
}

// Calls the lookup functions directly, without loading the library or preparing the registry.
TEST(TraceNames, LookupTables) {
    EXPECT_STREQ("SCC_OK", GetResultName(0));
    // 7 and -29 are the outermost codes with a name; one step further, 8 and -30, gives "?".
    EXPECT_STREQ("SCC_I_SHARESUBPROJOK", GetResultName(7));
    EXPECT_STREQ("SCC_E_CONNECTIONFAILURE", GetResultName(-29));
    EXPECT_STREQ("?", GetResultName(8));
    EXPECT_STREQ("?", GetResultName(-30));
    EXPECT_STREQ("?", GetResultName(static_cast<LONG>(0x80004005UL)));
    EXPECT_STREQ("SCC_command_get", GetCommandName(0));
    EXPECT_STREQ("SCC_command_option", GetCommandName(10));
    EXPECT_STREQ("?", GetCommandName(11));
    EXPECT_STREQ("?", GetCommandName(-1));
    // -1 has every bit set but is treated as a value of its own, not as a list of flags; 0
    // likewise has its own name.
    EXPECT_EQ("SCC_STATUS_INVALID", GetStatusNames(-1));
    EXPECT_EQ("SCC_STATUS_NOTCONTROLLED", GetStatusNames(0));
    // 3 is 1 + 2, and each flag name is followed by a comma, the last one included. A bit without
    // a name, such as 0x10, adds nothing.
    EXPECT_EQ("SCC_STATUS_CONTROLLED,SCC_STATUS_CHECKEDOUT,", GetStatusNames(3));
    EXPECT_EQ("", GetStatusNames(0x10));
    EXPECT_EQ("SCC_STATUS_RESERVED_2,", GetStatusNames(0x8000));
}
} // namespace
