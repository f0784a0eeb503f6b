/*
 * Drives a source-control provider through its Scc exports as an IDE would, turning text commands
 * into calls and writing the calls and their outcomes to the transcript. Start obtains the context
 * that later calls pass along, Run sends a command to its handler by verb, and Stop closes the
 * project and gives the context up. To reach the provider, a handler resolves the export, makes
 * the call with absolute names and lets Finish turn the result into an exit status. A successful
 * Open sets the project folder that later relative names and shortened output are measured from.
 */
#include "HostSession.h"

#include "api/SccApi.h"

#include <algorithm>
#include <cstdio>

namespace scchost {
namespace {

HostSession* g_session = nullptr; // the text-out callback carries no user data
// OnTextOut writes through this pointer, which the constructor sets and the destructor clears.
// Output that arrives with no session alive is dropped, and a second session would take over the
// first one's output, so one may live at a time.
Transcript* g_transcript = nullptr;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string ListOf(const std::vector<std::string>& names) {
    if (names.size() == 1)
        return Quoted(names[0]);
    return std::to_string(names.size()) + " names";
}

// The result borrows the characters of names, so it stays valid only while that vector lives
// unchanged; callers keep both until the provider call returns.
std::vector<LPCSTR> Pointers(const std::vector<std::string>& names) {
    std::vector<LPCSTR> pointers;
    for (const std::string& name : names)
        pointers.push_back(name.c_str());
    return pointers;
}

// Copies text into a host buffer of the standard's size; false when it does not fit.
bool Fill(char* buffer, size_t size, const std::string& text) {
    // Equality is refused too, because the terminating zero needs a place: a 301-byte buffer takes
    // 300 characters. On refusal the buffer is left as it was.
    if (text.size() >= size)
        return false;
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = '\0';
    return true;
}

bool IsFolder(const std::string& path) {
    // A path that does not exist counts as no folder, so Status passes it on as a file name and a
    // deleted file can still be asked about.
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

HostSession::HostSession(ProviderLibrary& provider, Transcript& transcript, HWND hostWindow)
    : m_provider(provider), m_transcript(transcript), m_hostWindow(hostWindow) {
    g_session = this;
    g_transcript = &transcript;
}

HostSession::~HostSession() {
    // Stop comes first because closing the project or uninitialising may still send text through
    // OnTextOut, which needs the transcript pointer.
    Stop();
    g_session = nullptr;
    g_transcript = nullptr;
}

int HostSession::MissingExport(const std::string& error) {
    m_transcript.Line("scchost: " + error);
    return kExitProvider;
}

int HostSession::Start() {
    std::string error;
    decltype(&::SccInitialize) initialize = nullptr;
    if (!m_provider.Resolve("SccInitialize", initialize, error))
        return MissingExport(error);
    decltype(&::SccGetVersion) version = nullptr;
    if (m_provider.Resolve("SccGetVersion", version, error)) {
        LONG v = version();
        m_transcript.Line("SccGetVersion = " + std::to_string(HIWORD(v)) + "." + std::to_string(LOWORD(v)));
    }
    char name[SCC_NAME_LEN + 1] = {0};
    char auxLabel[SCC_AUXLABEL_LEN + 1] = {0};
    LONG caps = 0, checkoutCommentLen = 0, commentLen = 0;
    long result = initialize(&m_context, m_hostWindow, "scchost", name, &caps, auxLabel, &checkoutCommentLen,
                             &commentLen);
    char details[160];
    snprintf(details, sizeof(details), "provider \"%s\", capabilities 0x%08lX, comment lengths %ld/%ld", name,
             static_cast<unsigned long>(caps), static_cast<long>(checkoutCommentLen), static_cast<long>(commentLen));
    m_transcript.Line("SccInitialize = " + ResultName(result) + ": " + details);
    // Success needs both SCC_OK and a context. Otherwise the pointer is cleared, so that Stop
    // makes no close or uninitialise call for a failed start.
    if (result != SCC_OK || !m_context) {
        m_context = nullptr;
        m_transcript.Line("FAILED: SccInitialize returned " + ResultName(result));
        return kExitProvider;
    }
    return kExitOk;
}

void HostSession::Stop() {
    // A null context means not started, failed to start or already stopped, so the destructor's
    // Stop after an explicit one does nothing.
    if (!m_context)
        return;
    std::string error;
    if (m_projectOpen) {
        decltype(&::SccCloseProject) closeProject = nullptr;
        if (m_provider.Resolve("SccCloseProject", closeProject, error))
            m_transcript.Line("SccCloseProject = " + ResultName(closeProject(m_context)));
        m_projectOpen = false;
    }
    decltype(&::SccUninitialize) uninitialize = nullptr;
    if (m_provider.Resolve("SccUninitialize", uninitialize, error))
        m_transcript.Line("SccUninitialize = " + ResultName(uninitialize(m_context)));
    m_context = nullptr;
}

int HostSession::Run(const HostCommand& command) {
    // Finish prints the recent provider lines on a failure; forgetting the older ones here keeps
    // an earlier command's output from being shown as its cause.
    m_transcript.ForgetProviderLines();
    // The handlers index args directly, so a command must arrive with the arguments its verb
    // needs, such as two for rename and one for open.
    const std::string& v = command.verb;
    int status = kExitOk;
    if (v == "echo") {
        std::string text;
        for (const std::string& word : command.args)
            text += (text.empty() ? "" : " ") + word;
        m_transcript.Line("# " + text);
    } else if (v == "edit") {
        status = Edit(command);
    } else if (v == "open") {
        status = Open(command);
    } else if (v == "bind") {
        status = Bind(command);
    } else if (v == "close") {
        status = Close(command);
    } else if (v == "status") {
        status = Status(command);
    } else if (v == "dirstatus") {
        status = DirStatus(command);
    } else if (v == "populate") {
        status = Populate(command);
    } else if (v == "rename") {
        status = Rename(command);
    } else if (v == "diff") {
        status = Diff(command);
    } else if (v == "properties") {
        status = Properties(command);
    } else if (v == "options") {
        status = Options(command);
    } else if (v == "settings") {
        status = Settings(command);
    } else {
        status = FileCommand(command);
    }
    PumpMessages();
    return status;
}

int HostSession::Finish(const char* exportName, long result, const HostCommand& command) {
    // With a name in --expect that ResultFromName accepts, only exactly that result passes, so
    // SCC_OK fails a command expected to be refused. Without one, any result from 0 up passes,
    // which takes in the positive SCC_I_ codes such as a cancelled operation; SCC errors are
    // negative.
    long expected = 0;
    bool hasExpectation = command.Has("--expect") && ResultFromName(command.Option("--expect"), expected);
    bool ok = hasExpectation ? result == expected : result >= 0;
    m_transcript.Line(std::string("  = ") + ResultName(result) + (hasExpectation && ok ? " (as expected)" : ""));
    if (ok)
        return kExitOk;
    std::string line = std::string("FAILED: ") + exportName + " returned " + ResultName(result) + " (" +
                       std::to_string(result) + ")";
    if (hasExpectation)
        line += ", expected " + ResultName(expected);
    m_transcript.Line(line);
    auto recent = m_transcript.RecentProviderLines();
    if (!recent.empty()) {
        m_transcript.Line("  the provider's last output:");
        for (const std::string& text : recent)
            m_transcript.Line("    " + text);
    }
    return kExitCallFailed;
}

int HostSession::Open(const HostCommand& command) {
    std::string error;
    decltype(&::SccOpenProject) openProject = nullptr;
    if (!m_provider.Resolve("SccOpenProject", openProject, error))
        return MissingExport(error);
    std::string local = FullPath(command.args[0]);
    char user[SCC_USER_LEN + 1] = {0};
    char project[SCC_PRJPATH_LEN + 1] = {0};
    char aux[SCC_PRJPATH_LEN + 1] = {0};
    if (!Fill(project, sizeof(project), command.Option("--project")) || !Fill(aux, sizeof(aux), command.Option("--aux"))) {
        m_transcript.Line("scchost: a project name or CVSROOT longer than the API's 300 characters");
        return kExitUsage;
    }
    LONG flags = command.Has("--create") ? static_cast<LONG>(SCC_OP_CREATEIFNEW) : 0;
    m_transcript.Line("SccOpenProject(" + Quoted(local) + ", project " + Quoted(project) + ", aux " +
                      Quoted(MaskCvsRoot(aux)) + (flags ? ", create if new" : "") + ")");
    long result = openProject(m_context, m_hostWindow, user, project, local.c_str(), aux, "", OnTextOut, flags);
    // The session moves to the new folder only on SCC_OK; after a failed open, relative names
    // still resolve against the previous one. m_projectOpen tells Stop that a close is due.
    if (result == SCC_OK) {
        m_projectOpen = true;
        m_projectFolder = local;
        m_transcript.Line("  project " + Quoted(project) + ", aux " + Quoted(MaskCvsRoot(aux)));
    }
    return Finish("SccOpenProject", result, command);
}

int HostSession::Bind(const HostCommand& command) {
    std::string error;
    decltype(&::SccGetProjPath) getProjPath = nullptr;
    if (!m_provider.Resolve("SccGetProjPath", getProjPath, error))
        return MissingExport(error);
    char user[SCC_USER_LEN + 1] = {0};
    char project[SCC_PRJPATH_LEN + 1] = {0};
    char local[MAX_PATH] = {0};
    char aux[SCC_PRJPATH_LEN + 1] = {0};
    std::string folder = FullPath(command.args[0]);
    std::string proposed = command.Has("--project") ? command.Option("--project") : std::string();
    // With no name given, the last component of the folder is proposed: C:\work\app gives "app".
    // An empty --project is treated the same way.
    if (proposed.empty()) {
        size_t slash = folder.find_last_of("\\/");
        proposed = slash == std::string::npos ? folder : folder.substr(slash + 1);
    }
    if (!Fill(project, sizeof(project), proposed) || !Fill(local, sizeof(local), folder) ||
        !Fill(aux, sizeof(aux), command.Option("--aux"))) {
        m_transcript.Line("scchost: a path, project name or CVSROOT longer than the API's buffers");
        return kExitUsage;
    }
    BOOL allowChangePath = command.Has("--change-path") ? TRUE : FALSE;
    BOOL isNew = FALSE;
    m_transcript.Line("SccGetProjPath(" + Quoted(local) + ", project " + Quoted(project) + ")");
    long result = getProjPath(m_context, m_hostWindow, user, project, local, aux, allowChangePath, &isNew);
    m_transcript.Line("  user " + Quoted(user) + ", project " + Quoted(project) + ", local " + Quoted(local) +
                      ", aux " + Quoted(MaskCvsRoot(aux)));
    // Anything but SCC_OK ends the bind here, without an open. A cancelled dialog is a positive
    // result, so Finish counts it as success unless --expect names another one.
    if (result != SCC_OK) {
        HostCommand done = command;
        if (result == SCC_I_OPERATIONCANCELED && !command.Has("--expect"))
            m_transcript.Line("  (cancelled: the project stays unbound)");
        return Finish("SccGetProjPath", result, done);
    }
    m_transcript.Line("  = SCC_OK");
    // The open uses the local path, project and aux as the provider left them, not as the command
    // gave them. --create lets it create a project that is still new, and --expect is passed on
    // because the open's result now decides the command.
    HostCommand open;
    open.verb = "open";
    open.args = {local};
    open.options["--project"] = project;
    open.options["--aux"] = aux;
    open.options["--create"] = "";
    if (command.Has("--expect"))
        open.options["--expect"] = command.Option("--expect");
    return Open(open);
}

int HostSession::Close(const HostCommand& command) {
    std::string error;
    decltype(&::SccCloseProject) closeProject = nullptr;
    if (!m_provider.Resolve("SccCloseProject", closeProject, error))
        return MissingExport(error);
    m_transcript.Line("SccCloseProject()");
    long result = closeProject(m_context);
    // Cleared whatever the provider answered, so Stop does not send a second close.
    // m_projectFolder stays, and later relative names and shortened paths still use it.
    m_projectOpen = false;
    return Finish("SccCloseProject", result, command);
}

int HostSession::Status(const HostCommand& command) {
    std::string error;
    decltype(&::SccQueryInfo) queryInfo = nullptr;
    if (!m_provider.Resolve("SccQueryInfo", queryInfo, error))
        return MissingExport(error);
    Names files;
    if (command.args.empty()) {
        if (m_projectFolder.empty()) {
            m_transcript.Line("scchost: status without names needs an open project");
            return kExitUsage;
        }
        files = FilesBelow(m_projectFolder);
    } else {
        // A folder is replaced by the files below it, while other paths go through as they are, in
        // the order given. A file named both directly and through its folder is asked about twice.
        for (const std::string& path : FullPaths(command.args)) {
            if (IsFolder(path)) {
                Names below = FilesBelow(path);
                files.insert(files.end(), below.begin(), below.end());
            } else {
                files.push_back(path);
            }
        }
    }
    // Starts at 0 for each file, so an entry the provider does not fill shows as 0x0000. The table
    // is printed even when the call fails, before Finish judges it.
    std::vector<LONG> status(files.size(), 0);
    auto names = Pointers(files);
    m_transcript.Line("SccQueryInfo(" + std::to_string(files.size()) + " files)");
    long result = queryInfo(m_context, static_cast<LONG>(files.size()), names.data(), status.data());
    PrintStatusTable(files, std::vector<long>(status.begin(), status.end()));
    return Finish("SccQueryInfo", result, command);
}

int HostSession::DirStatus(const HostCommand& command) {
    std::string error;
    decltype(&::SccDirQueryInfo) dirQueryInfo = nullptr;
    if (!m_provider.Resolve("SccDirQueryInfo", dirQueryInfo, error))
        return MissingExport(error);
    Names dirs = FullPaths(command.args);
    std::vector<LONG> status(dirs.size(), 0);
    auto names = Pointers(dirs);
    m_transcript.Line("SccDirQueryInfo(" + ListOf(dirs) + ")");
    long result = dirQueryInfo(m_context, static_cast<LONG>(dirs.size()), names.data(), status.data());
    for (size_t i = 0; i < dirs.size(); ++i) {
        char code[16];
        snprintf(code, sizeof(code), "0x%04lX", static_cast<unsigned long>(status[i]) & 0xFFFFUL);
        // -1 is tested on its own, because under the 16-bit mask it would read 0xFFFF. The blanks
        // pad it to the six characters of a code such as 0x0001, keeping the columns straight.
        m_transcript.Line("  " + std::string(status[i] == -1 ? "-1    " : code) + "  " + StatusNames(status[i]) +
                          "  " + Shown(dirs[i]));
    }
    return Finish("SccDirQueryInfo", result, command);
}

int HostSession::Populate(const HostCommand& command) {
    std::string error;
    decltype(&::SccPopulateList) populateList = nullptr;
    if (!m_provider.Resolve("SccPopulateList", populateList, error))
        return MissingExport(error);
    // The first argument names the command the list is meant for and the rest are paths, so at
    // least one argument must be there; begin() + 1 would otherwise pass the end.
    long number = 0;
    CommandNumber(command.args[0], number);
    Names paths = FullPaths(std::vector<std::string>(command.args.begin() + 1, command.args.end()));
    std::vector<LONG> status(paths.size(), 0);
    auto names = Pointers(paths);
    LONG flags = command.Has("--dir") ? static_cast<LONG>(SCC_PL_DIR) : 0;
    m_transcript.Line("SccPopulateList(" + command.args[0] + ", " + ListOf(paths) + (flags ? ", directories" : "") +
                      ")");
    // The provider answers in two ways: OnPopulate, given this session as its caller data, prints
    // files to add or drop as they come, and the status array holds what the table below shows.
    long result = populateList(m_context, number, static_cast<LONG>(paths.size()), names.data(), OnPopulate, this,
                               status.data(), flags);
    PrintStatusTable(paths, std::vector<long>(status.begin(), status.end()));
    return Finish("SccPopulateList", result, command);
}

int HostSession::FileCommand(const HostCommand& command) {
    const std::string& v = command.verb;
    Names files = FullPaths(command.args);
    auto names = Pointers(files);
    LONG count = static_cast<LONG>(files.size());
    std::string comment = command.Option("-m");
    std::string error;
    long number = 0;
    // The number is the key under which Options stored a block. Looking it up with count first
    // keeps a command without a block from leaving an empty entry in the map; it then gets null.
    CommandNumber(v, number);
    // As an IDE does: the option block the provider handed out for this command goes back to it.
    void* options = m_commandOptions.count(number) ? m_commandOptions[number] : nullptr;
    std::string what = "(" + ListOf(files) + (comment.empty() ? "" : ", comment " + Quoted(comment)) + ")";
    long result = 0;
    const char* exportName = "";
    if (v == "get") {
        decltype(&::SccGet) fn = nullptr;
        if (!m_provider.Resolve(exportName = "SccGet", fn, error))
            return MissingExport(error);
        // With --all or --recursive the names stand for folders, and the two flags may be
        // combined; with neither, the flags are 0 and the names are files.
        LONG flags = (command.Has("--all") ? static_cast<LONG>(SCC_GET_ALL) : 0) | (command.Has("--recursive") ? static_cast<LONG>(SCC_GET_RECURSIVE) : 0);
        m_transcript.Line(std::string(exportName) + what + (flags ? " on folders" : ""));
        result = fn(m_context, m_hostWindow, count, names.data(), flags, options);
    } else if (v == "checkout") {
        decltype(&::SccCheckout) fn = nullptr;
        if (!m_provider.Resolve(exportName = "SccCheckout", fn, error))
            return MissingExport(error);
        m_transcript.Line(std::string(exportName) + what);
        result = fn(m_context, m_hostWindow, count, names.data(), comment.c_str(), 0, options);
    } else if (v == "uncheckout") {
        decltype(&::SccUncheckout) fn = nullptr;
        if (!m_provider.Resolve(exportName = "SccUncheckout", fn, error))
            return MissingExport(error);
        m_transcript.Line(std::string(exportName) + what);
        result = fn(m_context, m_hostWindow, count, names.data(), 0, options);
    } else if (v == "checkin") {
        decltype(&::SccCheckin) fn = nullptr;
        if (!m_provider.Resolve(exportName = "SccCheckin", fn, error))
            return MissingExport(error);
        LONG flags = command.Has("--keep") ? static_cast<LONG>(SCC_KEEP_CHECKEDOUT) : 0;
        m_transcript.Line(std::string(exportName) + what + (flags ? " keeping them checked out" : ""));
        result = fn(m_context, m_hostWindow, count, names.data(), comment.c_str(), flags, options);
    } else if (v == "add") {
        decltype(&::SccAdd) fn = nullptr;
        if (!m_provider.Resolve(exportName = "SccAdd", fn, error))
            return MissingExport(error);
        std::vector<LONG> flags(files.size(), 0); // file type left to the provider
        m_transcript.Line(std::string(exportName) + what);
        result = fn(m_context, m_hostWindow, count, names.data(), comment.c_str(), flags.data(), options);
    } else if (v == "remove") {
        decltype(&::SccRemove) fn = nullptr;
        if (!m_provider.Resolve(exportName = "SccRemove", fn, error))
            return MissingExport(error);
        m_transcript.Line(std::string(exportName) + what);
        result = fn(m_context, m_hostWindow, count, names.data(), comment.c_str(), 0, options);
    } else if (v == "history") {
        decltype(&::SccHistory) fn = nullptr;
        if (!m_provider.Resolve(exportName = "SccHistory", fn, error))
            return MissingExport(error);
        m_transcript.Line(std::string(exportName) + what);
        result = fn(m_context, m_hostWindow, count, names.data(), 0, nullptr);
    }
    return Finish(exportName, result, command);
}

int HostSession::Rename(const HostCommand& command) {
    std::string error;
    decltype(&::SccRename) rename = nullptr;
    if (!m_provider.Resolve("SccRename", rename, error))
        return MissingExport(error);
    // With a project folder set, both names are resolved from it, so renaming src\a.c to b.c means
    // b.c in the project folder, not src\b.c. Only the provider is told; this handler moves no
    // file itself.
    std::string from = FullPath(command.args[0]), to = FullPath(command.args[1]);
    m_transcript.Line("SccRename(" + Quoted(from) + ", " + Quoted(to) + ")");
    return Finish("SccRename", rename(m_context, m_hostWindow, from.c_str(), to.c_str()), command);
}

int HostSession::Diff(const HostCommand& command) {
    std::string error;
    decltype(&::SccDiff) diff = nullptr;
    if (!m_provider.Resolve("SccDiff", diff, error))
        return MissingExport(error);
    std::string file = FullPath(command.args[0]);
    // The first option in this order wins, so --quick with --time sends only SCC_DIFF_QUICK_DIFF.
    // With none the value is 0, which asks for a visual diff. A quick diff that finds a difference
    // returns the positive SCC_I_FILEDIFFERS, which Finish passes unless --expect asks for
    // something else.
    LONG flags = command.Has("--quick")      ? static_cast<LONG>(SCC_DIFF_QUICK_DIFF)
                 : command.Has("--time")     ? static_cast<LONG>(SCC_DIFF_QD_TIME)
                 : command.Has("--contents") ? static_cast<LONG>(SCC_DIFF_QD_CONTENTS)
                 : command.Has("--checksum") ? static_cast<LONG>(SCC_DIFF_QD_CHECKSUM)
                                             : 0;
    char text[24];
    snprintf(text, sizeof(text), "0x%02lX", static_cast<unsigned long>(flags));
    m_transcript.Line("SccDiff(" + Quoted(file) + ", " + (flags ? std::string("quick ") + text : "visual") + ")");
    return Finish("SccDiff", diff(m_context, m_hostWindow, file.c_str(), flags, nullptr), command);
}

int HostSession::Properties(const HostCommand& command) {
    std::string error;
    decltype(&::SccProperties) properties = nullptr;
    if (!m_provider.Resolve("SccProperties", properties, error))
        return MissingExport(error);
    std::string file = FullPath(command.args[0]);
    m_transcript.Line("SccProperties(" + Quoted(file) + ")");
    return Finish("SccProperties", properties(m_context, m_hostWindow, file.c_str()), command);
}

int HostSession::Options(const HostCommand& command) {
    std::string error;
    decltype(&::SccGetCommandOptions) getOptions = nullptr;
    if (!m_provider.Resolve("SccGetCommandOptions", getOptions, error))
        return MissingExport(error);
    long number = 0;
    CommandNumber(command.args[0], number);
    // --ask passes a null output pointer: the provider only says whether it has options for the
    // command, and no stored block changes.
    if (command.Has("--ask")) {
        m_transcript.Line("SccGetCommandOptions(" + command.args[0] + ", only asking)");
        return Finish("SccGetCommandOptions", getOptions(m_context, m_hostWindow, number, nullptr), command);
    }
    void* options = nullptr;
    m_transcript.Line("SccGetCommandOptions(" + command.args[0] + ")");
    long result = getOptions(m_context, m_hostWindow, number, &options);
    if (result >= 0) {
        // Stored by command number for FileCommand, replacing an earlier block, even with null.
        // The session keeps only the pointer and does not free it.
        m_commandOptions[number] = options;
        m_transcript.Line(options ? "  an option block for the next " + command.args[0] + " commands"
                                  : "  no option block");
    }
    return Finish("SccGetCommandOptions", result, command);
}

int HostSession::Settings(const HostCommand& command) {
    std::string error;
    decltype(&::SccRunScc) runScc = nullptr;
    if (!m_provider.Resolve("SccRunScc", runScc, error))
        return MissingExport(error);
    m_transcript.Line("SccRunScc()");
    return Finish("SccRunScc", runScc(m_context, m_hostWindow, 0, nullptr), command);
}

// The editor's part of a session: the line goes to the end of the file, in the file's own line
// ends when it has any (CR LF otherwise), and a new file's folders are made as an IDE would.
int HostSession::Edit(const HostCommand& command) {
    std::string file = FullPath(command.args[0]);
    std::string text;
    for (size_t i = 1; i < command.args.size(); ++i)
        text += (i > 1 ? " " : "") + command.args[i];
    // Starting at index 3 skips the separator of a drive root: C:\a\b\c.txt creates C:\a, then
    // C:\a\b. Failures are ignored, since a folder that already exists is one of them; a real one
    // shows when the file cannot be opened.
    for (size_t slash = file.find('\\', 3); slash != std::string::npos; slash = file.find('\\', slash + 1))
        CreateDirectoryA(file.substr(0, slash).c_str(), nullptr);
    std::string content;
    // OPEN_ALWAYS creates a missing file and keeps the contents of an existing one. Write access
    // is requested at once, so a read-only file fails here, before any text is written.
    HANDLE handle = CreateFileA(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        m_transcript.Line("FAILED: cannot edit " + file + " (error " + std::to_string(GetLastError()) +
                          "; a file checked in is read-only until it is checked out)");
        return kExitCallFailed;
    }
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(handle, buffer, sizeof(buffer), &got, nullptr) && got > 0)
        content.append(buffer, got);
    bool unixEnds = content.find('\n') != std::string::npos && content.find("\r\n") == std::string::npos;
    std::string lineEnd = unixEnds ? "\n" : "\r\n";
    // An unfinished last line is ended first, so the new text does not run on from it: "a" plus
    // "b" becomes a, CR LF, b, CR LF. An empty file gets no leading line end.
    std::string addition = (!content.empty() && content.back() != '\n' ? lineEnd : "") + text + lineEnd;
    DWORD written = 0;
    bool ok = SetFilePointer(handle, 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER &&
              WriteFile(handle, addition.data(), static_cast<DWORD>(addition.size()), &written, nullptr) &&
              written == addition.size();
    CloseHandle(handle);
    m_transcript.Line(std::string(ok ? "edited " : "FAILED: could not write ") + Shown(file) + ": + \"" + text + "\"");
    return ok ? kExitOk : kExitCallFailed;
}

std::string HostSession::FullPath(const std::string& path) const {
    // A drive letter or a leading separator marks a path as not relative, so C:x goes to
    // GetFullPathName as it is. Anything else is placed below the project folder or, while none is
    // set, resolved from the process's current directory.
    bool relative = !(path.size() > 1 && path[1] == ':') && !(!path.empty() && (path[0] == '\\' || path[0] == '/'));
    std::string base = relative && !m_projectFolder.empty() ? m_projectFolder + "\\" + path : path;
    char full[MAX_PATH * 2] = {0};
    DWORD length = GetFullPathNameA(base.c_str(), sizeof(full), full, nullptr);
    std::string result = (length == 0 || length >= sizeof(full)) ? base : std::string(full);
    while (result.size() > 3 && (result.back() == '\\' || result.back() == '/'))
        result.pop_back();
    return result;
}

HostSession::Names HostSession::FullPaths(const std::vector<std::string>& paths) const {
    Names full;
    for (const std::string& path : paths)
        full.push_back(FullPath(path));
    return full;
}

// Every file below a folder, in name order, without the CVS administrative folders.
HostSession::Names HostSession::FilesBelow(const std::string& folder) const {
    Names files, folders;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return files;
    do {
        std::string name = data.cFileName;
        if (name == "." || name == "..")
            continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // Directory reparse points such as junctions are not followed, since one that points
            // back up could make the recursion endless.
            if (_stricmp(name.c_str(), "CVS") != 0 && !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                folders.push_back(folder + "\\" + name);
        } else {
            files.push_back(folder + "\\" + name);
        }
    } while (FindNextFileA(find, &data));
    FindClose(find);
    // The search promises no order, so both lists are sorted. The files of a folder come before
    // those of its subfolders, and the search handle is closed before the recursion starts.
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    for (const std::string& sub : folders) {
        Names below = FilesBelow(sub);
        files.insert(files.end(), below.begin(), below.end());
    }
    return files;
}

std::string HostSession::Shown(const std::string& path) const {
    const std::string& base = m_projectFolder;
    if (!base.empty() && path.size() > base.size() + 1 && _strnicmp(path.c_str(), base.c_str(), base.size()) == 0 &&
        path[base.size()] == '\\')
        return path.substr(base.size() + 1);
    return path;
}

void HostSession::PrintStatusTable(const Names& files, const std::vector<long>& status) {
    size_t width = 4;
    for (const std::string& file : files)
        width = std::max(width, Shown(file).size());
    char line[1024];
    snprintf(line, sizeof(line), "  %-*s  %-6s  %-22s  %s", static_cast<int>(width), "file", "status", "glyph", "bits");
    m_transcript.Line(line);
    for (size_t i = 0; i < files.size(); ++i) {
        char code[16];
        if (status[i] == -1)
            snprintf(code, sizeof(code), "-1");
        else
            snprintf(code, sizeof(code), "0x%04lX", static_cast<unsigned long>(status[i]) & 0xFFFFUL);
        snprintf(line, sizeof(line), "  %-*s  %-6s  %-22s  %s", static_cast<int>(width), Shown(files[i]).c_str(),
                 code, GlyphName(status[i]).c_str(), StatusNames(status[i]).c_str());
        m_transcript.Line(line);
    }
}

void HostSession::PumpMessages() {
    MSG msg;
    // PeekMessage returns at once when the queue is empty, where GetMessage would block the
    // session. Windows the provider has left open on this thread get their messages handled
    // between commands this way.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

LONG __cdecl HostSession::OnTextOut(LPCSTR text, DWORD kind) {
    if (!g_transcript || !text)
        return 0;
    std::string all = text;
    size_t at = 0;
    // One call may carry several lines, so the text is cut at LF and a CR before it is dropped:
    // "a\r\nb" gives two lines, a and b. A blank line inside is kept, but a closing LF adds none,
    // and empty text gives nothing.
    while (at <= all.size()) {
        size_t end = all.find('\n', at);
        std::string line = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() || end != std::string::npos)
            g_transcript->ProviderLine(line);
        if (end == std::string::npos || end + 1 == all.size())
            break;
        at = end + 1;
    }
    return 0;
}

BOOL __cdecl HostSession::OnPopulate(LPVOID callerData, BOOL addKeep, LONG status, LPCSTR fileName) {
    auto* session = static_cast<HostSession*>(callerData);
    char code[16];
    snprintf(code, sizeof(code), "0x%04lX", static_cast<unsigned long>(status) & 0xFFFFUL);
    session->m_transcript.Line(std::string("  populate ") + (addKeep ? "add " : "drop") + " " + code + "  " +
                               session->Shown(fileName ? fileName : ""));
    // TRUE asks the provider to go on with the list; the files are only reported, and nothing is
    // added or dropped here.
    return TRUE;
}

} // namespace scchost
