// What the IDE is told against what happened. A table of IDE scenarios, each a list of steps
// through the real orvik.dll (and its cvs2ntlib.dll) on a working copy below the reference
// client's root, against the loopback server. After every step it compares:
//   - the result code of the export with the row's expectation;
//   - the glyph of every file (SccQueryInfo) with the letter that the reference Linux client's
//     "cvs -n -q update" prints for the same working copy (kLetterRules: the bits a letter
//     needs and the bits it forbids);
//   - that the host's current directory is where it was, and that no error line of cvs
//     reached the IDE's output twice;
//   - what the row itself checks: file contents, the Entries line, the repository as the
//     reference client sees it.
#include "DialogWatcher.h"
#include "RefClient.h"
#include "ScratchFolder.h"
#include "UnixRun.h"
#include "UiTestUtil.h"
#include "WinTestUtil.h"

#include "api/SccApi.h"
#include "resources/resource.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <shlobj.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Settings live below this key of HKEY_CURRENT_USER, in the subkey that SetRegistryText is given;
// WriteSettings uses "SETTINGS".
const char kRegistryKey[] = "Software\\Pendra\\ORVIK";
// The window captions by which the watchers and the cancelling thread find the windows they must
// answer. Tests that expect a window depend on these texts.
const char kLoginCaption[] = "CVS Repository Login ...";
const char kConnectCaption[] = "Connect to Repository/Module ...";
const char kCommentCaption[] = "Checkin Comments";
const char kAlertCaption[] = "CVS Alert";
const char kStatusCaption[] = "Pendra CVS SCC";

// One list serves the whole process, because the callback receives no context that could tell two
// providers apart. RunRow clears it before it opens the project, and then remembers the size
// before a step to know which lines belong to that step.
std::vector<std::string>& Output() {
    static std::vector<std::string> lines;
    return lines;
}
// How many lines the IDE's output received, for a watcher on another thread.
std::atomic<size_t> g_outputLines{0};
// The callback given to SccOpenProject. A null text is kept as an empty line, so the count and the
// list stay in step. The list itself has no lock: another thread may read only g_outputLines.
LONG __cdecl CollectOutput(LPCSTR text, DWORD) {
    Output().push_back(text ? text : "");
    // Counts up for the life of the process and is not reset when Output() is cleared, so a reader
    // must compare it with a value taken earlier, as the cancelled get does.
    ++g_outputLines;
    return 0;
}

// The size passed is one more than the text's length because a REG_SZ value is stored with its
// terminating zero: "1" is written as two bytes.
void SetRegistryText(const char* section, const char* name, const std::string& value) {
    std::string key = std::string(kRegistryKey) + "\\" + section;
    RegSetKeyValueA(HKEY_CURRENT_USER, key.c_str(), name, REG_SZ, value.c_str(),
                    static_cast<DWORD>(value.size() + 1));
}
// SendMessageA returns only when the control has handled the message, so a button pressed right
// afterwards finds the new text in place.
void SetText(HWND dialog, int id, const std::string& text) {
    SendMessageA(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// Replaces the whole file with exactly these bytes, without any newline conversion. The attributes
// are reset first because CREATE_ALWAYS is refused on a read-only or hidden file, and a working
// copy can hold read-only files. Nothing is returned; a write that failed shows up in the checks
// that read the file later.
void WriteBytes(const std::string& path, const std::string& bytes) {
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}
// A file's text without carriage returns ("" when it cannot be read).
std::string TextOf(const std::string& path) {
    std::string text, plain;
    ReadFileText(path, text);
    // Files in a Windows working copy may end their lines with CR LF while the tests write their
    // expectations with LF alone; without the carriage returns "beta\r\n" and "beta\n" compare
    // equal.
    for (char c : text)
        if (c != '\r')
            plain += c;
    return plain;
}
std::string CurrentDirectory() {
    char folder[MAX_PATH] = {0};
    GetCurrentDirectoryA(MAX_PATH, folder);
    return folder;
}
// The line of `name` in the Entries file of `folder`, "" when there is none.
std::string EntryLine(const std::string& folder, const std::string& name) {
    std::string text;
    ReadFileText(folder + "\\CVS\\Entries", text);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        // The line is cut out without its newline, and a carriage return left at its end is
        // dropped, so callers see the same text for either kind of line ending.
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Both slashes belong to the comparison. For "a.c" the first five characters must be
        // "/a.c/", so "/a.cpp/..." does not match, and neither does a folder's line, which starts
        // with "D/".
        if (line.compare(0, name.size() + 2, "/" + name + "/") == 0)
            return line;
        // For a last line without a newline, end is the text's size, so start moves past it and
        // the loop ends.
        start = end + 1;
    }
    return std::string();
}
// Fields count from 0 after the first slash: name, revision, timestamp, options. In "/a.c/1.2/..."
// field 1 is found by passing the slashes at 0 and 4, which leaves start at 5, and the text up to
// the slash at 8 is "1.2". An empty line, or one with too few slashes, gives "", so the result of
// EntryLine can be passed in unchecked.
std::string EntryField(const std::string& line, int field) {
    size_t start = 0;
    for (int i = 0; i <= field; ++i) {
        start = line.find('/', start);
        if (start == std::string::npos)
            return std::string();
        ++start;
    }
    size_t end = line.find('/', start);
    return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The bits a glyph must have and must not have for one letter of "cvs -n -q update". A
// missing file that cvs would bring back ("U" for a lost file) is told apart from one that
// is only out of date, which a status read from the working copy cannot know.
struct LetterRule {
    char letter;
    // Whether the file is absent from the disk. CompareGlyphs looks at this only for 'U', the one
    // letter with two rules; for the other letters the value has no effect.
    bool missing;
    // Bits that must all be set in the glyph.
    LONG must;
    // Bits of which none may be set. No rule leaves this at zero, which is what makes Glyph's
    // start value of -1 fail for every letter.
    LONG mustNot;
};
// The letter ' ' stands for a file that cvs prints nothing about, which is an unchanged one. A bit
// named on neither side of a rule is free: a file that is checked out but not edited yet gets no
// letter from cvs, so the ' ' rule does not forbid SCC_STATUS_CHECKEDOUT.
const LetterRule kLetterRules[] = {
    {' ', false, SCC_STATUS_CONTROLLED, SCC_STATUS_DELETED | SCC_STATUS_MERGED},
    {'M', false, SCC_STATUS_CONTROLLED | SCC_STATUS_CHECKEDOUT, SCC_STATUS_DELETED | SCC_STATUS_MERGED},
    {'C', false, SCC_STATUS_CONTROLLED | SCC_STATUS_MERGED, SCC_STATUS_DELETED},
    {'U', true, SCC_STATUS_CONTROLLED | SCC_STATUS_DELETED, SCC_STATUS_MERGED},
    {'U', false, SCC_STATUS_CONTROLLED, SCC_STATUS_DELETED | SCC_STATUS_MERGED},
    {'P', false, SCC_STATUS_CONTROLLED, SCC_STATUS_DELETED | SCC_STATUS_MERGED},
    {'R', true, SCC_STATUS_CONTROLLED | SCC_STATUS_DELETED, SCC_STATUS_MERGED},
    {'A', false, SCC_STATUS_CONTROLLED, SCC_STATUS_DELETED | SCC_STATUS_MERGED},
    {'?', false, 0, SCC_STATUS_CONTROLLED},
};

// The exports an IDE calls.
struct Provider {
    // Owned by this struct and released by its destructor. Contexts made from it have to be ended
    // with uninitialize before that, while the code is still loaded.
    HMODULE module = nullptr;
    // The pointer types are taken from the declarations in SccApi.h, so a changed prototype there
    // changes the calls here too. The addresses themselves are looked up by name at run time.
    decltype(&SccInitialize) initialize = nullptr;
    decltype(&SccUninitialize) uninitialize = nullptr;
    decltype(&SccOpenProject) openProject = nullptr;
    decltype(&SccGetProjPath) getProjPath = nullptr;
    decltype(&SccGet) get = nullptr;
    decltype(&SccCheckout) checkout = nullptr;
    decltype(&SccUncheckout) uncheckout = nullptr;
    decltype(&SccCheckin) checkin = nullptr;
    decltype(&SccAdd) add = nullptr;
    decltype(&SccRemove) remove = nullptr;
    decltype(&SccRename) rename = nullptr;
    decltype(&SccQueryInfo) queryInfo = nullptr;

    // T is deduced from the member passed in, so the address is cast to that export's own type.
    // False means that the library has no export of this name.
    template <typename T>
    bool Resolve(T& target, const char* name) {
        target = reinterpret_cast<T>(GetProcAddress(module, name));
        return target != nullptr;
    }
    // Stops at the first export that is missing and leaves the later pointers null, so the
    // provider may be used only after this returned true.
    bool Load() {
        module = LoadLibraryA(WinPath(ORVIK_DLL).c_str());
        return module && Resolve(initialize, "SccInitialize") && Resolve(uninitialize, "SccUninitialize") &&
               Resolve(openProject, "SccOpenProject") && Resolve(getProjPath, "SccGetProjPath") &&
               Resolve(get, "SccGet") && Resolve(checkout, "SccCheckout") &&
               Resolve(uncheckout, "SccUncheckout") && Resolve(checkin, "SccCheckin") && Resolve(add, "SccAdd") &&
               Resolve(remove, "SccRemove") && Resolve(rename, "SccRename") && Resolve(queryInfo, "SccQueryInfo");
    }
    // Gives a new context, or null when the export answers anything but SCC_OK. The caller owns it
    // and must hand it to uninitialize. The name, label and capabilities that come back are not
    // looked at; they are only there because the export writes to them.
    void* NewContext() {
        void* context = nullptr;
        char name[SCC_NAME_LEN + 1], label[SCC_AUXLABEL_LEN + 1];
        LONG caps = 0, a = 0, b = 0;
        return initialize(&context, nullptr, "IdeTruthTest", name, &caps, label, &a, &b) == SCC_OK ? context
                                                                                                    : nullptr;
    }
    ~Provider() {
        if (module)
            FreeLibrary(module);
    }
};

// Declared ahead because the two types need each other: Session keeps a pointer to the test, and
// the test's methods use the members of Session.
class IdeTruthTest;

// One row's working state: the provider, its context bound to the working copy, the
// working copy's folder (below the reference client's root) and its module.
struct Session {
    // Lets the functions of a step reach the fixture, for instance Bob and RepositoryFiles. RunRow
    // sets it; a test that builds its own Session and leaves it null cannot use such functions.
    IdeTruthTest* test = nullptr;
    // Not owned; the provider must outlive the session.
    Provider* provider = nullptr;
    // The context the row opened on the working copy. Steps that need a second one make it
    // themselves and end it before they return.
    void* context = nullptr;
    std::string module;
    std::string folder; // relative to the reference client's root
    std::string wc;     // the Windows path of that folder

    // Takes a name relative to the working copy, with backslashes between folders.
    std::string At(const std::string& name) const { return wc + "\\" + name; }
    // Turns names into the array of full paths that the exports expect and passes it to `call`.
    // `call` is a plain function pointer, so the lambdas given here can capture nothing and get
    // what they need through the Session.
    SCCRTN OnFiles(SCCRTN (*call)(Session&, LONG, LPCSTR*), std::vector<std::string> names) {
        std::vector<std::string> paths;
        // A name with a colon in second place is already a full path and is passed as it is, which
        // is how s.wc itself can be handed to Get. For a name of one character, name[1] is the
        // terminating zero, so the test is valid there too.
        for (const std::string& name : names)
            paths.push_back(name.empty() || name[1] == ':' ? name : At(name));
        // The pointers are collected in a second loop, when `paths` no longer grows. Taken while
        // strings were still being added, they could dangle after the vector moved its contents.
        // They are valid only during the call.
        std::vector<LPCSTR> texts;
        for (const std::string& path : paths)
            texts.push_back(path.c_str());
        return call(*this, static_cast<LONG>(texts.size()), texts.data());
    }
    SCCRTN Get(std::vector<std::string> names, LONG flags = 0) {
        // Stored in the session because the lambda below cannot capture the parameter.
        getFlags = flags;
        return OnFiles([](Session& s, LONG n, LPCSTR* p) { return s.provider->get(s.context, nullptr, n, p, s.getFlags, nullptr); },
                       names);
    }
    SCCRTN Checkout(std::vector<std::string> names) {
        return OnFiles([](Session& s, LONG n, LPCSTR* p) {
            return s.provider->checkout(s.context, nullptr, n, p, "", 0, nullptr);
        }, names);
    }
    SCCRTN Uncheckout(std::vector<std::string> names) {
        return OnFiles([](Session& s, LONG n, LPCSTR* p) {
            return s.provider->uncheckout(s.context, nullptr, n, p, 0, nullptr);
        }, names);
    }
    SCCRTN Checkin(std::vector<std::string> names) {
        return OnFiles([](Session& s, LONG n, LPCSTR* p) {
            return s.provider->checkin(s.context, nullptr, n, p, "checked in by the IDE", 0, nullptr);
        }, names);
    }
    SCCRTN Add(std::vector<std::string> names) {
        return OnFiles([](Session& s, LONG n, LPCSTR* p) {
            // One zero for each file, so the IDE names no file type and the provider has to find
            // out by itself whether a file is text or binary. The row "accented-text" checks the
            // outcome.
            std::vector<LONG> flags(static_cast<size_t>(n), 0);
            return s.provider->add(s.context, nullptr, n, p, "added by the IDE", flags.data(), nullptr);
        }, names);
    }
    SCCRTN Remove(std::vector<std::string> names) {
        return OnFiles([](Session& s, LONG n, LPCSTR* p) {
            return s.provider->remove(s.context, nullptr, n, p, "removed by the IDE", 0, nullptr);
        }, names);
    }
    SCCRTN Rename(const std::string& from, const std::string& to) {
        // The IDE renames the file on disk first, then tells the provider.
        MoveFileA(At(from).c_str(), At(to).c_str());
        return provider->rename(context, nullptr, At(from).c_str(), At(to).c_str());
    }
    LONG Glyph(const std::string& name) {
        std::string path = At(name);
        LPCSTR text = path.c_str();
        // If the export wrote nothing, -1 would remain with all bits set and would break the
        // mustNot side of whichever rule applies, so a silent failure cannot pass for a glyph.
        LONG status = -1;
        provider->queryInfo(context, 1, &text, &status);
        return status;
    }
    // The flags of the latest Get, on their way to the lambda that makes the call.
    LONG getFlags = 0;
};

// One step: what the IDE does, the answer it must get, and what else must hold afterwards.
struct Step {
    // Shown in the trace of a failure and above the output printed for it.
    const char* what;
    // Prepares the files if needed, makes the call and returns its answer, which RunRow compares
    // with `expected`. It may also hold checks of its own that only make sense during the step.
    std::function<SCCRTN(Session&)> run;
    SCCRTN expected;
    // May be null when the glyph comparison is enough. It runs before that comparison, on the
    // state the step left behind.
    std::function<void(Session&)> check;
};

// The steps of a row share one working copy and one context, so a later step may build on files
// that an earlier one made, and their order matters.
struct Row {
    // Becomes part of the module's name in the repository, so it should be made of letters, digits
    // and hyphens.
    const char* name;
    std::vector<std::pair<std::string, std::string>> files; // the module's start files
    // These override the defaults of WriteSettings.
    std::map<std::string, std::string> settings;              // registry values for this row
    std::vector<Step> steps;
    // Off only where the working copy is left half-way on purpose: the status of a folder
    // that is not there yet would fetch it.
    bool compareGlyphs = true;
};

class IdeTruthTest : public UiTest {
public:
    void SetUp() override {
        UiTest::SetUp();
        server = FixtureValues(std::string(SERVER_DIR) + "/fixture.env");
        // A fatal failure in SetUp makes googletest skip the test's body, so no test runs against
        // a reference client that is not there.
        ASSERT_TRUE(reference.Ready()) << "refclient.py is not running for " << SERVER_DIR;
        // `root` carries no password and is what the provider gets to see; the two roots with a
        // password are for the reference client, which is run without anyone to answer a question.
        root = server["CVSROOT_ALICE"];
        aliceRoot = RootWithPassword(root, "alice-pw");
        bobRoot = RootWithPassword(server["CVSROOT_BOB"], "bob-pw");
        char program[MAX_PATH] = {0};
        // The path of this test program itself, a file that certainly exists, entered as
        // CVSEXEPATH by WriteSettings.
        GetModuleFileNameA(nullptr, program, MAX_PATH);
        program_ = program;
        // Answers login windows for as long as the fixture lives. The exports block while such a
        // window is open, so without an answer the test would hang.
        logins = std::make_unique<DialogWatcher>(kLoginCaption, [](HWND dialog) {
            SetText(dialog, IDC_PASSWORD_PASSWORD, "alice-pw");
            PressButton(dialog, IDOK);
        });
        // Answers No to alerts and also counts them; the row "undo-of-modified" uses the count to
        // prove that no question came up.
        alerts = std::make_unique<DialogWatcher>(kAlertCaption, [](HWND box) { PressButton(box, IDNO); });
    }

    // The settings every row starts from: the product's first-run values, but no comment
    // dialog and no status window unless the row asks for them.
    void WriteSettings(const std::map<std::string, std::string>& row) {
        // A setting that a row changes needs a default here as well. Otherwise its value could
        // stay in the registry and act on the rows that follow.
        std::map<std::string, std::string> values = {
            {"USERINIT", "1"},        {"CVSEXEPATH", program_}, {"HIDESTATUSUI", "1"},
            {"USECOMPRESSION", "0"},  {"USECOMMENTS", "0"},     {"INDEPENDENTMODE", "1"},
            {"AUTOCOMMIT", "1"},      {"WARNONEDIT", "0"},      {"NOCHECKOUTUPDATES", "0"},
            {"LOGOUTONCLOSE", "0"},   {"VENDORNAME", "Pendra Tests"},
        };
        for (const auto& value : row)
            values[value.first] = value.second;
        // Written before RunRow loads the library, so the provider finds the row's values from its
        // first call on.
        for (const auto& value : values)
            SetRegistryText("SETTINGS", value.first.c_str(), value.second);
    }

    // A new module with the row's files, and alice's working copy of it made by the
    // reference client, its CVS/Root files without the password (as the provider writes them).
    void MakeWorkingCopy(Session& s, const Row& row) {
        // The tick count keeps module names apart between runs, because the repository keeps the
        // modules of earlier ones.
        s.module = std::string("truth_") + row.name + "_" + std::to_string(GetTickCount());
        // Hyphens become underscores: the row "remove-held-open" gives "truth_remove_held_open_"
        // and the tick count. RefuseCommits relies on this form, as its pattern has to match the
        // start of the name.
        for (char& c : s.module)
            if (c == '-')
                c = '_';
        const std::string source = "src-" + s.module;
        CreateDirectoryA(reference.Path(source).c_str(), nullptr);
        for (const auto& file : row.files) {
            std::string path = reference.Path(source) + "\\" + file.first;
            for (char& c : path)
                if (c == '/')
                    c = '\\';
            // Rows name nested files such as "d3/f7.txt". The slashes have been turned round by
            // now, and the folder part is created with its parents before the file is written. A
            // backslash is certain to be found, since one was put before the name.
            size_t slash = path.find_last_of('\\');
            SHCreateDirectoryExA(nullptr, path.substr(0, slash).c_str(), nullptr);
            WriteBytes(path, file.second);
        }
        ReferenceResult imported =
            reference.Run(source, {"-Q", "-d", aliceRoot, "import", "-m", "start", s.module, "vendor", "start"});
        // ASSERT leaves only this method, not its caller, so callers have to ask HasFatalFailure()
        // before they use the working copy.
        ASSERT_EQ(0, imported.code) << imported.err;
        s.folder = "wc-" + s.module;
        ReferenceResult checkedOut =
            reference.Run(".", {"-Q", "-d", aliceRoot, "checkout", "-d", s.folder, s.module});
        ASSERT_EQ(0, checkedOut.code) << checkedOut.err;
        s.wc = reference.Path(s.folder);
        // The checkout was made with alice's password in the root, and cvs recorded that root in
        // each folder's CVS\Root.
        StripPasswords(s.wc);
    }
    // Walks down the folders and rewrites CVS\Root in each CVS folder it meets, without descending
    // into the CVS folder itself. A folder that cannot be listed is passed over.
    void StripPasswords(const std::string& folder) {
        WIN32_FIND_DATAA found;
        HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
        if (find == INVALID_HANDLE_VALUE)
            return;
        do {
            std::string name = found.cFileName;
            if (name == "." || name == ".." || !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                continue;
            if (name == "CVS")
                WriteBytes(folder + "\\CVS\\Root", root + "\n");
            else
                StripPasswords(folder + "\\" + name);
        } while (FindNextFileA(find, &found));
        FindClose(find);
    }

    // Another user's working copy of the row's module, by the reference client.
    std::string Bob(Session& s, const std::vector<std::string>& args) {
        // One working copy for each module, made at the first call and used again afterwards. A
        // step therefore calls this with "update" first to get the folder, changes a file in it,
        // and calls again with "commit".
        const std::string folder = "bob-" + s.module;
        if (!PathExists(reference.Path(folder)))
            reference.Run(".", {"-Q", "-d", bobRoot, "checkout", "-d", folder, s.module});
        std::vector<std::string> command = {"-Q", "-d", bobRoot};
        command.insert(command.end(), args.begin(), args.end());
        ReferenceResult done = reference.Run(folder, command);
        EXPECT_EQ(0, done.code) << done.err;
        return reference.Path(folder);
    }
    // "name revision" of every file the repository holds for the module now.
    std::string RepositoryFiles(const Session& s) {
        // "rls -e" prints in the format of an Entries file, so the helper for those lines can read
        // it.
        ReferenceResult listed = reference.Run(".", {"-Q", "-d", aliceRoot, "rls", "-e", "-R", s.module});
        std::string files;
        size_t start = 0;
        while (start < listed.out.size()) {
            size_t end = listed.out.find('\n', start);
            if (end == std::string::npos)
                end = listed.out.size();
            std::string line = listed.out.substr(start, end - start);
            if (!line.empty() && line[0] == '/')
                files += EntryField(line, 0) + " " + EntryField(line, 1) + "\n";
            start = end + 1;
        }
        return files;
    }
    // The letters "cvs -n -q update" prints for the working copy, by path relative to it.
    std::map<std::string, char> ReferenceLetters(const Session& s) {
        // With -n cvs changes nothing on disk, so the comparison leaves the working copy as the
        // step left it.
        ReferenceResult seen = reference.Run(s.folder, {"-d", aliceRoot, "-n", "-q", "update"});
        std::map<std::string, char> letters;
        size_t start = 0;
        while (start < seen.out.size()) {
            size_t end = seen.out.find('\n', start);
            if (end == std::string::npos)
                end = seen.out.size();
            std::string line = seen.out.substr(start, end - start);
            // A letter line has a blank in second place: "M main.c" gives the letter 'M' for
            // "main.c". Other messages do not have that form and are dropped.
            if (line.size() > 2 && line[1] == ' ')
                letters[line.substr(2)] = line[0];
            start = end + 1;
        }
        return letters;
    }
    // Every file on disk below the working copy (CVS folders and moved-aside copies left
    // out), relative, with "/".
    void FilesOnDisk(const std::string& folder, const std::string& prefix, std::set<std::string>& files) {
        WIN32_FIND_DATAA found;
        HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
        if (find == INVALID_HANDLE_VALUE)
            return;
        do {
            std::string name = found.cFileName;
            if (name == "." || name == ".." || name == "CVS")
                continue;
            // The prefix grows with the depth, so the names come out as cvs prints them, for
            // example "newdir/n.c". A folder adds no name of its own.
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                FilesOnDisk(folder + "\\" + name, prefix + name + "/", files);
            else if (name.find(".in-the-way") == std::string::npos && name.find(".~bak") == std::string::npos &&
                     name.compare(0, 2, ".#") != 0) // cvs's own copies of replaced files
                files.insert(prefix + name);
        } while (FindNextFileA(find, &found));
        FindClose(find);
    }

    void CompareGlyphs(Session& s) {
        // Checks the union of two sets of names. An unchanged file is on disk but has no letter,
        // and a lost or removed one has a letter but is not on disk; either set alone would miss
        // some.
        std::map<std::string, char> letters = ReferenceLetters(s);
        std::set<std::string> names;
        FilesOnDisk(s.wc, "", names);
        for (const auto& letter : letters)
            names.insert(letter.first);
        for (const std::string& name : names) {
            // cvs separates folders with "/", the provider is asked with "\\".
            std::string windowsName = name;
            for (char& c : windowsName)
                if (c == '/')
                    c = '\\';
            auto found = letters.find(name);
            char letter = found == letters.end() ? ' ' : found->second;
            bool missing = !PathExists(s.At(windowsName));
            LONG glyph = s.Glyph(windowsName);
            bool matched = false;
            for (const LetterRule& rule : kLetterRules) {
                // A 'U' is matched together with the file's presence: a lost file must show
                // SCC_STATUS_DELETED, while one that is merely out of date must not.
                if (rule.letter != letter || (rule.letter == 'U' && rule.missing != missing))
                    continue;
                matched = true;
                EXPECT_EQ(rule.must, glyph & rule.must)
                    << name << ": reference letter '" << letter << "', glyph 0x" << std::hex << glyph;
                EXPECT_EQ(0, glyph & rule.mustNot)
                    << name << ": reference letter '" << letter << "', glyph 0x" << std::hex << glyph;
            }
            // A letter without a rule counts as a failure. Otherwise a letter nobody thought of
            // would leave its file unchecked.
            EXPECT_TRUE(matched) << name << ": no rule for the reference letter '" << letter << "'";
        }
    }

    // cvs's error lines ("cvs update: ...", "cvs [commit aborted]: ...") reach the IDE once
    // for each command that printed them (each command starts with its folder's line).
    void ExpectNoRepeatedErrors(size_t from) {
        // Counts each error line within one command. The count starts again at a "Current
        // Directory:" line, so two commands that meet the same error are no repetition.
        std::map<std::string, int> seen;
        for (size_t i = from; i < Output().size(); ++i) {
            const std::string& line = Output()[i];
            if (line.compare(0, 18, "Current Directory:") == 0)
                seen.clear();
            // The second form wants the ": " directly after the word that follows "cvs". In "cvs
            // update: cannot ..." the colon is at 10 and the next blank at 11, and 10 < 13 holds.
            // In "cvs server updating a: b" the colon comes long after the blank at 10, so the
            // line is not taken for an error.
            bool error = line.compare(0, 5, "cvs [") == 0 ||
                         (line.compare(0, 4, "cvs ") == 0 && line.find(": ") != std::string::npos &&
                          line.find(": ") < line.find(' ', 4) + 2);
            // Compared with 2 exactly, so a line that appears three times is still reported once.
            if (error && ++seen[line] == 2)
                ADD_FAILURE() << "shown twice in the IDE's output: " << line;
        }
    }

    // Runs a row from start to end: settings, library, working copy, context, project, then the
    // steps, then the end of the context. The order matters, since the settings must be in place
    // before the library starts and the project can be opened only on a finished working copy.
    void RunRow(const Row& row) {
        SCOPED_TRACE(row.name);
        WriteSettings(row.settings);
        Provider provider;
        ASSERT_TRUE(provider.Load());
        Session s;
        s.test = this;
        s.provider = &provider;
        MakeWorkingCopy(s, row);
        // HasFatalFailure() looks at the whole test, so a fatal failure in an earlier row stops
        // the later rows here as well.
        if (HasFatalFailure())
            return;
        s.context = provider.NewContext();
        ASSERT_NE(nullptr, s.context);
        // The current directory belongs to the whole process. A provider that changed it for a cvs
        // command and did not put it back would break the IDE's own relative paths.
        const std::string hostDirectory = CurrentDirectory();
        // The export takes these as writable buffers, hence arrays of the API's sizes instead of
        // constant strings.
        char user[SCC_USER_LEN] = "", project[SCC_PRJPATH_LEN] = "", aux[SCC_PRJPATH_LEN] = "";
        std::strcpy(project, s.module.c_str());
        std::strcpy(aux, root.c_str());
        Output().clear();
        ASSERT_EQ(SCC_OK, provider.openProject(s.context, nullptr, user, project, s.wc.c_str(), aux, "",
                                               &CollectOutput, 0));
        EXPECT_EQ(hostDirectory, CurrentDirectory()) << "after SccOpenProject";
        // The output is printed at most once in a test, for the first step that brings a failure.
        // If something has failed before the steps begin, nothing is printed.
        bool reported = HasFailure();
        for (const Step& step : row.steps) {
            SCOPED_TRACE(step.what);
            // The lines from this index on belong to this step.
            const size_t from = Output().size();
            EXPECT_EQ(step.expected, step.run(s));
            EXPECT_EQ(hostDirectory, CurrentDirectory()) << "the export moved the host's current directory";
            ExpectNoRepeatedErrors(from);
            if (step.check)
                step.check(s);
            // Comes after the row's own check, as the status queries are calls into the provider
            // too.
            if (row.compareGlyphs)
                CompareGlyphs(s);
            if (HasFailure() && !reported) {
                reported = true;
                std::string said;
                for (size_t i = from; i < Output().size(); ++i)
                    said += "  | " + Output()[i] + "\n";
                std::printf("The IDE's output of the step \"%s\" of %s:\n%s", step.what, row.name, said.c_str());
            }
        }
        provider.uninitialize(s.context);
        EXPECT_EQ(hostDirectory, CurrentDirectory()) << "after SccUninitialize";
    }

    // Adds a commitinfo line that refuses every commit to modules matching `pattern`, or
    // takes the lines this test added out again (empty pattern).
    void RefuseCommits(const std::string& pattern) {
        // A fresh folder for each change, so an earlier checkout of the administrative files is
        // not in the way.
        const std::string folder = "admin-" + std::to_string(GetTickCount());
        ASSERT_EQ(0, reference.Run(".", {"-Q", "-d", aliceRoot, "checkout", "-d", folder, "CVSROOT/commitinfo"}).code);
        std::string path = reference.Path(folder) + "\\commitinfo";
        std::string text;
        ReadFileText(path, text);
        // Written in front of the added rule. Everything from this marker to the end of the file
        // is cut off first, so a second call replaces the rule instead of adding another, and one
        // left by a broken run disappears too.
        const std::string marker = "# refused by IdeTruthTest\n";
        size_t added = text.find(marker);
        if (added != std::string::npos)
            text = text.substr(0, added);
        // For "truth_refused_" this writes "^truth_refused_ /bin/false". cvs runs the program for
        // commits in folders whose repository path matches, and the non-zero exit of /bin/false
        // refuses them. Other modules are not affected.
        if (!pattern.empty())
            text += marker + "^" + pattern + " /bin/false\n";
        WriteBytes(path, text);
        // cvs rebuilds its administrative files when a change to them is committed, so the rule
        // holds from the next command on.
        ReferenceResult committed =
            reference.Run(folder, {"-Q", "-d", aliceRoot, "commit", "-m", "commitinfo for a test", "commitinfo"});
        ASSERT_EQ(0, committed.code) << committed.err;
    }

    // The values of the server's fixture.env by name, such as CVSROOT_ALICE and REPO.
    std::map<std::string, std::string> server;
    ReferenceClient reference{SERVER_DIR};
    std::string root, aliceRoot, bobRoot, program_;
    std::unique_ptr<DialogWatcher> logins, alerts;
};

// Searches all lines since the list was last cleared. A step that wants to judge a single call
// clears the list just before it.
bool OutputHas(const std::string& part) {
    for (const std::string& line : Output())
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

// ---- Rows of the faults once reproduced, data first ----

TEST_F(IdeTruthTest, DataIsNeverLostNorPublished) {
    const std::vector<Row> rows = {
        {"remove-keeps-users-bak",
         {{"guide.txt", "guide\n"}},
         {},
         {{"the user keeps a file of the backup's name",
           [](Session& s) {
               // The name is one the provider could pick for its own backup of guide.txt while it
               // removes it; the user's text must survive that.
               WriteBytes(s.At("guide.txt.~bak"), "my own notes\n");
               return s.Remove({"guide.txt"});
           },
           SCC_OK,
           [](Session& s) {
               EXPECT_EQ("my own notes\n", TextOf(s.At("guide.txt.~bak")));
               // The line is gone altogether. A removal that was only scheduled would still have
               // one, with a minus sign before the revision.
               EXPECT_EQ("", EntryLine(s.wc, "guide.txt"));
           }}}},
    };
    for (const Row& row : rows)
        RunRow(row);
}

TEST_F(IdeTruthTest, ARemovalTheServerRefusesIsTakenBack) {
    // Matches because the row is called "refused" and MakeWorkingCopy puts "truth_" before the
    // name and an underscore after it.
    const std::string pattern = "truth_refused_";
    RefuseCommits(pattern);
    Row row{"refused",
            {{"guide.txt", "guide\n"}, {"other.txt", "other\n"}},
            {{"AUTOCOMMIT", "1"}},
            {{"remove, commit refused",
              [](Session& s) { return s.Remove({"guide.txt"}); },
              SCC_E_NONSPECIFICERROR,
              [](Session& s) {
                  EXPECT_EQ("guide\n", TextOf(s.At("guide.txt")));
                  std::string revision = EntryField(EntryLine(s.wc, "guide.txt"), 1);
                  EXPECT_EQ("1.1.1.1", revision) << "the entry is as before the removal";
              }},
             {"undo check-out answers for what it did",
              [](Session& s) { return s.Uncheckout({"guide.txt"}); },
              SCC_OK,
              [](Session& s) { EXPECT_EQ("guide\n", TextOf(s.At("guide.txt"))); }}}};
    RunRow(row);
    // Reached even if the row failed, because a failed ASSERT in RunRow returns only from RunRow.
    // The rule must not stay in the repository.
    RefuseCommits("");
}

TEST_F(IdeTruthTest, BindingToAModuleThatExistsNeverImportsOverIt) {
    WriteSettings({});
    Provider provider;
    ASSERT_TRUE(provider.Load());
    Session s;
    s.provider = &provider;
    // Has no steps and serves only to fill the module; the project is opened by this test itself.
    Row row{"bind", {{"a.c", "int a;\n"}, {"b.c", "int b;\n"}}, {}, {}};
    MakeWorkingCopy(s, row);
    ASSERT_FALSE(HasFatalFailure());
    // A new folder, not a working copy, with a local a.c of its own.
    ScratchFolder outer{"pendra-truth-bind"};
    const std::string folder = outer.Path() + "\\bound";
    CreateDirectoryA(folder.c_str(), nullptr);
    WriteBytes(folder + "\\a.c", "int mine;\n");
    // Must exist before getProjPath is called, since that call does not return until its window is
    // answered.
    DialogWatcher connect(kConnectCaption, [&](HWND dialog) {
        SetText(dialog, IDC_CONNECT_CVSROOT, root);
        SetText(dialog, IDC_CONNECT_MODULE, s.module);
        PressButton(dialog, IDOK);
    });
    s.context = provider.NewContext();
    ASSERT_NE(nullptr, s.context);
    const std::string hostDirectory = CurrentDirectory();
    char user[SCC_USER_LEN] = "", project[SCC_PRJPATH_LEN] = "", aux[SCC_PRJPATH_LEN] = "", local[MAX_PATH];
    std::strcpy(local, folder.c_str());
    BOOL isNew = FALSE;
    // isNew goes in as FALSE, so the IDE asks for an existing project and not for a new one. An
    // import of the differing a.c would have added a revision to the repository, which the list
    // below would show.
    EXPECT_EQ(SCC_OK, provider.getProjPath(s.context, nullptr, user, project, local, aux, FALSE, &isNew));
    EXPECT_EQ(hostDirectory, CurrentDirectory());
    // The repository is as it was: nothing imported over it.
    EXPECT_EQ("a.c 1.1.1.1\nb.c 1.1.1.1\n", RepositoryFiles(s));
    // The module's a.c is in place, the user's own kept beside it.
    EXPECT_EQ("int a;\n", TextOf(folder + "\\a.c"));
    // The user's text moves aside under a name that FilesOnDisk also leaves out of the glyph
    // comparison.
    EXPECT_EQ("int mine;\n", TextOf(folder + "\\a.c.in-the-way"));
    EXPECT_EQ("int b;\n", TextOf(folder + "\\b.c"));
    provider.uninitialize(s.context);
}

// ---- Wrong successes ----

TEST_F(IdeTruthTest, CommandsAnswerForEachFile) {
    // In the first row loose.txt and the folder "plain" are made by one step and used by those
    // after it. Its last step shows that one unknown name decides the answer for the whole list,
    // yet the known file is still handled.
    const std::vector<Row> rows = {
        {"not-controlled",
         {{"main.c", "int main;\n"}},
         {{"INDEPENDENTMODE", "0"}},
         {{"get of an unversioned file",
           [](Session& s) {
               WriteBytes(s.At("loose.txt"), "not added\n");
               return s.Get({"loose.txt"});
           },
           SCC_E_FILENOTCONTROLLED,
           [](Session& s) { EXPECT_EQ("not added\n", TextOf(s.At("loose.txt"))); }},
          {"check-out of an unversioned file",
           [](Session& s) { return s.Checkout({"loose.txt"}); },
           SCC_E_FILENOTCONTROLLED,
           [](Session& s) { EXPECT_EQ("not added\n", TextOf(s.At("loose.txt"))); }},
          {"undo check-out of an unversioned file",
           [](Session& s) { return s.Uncheckout({"loose.txt"}); },
           SCC_E_FILENOTCONTROLLED,
           [](Session& s) { EXPECT_EQ("not added\n", TextOf(s.At("loose.txt"))); }},
          {"get of a name that exists nowhere", [](Session& s) { return s.Get({"ghost.txt"}); },
           SCC_E_FILENOTCONTROLLED, nullptr},
          {"check-out of a name that exists nowhere", [](Session& s) { return s.Checkout({"ghost.txt"}); },
           SCC_E_FILENOTCONTROLLED, [](Session& s) { EXPECT_FALSE(PathExists(s.At("ghost.txt"))); }},
          {"undo check-out of a name that exists nowhere", [](Session& s) { return s.Uncheckout({"ghost.txt"}); },
           SCC_E_FILENOTCONTROLLED, nullptr},
          {"get of a folder passed as a file",
           [](Session& s) {
               CreateDirectoryA(s.At("plain").c_str(), nullptr);
               return s.Get({"plain"});
           },
           SCC_E_FILENOTCONTROLLED, nullptr},
          {"check-out of a folder passed as a file", [](Session& s) { return s.Checkout({"plain"}); },
           SCC_E_FILENOTCONTROLLED, nullptr},
          {"undo check-out of a folder passed as a file", [](Session& s) { return s.Uncheckout({"plain"}); },
           SCC_E_FILENOTCONTROLLED, nullptr},
          {"a list that mixes a controlled file with an unknown one",
           [](Session& s) { return s.Checkout({"main.c", "ghost.txt"}); }, SCC_E_FILENOTCONTROLLED,
           [](Session& s) { EXPECT_EQ(0x1003, s.Glyph("main.c") & 0x1003) << "the known file is checked out"; }}}},
        {"remove-held-open",
         {{"guide.txt", "guide\n"}},
         {{"AUTOCOMMIT", "0"}},
         {{"remove of a file another program holds open",
           [](Session& s) {
               // Opened without FILE_SHARE_DELETE, so Windows refuses to delete or rename the file
               // while the handle is open.
               HANDLE held = CreateFileA(s.At("guide.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, 0, nullptr);
               SCCRTN result = s.Remove({"guide.txt"});
               // Closed before the step returns, so the checks and the glyph comparison see the
               // file without the lock.
               CloseHandle(held);
               return result;
           },
           SCC_E_NONSPECIFICERROR,
           [](Session& s) {
               EXPECT_EQ("guide\n", TextOf(s.At("guide.txt")));
               // The removal must not be left half done, with the file still there but its entry
               // marked as removed.
               EXPECT_EQ("1.1.1.1", EntryField(EntryLine(s.wc, "guide.txt"), 1));
           }}}},
        {"conflict",
         {{"main.c", "int main(void)\n{\n    return 0;\n}\n"}},
         {},
         {{"get that merges with conflicts",
           [](Session& s) {
               // Both users change the same line, alice to "return 1;" and bob to "return 2;", so
               // cvs cannot merge them and has to write conflict markers.
               WriteBytes(s.At("main.c"), "int main(void)\n{\n    return 1;\n}\n");
               std::string bob = s.test->Bob(s, {"update"});
               WriteBytes(bob + "\\main.c", "int main(void)\n{\n    return 2;\n}\n");
               s.test->Bob(s, {"commit", "-m", "bob's return"});
               // From here on the output holds only the lines of the get, which is what OutputHas
               // is asked about afterwards.
               Output().clear();
               return s.Get({"main.c"});
           },
           SCC_E_FIXMERGE,
           [](Session& s) {
               EXPECT_NE(std::string::npos, TextOf(s.At("main.c")).find("<<<<<<<"));
               EXPECT_TRUE(OutputHas("main.c")) << "the output names the file";
               EXPECT_EQ(SCC_STATUS_MERGED, s.Glyph("main.c") & SCC_STATUS_MERGED);
           }}}},
        {"cancelled-comment",
         {{"main.c", "int main;\n"}},
         {{"USECOMMENTS", "1"}},
         {{"check-in whose comment window is cancelled",
           [](Session& s) {
               WriteBytes(s.At("main.c"), "int main2;\n");
               // Lives until the step returns, which covers the check-in whose window it cancels.
               DialogWatcher comment(kCommentCaption, [](HWND dialog) { PressButton(dialog, IDCANCEL); });
               return s.Checkin({"main.c"});
           },
           SCC_I_OPERATIONCANCELED,
           [](Session& s) { EXPECT_EQ("main.c 1.1.1.1\n", s.test->RepositoryFiles(s)); }}}},
        {"undo-of-modified",
         {{"b.txt", "beta\n"}},
         {{"INDEPENDENTMODE", "0"}},
         {{"check out", [](Session& s) { return s.Checkout({"b.txt"}); }, SCC_OK, nullptr},
          {"undo check-out of the modified file asks nothing more",
           [](Session& s) {
               WriteBytes(s.At("b.txt"), "changed\n");
               // The count is compared with its value before the call and not with zero, because
               // the watcher is shared by all rows of this test.
               int before = s.test->alerts->Seen();
               SCCRTN result = s.Uncheckout({"b.txt"});
               EXPECT_EQ(before, s.test->alerts->Seen()) << "a second question appeared";
               return result;
           },
           SCC_OK,
           [](Session& s) {
               EXPECT_EQ("beta\n", TextOf(s.At("b.txt")));
               // Equality is stricter than the letter rules: no check-out bit may remain, which
               // the rule for ' ' would let pass.
               EXPECT_EQ(SCC_STATUS_CONTROLLED, s.Glyph("b.txt"));
           }}}},
    };
    for (const Row& row : rows)
        RunRow(row);
}

// ---- Status against the reference, the text kind of an added file ----

TEST_F(IdeTruthTest, StatusAndAddedFilesMatchTheReference) {
    // The first step of "status" calls no export; it answers with the success of the deletion, and
    // the status afterwards is what counts. The reference prints 'U' for the lost file, which is
    // absent, so the rule with `missing` set applies.
    const std::vector<Row> rows = {
        {"status",
         {{"lost.txt", "lost\n"}, {"old.txt", "old\n"}, {"kept.txt", "kept\n"}},
         {{"AUTOCOMMIT", "0"}},
         {{"a controlled file deleted on disk",
           [](Session& s) { return DeleteFileA(s.At("lost.txt").c_str()) ? SCC_OK : SCC_E_NONSPECIFICERROR; },
           SCC_OK,
           [](Session& s) { EXPECT_EQ(SCC_STATUS_DELETED, s.Glyph("lost.txt") & SCC_STATUS_DELETED); }},
          {"the old name after a rename", [](Session& s) { return s.Rename("old.txt", "new.txt"); }, SCC_OK,
           [](Session& s) { EXPECT_EQ(SCC_STATUS_DELETED, s.Glyph("old.txt") & SCC_STATUS_DELETED); }}}},
        {"accented-text",
         {{"keep.c", "int keep;\n"}},
         {},
         {{"add a text file with an accented letter (code page 1252)",
           [](Session& s) {
               // The single byte E9 is an accented letter in code page 1252 but no valid UTF-8
               // before a semicolon; the next file has the same letter as the two bytes C3 A9.
               // Both have to count as text.
               WriteBytes(s.At("cafe.c"), "int caf\xE9;\r\n");
               WriteBytes(s.At("utf8.c"), "int caf\xC3\xA9;\r\n");
               // The length is given because the bytes contain zeros; without it the string would
               // end after the first byte.
               WriteBytes(s.At("data.bin"), std::string("\x01\x00\x02\x00", 4));
               return s.Add({"cafe.c", "utf8.c", "data.bin"});
           },
           SCC_OK,
           [](Session& s) {
               // Field 3 holds the options. It is empty for a text file and "-kb" for a binary
               // one, whose line ends cvs leaves alone.
               EXPECT_EQ("", EntryField(EntryLine(s.wc, "cafe.c"), 3));
               EXPECT_EQ("", EntryField(EntryLine(s.wc, "utf8.c"), 3));
               EXPECT_EQ("-kb", EntryField(EntryLine(s.wc, "data.bin"), 3));
           }}}},
    };
    for (const Row& row : rows)
        RunRow(row);
}

// ---- The everyday cycle, with the glyphs checked after each step ----

TEST_F(IdeTruthTest, TheEverydayCycle) {
    Row row{"everyday",
            {{"main.c", "int main;\n"}, {"b.txt", "beta\n"}, {"gone.txt", "gone\n"}, {"old.txt", "old\n"}},
            {{"INDEPENDENTMODE", "0"}, {"AUTOCOMMIT", "1"}},
            {{"check out", [](Session& s) { return s.Checkout({"main.c"}); }, SCC_OK,
              [](Session& s) { EXPECT_EQ(0x1003, s.Glyph("main.c")); }},
             {"edit and check in",
              [](Session& s) {
                  WriteBytes(s.At("main.c"), "int main2;\n");
                  return s.Checkin({"main.c"});
              },
              SCC_OK,
              [](Session& s) {
                  EXPECT_NE(std::string::npos, s.test->RepositoryFiles(s).find("main.c 1.2\n"));
                  EXPECT_EQ(SCC_STATUS_CONTROLLED, s.Glyph("main.c"));
              }},
             {"get another user's change",
              [](Session& s) {
                  std::string bob = s.test->Bob(s, {"update"});
                  WriteBytes(bob + "\\b.txt", "bob's beta\n");
                  s.test->Bob(s, {"commit", "-m", "bob"});
                  return s.Get({"b.txt"});
              },
              SCC_OK, [](Session& s) { EXPECT_EQ("bob's beta\n", TextOf(s.At("b.txt"))); }},
             {"add in a new folder",
              [](Session& s) {
                  // The folder is unknown to cvs, so the provider has to add it before it can add
                  // the file in it.
                  CreateDirectoryA(s.At("newdir").c_str(), nullptr);
                  WriteBytes(s.At("newdir\\n.c"), "int n;\n");
                  return s.Add({"newdir\\n.c"});
              },
              SCC_OK,
              [](Session& s) { EXPECT_NE(std::string::npos, s.test->RepositoryFiles(s).find("n.c 1.1\n")); }},
             {"remove", [](Session& s) { return s.Remove({"gone.txt"}); }, SCC_OK,
              [](Session& s) { EXPECT_EQ(std::string::npos, s.test->RepositoryFiles(s).find("gone.txt")); }},
             {"rename", [](Session& s) { return s.Rename("old.txt", "renamed.txt"); }, SCC_OK, nullptr},
             {"check out and undo",
              [](Session& s) {
                  SCCRTN out = s.Checkout({"b.txt"});
                  WriteBytes(s.At("b.txt"), "scratch\n");
                  SCCRTN undone = s.Uncheckout({"b.txt"});
                  // The first failure is the one returned, so a refused check-out cannot hide
                  // behind an undo that succeeded.
                  return out == SCC_OK ? undone : out;
              },
              SCC_OK,
              [](Session& s) {
                  // The text comes from bob's commit in an earlier step, so this expectation
                  // depends on the order of the steps.
                  EXPECT_EQ("bob's beta\n", TextOf(s.At("b.txt")));
                  EXPECT_EQ(SCC_STATUS_CONTROLLED, s.Glyph("b.txt"));
              }}}};
    RunRow(row);
}

// ---- Two contexts, a server that is gone, a Get cancelled half-way ----

TEST_F(IdeTruthTest, ContextsServersAndCancel) {
    const std::vector<Row> rows = {
        {"two-contexts",
         {{"main.c", "int main;\n"}},
         {},
         {{"a second context on the same working copy checks out what the first sees",
           [](Session& s) {
               void* second = s.provider->NewContext();
               char user[SCC_USER_LEN] = "", project[SCC_PRJPATH_LEN] = "", aux[SCC_PRJPATH_LEN] = "";
               std::strcpy(project, s.module.c_str());
               s.provider->openProject(second, nullptr, user, project, s.wc.c_str(), aux, "", &CollectOutput, 0);
               std::string path = s.At("main.c");
               LPCSTR name = path.c_str();
               SCCRTN result = s.provider->checkout(second, nullptr, 1, &name, "", 0, nullptr);
               // The second context is gone before the first is asked, so the first must learn of
               // the check-out from the working copy and not from a call of its own.
               s.provider->uninitialize(second);
               return result;
           },
           SCC_OK, [](Session& s) { EXPECT_EQ(0x1003, s.Glyph("main.c")); }}}},
        {"server-down",
         {{"main.c", "int main;\n"}},
         {},
         {{"get while the server is unreachable",
           [](Session& s) {
               // Nothing listens on port 1 of the loopback address.
               std::string unreachable = ":pserver:alice@127.0.0.1:1/nowhere";
               // Both the working copy's CVS\Root and the project's root are pointed at the
               // unreachable server, so the real one is reached by neither way.
               std::string path = s.At("CVS\\Root");
               std::string saved;
               ReadFileText(path, saved);
               WriteBytes(path, unreachable + "\n");
               // A context of its own, so the row's context stays bound to the real server for the
               // glyph comparison.
               void* other = s.provider->NewContext();
               char user[SCC_USER_LEN] = "", project[SCC_PRJPATH_LEN] = "", aux[SCC_PRJPATH_LEN] = "";
               std::strcpy(project, s.module.c_str());
               std::strcpy(aux, unreachable.c_str());
               s.provider->openProject(other, nullptr, user, project, s.wc.c_str(), aux, "", &CollectOutput, 0);
               std::string file = s.At("main.c");
               LPCSTR name = file.c_str();
               SCCRTN result = s.provider->get(other, nullptr, 1, &name, 0, nullptr);
               s.provider->uninitialize(other);
               // Put back before the step returns, because the glyph comparison that follows works
               // on the same working copy.
               WriteBytes(path, saved);
               return result;
           },
           SCC_E_NONSPECIFICERROR, [](Session& s) { EXPECT_EQ("int main;\n", TextOf(s.At("main.c"))); }}}},
    };
    for (const Row& row : rows)
        RunRow(row);
}

// A module of a thousand files in twenty folders, for a get that takes long enough to be
// broken off half-way; each file holds its own line `lines` times.
std::string ManyFilesText(int folder, int file, int lines) {
    // The text depends only on the arguments, so ExpectWhatArrivedIsWhole can build it again and
    // compare. Folder 3 and file 7 give "file 7 of folder 3".
    std::string line = "file " + std::to_string(file) + " of folder " + std::to_string(folder) + "\n", text;
    for (int i = 0; i < lines; ++i)
        text += line;
    return text;
}
std::vector<std::pair<std::string, std::string>> ManyFiles(int lines) {
    std::vector<std::pair<std::string, std::string>> many;
    for (int d = 0; d < 20; ++d)
        for (int f = 0; f < 50; ++f)
            many.push_back({"d" + std::to_string(d) + "/f" + std::to_string(f) + ".txt", ManyFilesText(d, f, lines)});
    return many;
}
// The folders go, so the get has a thousand files to bring back.
void RemoveManyFilesFolders(Session& s) {
    for (int d = 0; d < 20; ++d) {
        // pFrom is a list of names ended by a second zero. c_str() supplies one and the character
        // added here the other; without it the shell would read on behind the name.
        std::string from = s.At("d" + std::to_string(d)) + std::string(1, '\0');
        SHFILEOPSTRUCTA op = {};
        op.wFunc = FO_DELETE;
        op.pFrom = from.c_str();
        // No confirmation or progress window may appear, as nobody would answer it.
        op.fFlags = FOF_NO_UI;
        SHFileOperationA(&op);
    }
}
// Whatever arrived is whole, every file the Entries name is there, and the get was cut short.
void ExpectWhatArrivedIsWhole(Session& s, int lines) {
    // Both tests that break off a get use this, with the same `lines` they gave to ManyFiles; a
    // different number would make every file look damaged.
    int whole = 0;
    for (int d = 0; d < 20; ++d)
        for (int f = 0; f < 50; ++f) {
            const std::string folder = s.At("d" + std::to_string(d));
            const std::string name = "f" + std::to_string(f) + ".txt";
            const std::string path = folder + "\\" + name;
            if (!EntryLine(folder, name).empty()) {
                EXPECT_TRUE(PathExists(path)) << path << " has an Entries line but is not there";
            }
            // A file that did not arrive is fine, provided it has no Entries line either.
            if (!PathExists(path))
                continue;
            EXPECT_EQ(ManyFilesText(d, f, lines), TextOf(path)) << path;
            ++whole;
        }
    // With all 1000 files there the get would have finished before it was broken off, and the test
    // would have shown nothing.
    EXPECT_LT(whole, 1000) << "the get was not cut short";
}

TEST_F(IdeTruthTest, ACancelledGetOfManyFilesSaysSo) {
    Row row{"cancelled-get",
            ManyFiles(1),
            {{"HIDESTATUSUI", "0"}},
            {{"get of many files, cancelled half-way",
              [](Session& s) {
                  RemoveManyFilesFolders(s);
                  // Shared by two threads. `done` ends the watcher when the get returns without a
                  // window ever being found.
                  std::atomic<bool> pressed{false}, done{false};
                  // Taken before the thread starts, so only lines that arrive during this get are
                  // counted.
                  const size_t start = g_outputLines;
                  // Plays the user on a second thread, because the get keeps this one busy until
                  // it ends.
                  std::thread user([&] {
                      while (!done && !pressed) {
                          // More than sixty new lines show that the get is well under way; only
                          // then is Cancel looked for. A window with the caption but without that
                          // button is passed over.
                          if (g_outputLines > start + 60)
                              for (HWND window : FindOwnWindows(kStatusCaption))
                                  if (GetDlgItem(window, IDC_STATUS_CANCEL)) {
                                      PressButton(window, IDC_STATUS_CANCEL);
                                      pressed = true;
                                  }
                          Sleep(10);
                      }
                  });
                  // Passes the working copy's full path, which OnFiles leaves as it is, and asks
                  // for everything below it.
                  SCCRTN result = s.Get({s.wc}, SCC_GET_RECURSIVE);
                  done = true;
                  // The thread refers to local variables, so it must have ended before they go out
                  // of scope.
                  user.join();
                  EXPECT_TRUE(pressed) << "no status window to cancel, or the get ended first";
                  return result;
              },
              SCC_I_OPERATIONCANCELED, [](Session& s) { ExpectWhatArrivedIsWhole(s, 1); }}},
            false};
    RunRow(row);
}

// The server's process dies half-way through a get: the IDE hears of a failure, not of a
// success or a cancel, and no file is left cut.
TEST_F(IdeTruthTest, AGetWhoseConnectionIsCutSaysItFailed) {
    // 25 KB a file: far more than the sockets' buffers hold, so the server is still
    // sending when it dies.
    Row row{"cut-get",
            ManyFiles(1000),
            {},
            {{"get of many files, the server killed half-way",
              [](Session& s) {
                  RemoveManyFilesFolders(s);
                  // The killer runs on the Unix side, so it acts while the get is under way: it
                  // waits for twenty files to arrive, then kills this fixture's password
                  // server processes (not the listener, whose command line starts with socat;
                  // read from /proc, so no process tools are needed).
                  std::string wc = s.wc.substr(2);
                  for (char& c : wc)
                      if (c == '\\')
                          c = '/';
                  // Waits for at most 6000 rounds of 0.02 seconds, two minutes and the time of the
                  // searches. Arguments in /proc/PID/cmdline are separated by zero bytes, which tr
                  // turns into blanks so that the pattern can match. The last test is the script's
                  // exit code: it is zero only if at least one process was killed.
                  const std::string script =
                      "for i in $(seq 1 6000); do\n"
                      "  n=$(find '" + wc + "' -name 'f*.txt' | wc -l)\n"
                      "  [ \"$n\" -ge 20 ] && break\n"
                      "  sleep 0.02\n"
                      "done\n"
                      "echo \"files before the cut: $n\"\n"
                      "killed=0\n"
                      "for p in /proc/[0-9]*; do\n"
                      "  case \"$(tr '\\000' ' ' < $p/cmdline 2>/dev/null)\" in\n"
                      "    'cvs -f --allow-root=" + s.test->server["REPO"] + " pserver'*) kill -9 ${p#/proc/} && killed=$((killed + 1)) ;;\n"
                      "  esac\n"
                      "done\n"
                      "[ $killed -gt 0 ]\n";
                  // Written by the other thread and read only after join().
                  UnixResult killer;
                  std::thread cut([&] { killer = RunUnix(script, SERVER_DIR); });
                  SCCRTN result = s.Get({s.wc}, SCC_GET_RECURSIVE);
                  cut.join();
                  // Without this a get that failed for some other reason would pass for one that
                  // was cut.
                  EXPECT_EQ(0, killer.code) << "the server was not killed: " << killer.output;
                  return result;
              },
              SCC_E_NONSPECIFICERROR, [](Session& s) { ExpectWhatArrivedIsWhole(s, 1000); }}},
            false};
    RunRow(row);
}

} // namespace
