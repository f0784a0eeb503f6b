#include "engine/CVSGlue.h"

#include "engine/CVSStringMap.h"
#include "windowkit/ModalHost.h"

#include <shlwapi.h>

#include <cstring>
#include <mutex>

namespace {
// Shared by every glue of the process, and counted: a context going away must not unload
// the library while another context's command runs in it on another thread. Each glue that
// has bound the library holds one use, and so does each command while it runs.
std::mutex g_libraryLock;
HMODULE g_library = nullptr;
int g_libraryUses = 0;

const char kCaption[] = "Pendra CVS SCC";
const char kLibraryName[] = "cvs2ntlib.dll";

std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The folder of the module that holds this code: orvik.dll in the product.
std::string OwnModuleFolder() {
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&OwnModuleFolder), &self);
    char path[MAX_PATH + 1] = {0};
    DWORD length = GetModuleFileNameA(self, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return std::string();
    return FolderOf(path);
}

std::string ReadMachineText(const char* key, const char* name) {
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return std::string();
    char value[MAX_PATH + 1] = {0};
    DWORD size = MAX_PATH, type = 0;
    LONG rc = RegQueryValueExA(handle, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(handle);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::string();
    value[MAX_PATH] = '\0';
    return value;
}

} // namespace

std::string SystemMessage(DWORD code) {
    char* text = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string message = text ? text : "";
    if (text)
        LocalFree(text);
    return message;
}

// One more use of the library, loading it for the first; null (with the system's error code)
// when it cannot be loaded.
HMODULE CCVSGlue::AcquireLibrary(DWORD& code) {
    std::lock_guard<std::mutex> lock(g_libraryLock);
    if (!g_library) {
        std::string path = LibraryPath();
        // A full path only: a bare name would let any folder of the search order plant a library.
        g_library =
            path.empty() ? nullptr : LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (!g_library) {
            code = path.empty() ? ERROR_MOD_NOT_FOUND : GetLastError();
            return nullptr;
        }
    }
    ++g_libraryUses;
    return g_library;
}

// The last use unloads the library for the process; the next command loads it again.
void CCVSGlue::ReleaseLibrary() {
    std::lock_guard<std::mutex> lock(g_libraryLock);
    if (g_libraryUses > 0 && --g_libraryUses == 0 && g_library) {
        FreeLibrary(g_library);
        g_library = nullptr;
    }
}

CCVSGlue::~CCVSGlue() {
    m_main = nullptr;
    m_setConsoleOut = m_setConsoleErr = m_setConsoleExit = m_setGetEnv = nullptr;
    if (m_library)
        ReleaseLibrary();
    m_library = nullptr;
}

void CCVSGlue::SetExePath(const std::string& path) {
    m_exePath = path.size() < MAX_PATH ? path : std::string();
}

std::string CCVSGlue::LibraryPath() {
    std::string folder = FolderOf(ReadMachineText("SOFTWARE\\Pendra\\ORVIK", "SccServerPath"));
    if (folder.empty())
        folder = OwnModuleFolder();
    return folder.empty() ? std::string() : folder + "\\" + kLibraryName;
}

bool CCVSGlue::Bind() {
    if (!m_library) {
        DWORD code = 0;
        m_library = AcquireLibrary(code);
        if (!m_library) {
            char text[1024];
            snprintf(text, sizeof(text), "%s failed with error %d: %s", "LoadLibrary", static_cast<int>(code),
                     SystemMessage(code).c_str());
            ProviderMessageBox(nullptr, text, "Error", MB_OK);
            return false;
        }
    }
    HMODULE library = m_library;
    auto entry = [library](const char* name) {
        return reinterpret_cast<void*>(GetProcAddress(library, name));
    };
    m_abort = reinterpret_cast<dllglue_abort_fn>(entry("dllglue_abort"));
    m_main = reinterpret_cast<dllglue_main_fn>(entry("dllglue_main"));
    m_setConsoleOut = reinterpret_cast<dllglue_sethook_fn>(entry("dllglue_setconsoleout"));
    m_setConsoleErr = reinterpret_cast<dllglue_sethook_fn>(entry("dllglue_setconsoleerr"));
    m_setConsoleExit = reinterpret_cast<dllglue_sethook_fn>(entry("dllglue_setconsoleexit"));
    m_setGetEnv = reinterpret_cast<dllglue_sethook_fn>(entry("dllglue_setgetenv"));
    if (!m_main || !m_setConsoleOut || !m_setConsoleErr || !m_setConsoleExit || !m_setGetEnv) {
        ProviderMessageBox(nullptr, "cvs2ntlib.dll is not a usable CVS client library.", kCaption, MB_OK);
        return false;
    }
    m_setConsoleOut(reinterpret_cast<void*>(&CCVSGlue::ConsoleOut));
    m_setConsoleErr(reinterpret_cast<void*>(&CCVSGlue::ConsoleErr));
    m_setConsoleExit(reinterpret_cast<void*>(&CCVSGlue::ConsoleExit));
    m_setGetEnv(reinterpret_cast<void*>(&CCVSGlue::GetEnv));
    return true;
}

bool CCVSGlue::ResolveProgramPath(std::string& path) const {
    if (!m_exePath.empty()) {
        path = m_exePath;
        return true;
    }
    HKEY key = nullptr;
    bool installed =
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\CVS\\Pserver", 0, KEY_READ, &key) == ERROR_SUCCESS;
    if (installed) {
        RegCloseKey(key);
        path = ReadMachineText("SOFTWARE\\CVS\\Pserver", "InstallPath") + "cvs.exe";
        if (PathFileExistsA(path.c_str()))
            return true;
    }
    // The product ships its own cvs.exe beside the provider, so a user needs no CVS installation.
    std::string folder = OwnModuleFolder();
    std::string bundled = folder.empty() ? std::string() : folder + "\\cvs.exe";
    if (!bundled.empty() && PathFileExistsA(bundled.c_str())) {
        path = bundled;
        return true;
    }
    if (!installed) {
        ProviderMessageBox(nullptr, "cvs.exe path could not be resolved.", kCaption, MB_OK);
        return false;
    }
    return true; // the installation's path, which Execute reports as not found
}

bool CCVSGlue::Execute(int argc, char** argv, CCVSStringMap* table,
                       const std::function<void()>& whileWaiting) {
    if (!Bind())
        return false;
    CCVSStringMap* remembered = m_table;
    if (table)
        m_table = table;
    std::string program;
    bool ok = false;
    if (ResolveProgramPath(program)) {
        if (program.size() >= MAX_PATH || !PathFileExistsA(program.c_str()))
            ProviderMessageBox(nullptr, "cvs.exe not found", kCaption, MB_OK);
        else
            ok = RunLibrary(program, argc, argv, whileWaiting);
    }
    m_table = remembered;
    return ok;
}

// One command in the library; the hooks get it as their user data.
struct CCVSGlue::CommandRun {
    CommandRun(CCVSGlue* glue, const char* program, int argc, char** argv)
        : glue(glue), program(program), argc(argc), argv(argv) {}

    CCVSGlue* glue;
    const char* program;
    int argc;
    char** argv;
    int result = 1;
    DWORD callerThread = GetCurrentThreadId();
    HANDLE hookReady = nullptr; // the library's thread has a hook call for the caller
    HANDLE hookDone = nullptr;  // the caller has made it
    std::mutex hookLock;        // one hook call at a time
    const std::function<void()>* pendingHook = nullptr;

    // Makes `call` on the caller's thread: from the library's thread it is handed over and
    // waited for.
    void Serve(const std::function<void()>& call) {
        if (GetCurrentThreadId() == callerThread || !hookReady) {
            call();
            return;
        }
        std::lock_guard<std::mutex> lock(hookLock);
        pendingHook = &call;
        SetEvent(hookReady);
        WaitForSingleObject(hookDone, INFINITE);
        pendingHook = nullptr;
    }
};

bool CCVSGlue::RunLibrary(const std::string& program, int argc, char** argv,
                          const std::function<void()>& whileWaiting) {
    // The command holds its own use: its context may go away on another thread meanwhile.
    DWORD code = 0;
    if (!AcquireLibrary(code))
        return false;
    CommandRun run(this, program.c_str(), argc, argv);
    bool ok = RunOnHelperThread(run, whileWaiting) == 0;
    ReleaseLibrary();
    return ok;
}

DWORD WINAPI CCVSGlue::LibraryThread(void* parameter) {
    auto* run = static_cast<CommandRun*>(parameter);
    run->result = run->glue->m_main(run->program, run->argc, run->argv, run);
    return 0;
}

// A library waiting for a silent server calls no hook for minutes; the caller's windows must
// not wait that long. The wait wakes for hook calls and for messages sent to this thread (a
// worker's text for the IDE) at once, and for everything else every kPollMs.
int CCVSGlue::RunOnHelperThread(CommandRun& run, const std::function<void()>& whileWaiting) {
    const DWORD kPollMs = 30;
    run.hookReady = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    run.hookDone = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE thread =
        run.hookReady && run.hookDone ? CreateThread(nullptr, 0, &LibraryThread, &run, 0, nullptr) : nullptr;
    if (!thread) {
        // Without a helper the library runs here; Cancel is then seen only when text arrives.
        for (HANDLE* event : {&run.hookReady, &run.hookDone}) {
            if (*event)
                CloseHandle(*event);
            *event = nullptr;
        }
        LibraryThread(&run);
        return run.result;
    }
    HANDLE handles[2] = {thread, run.hookReady};
    DWORD lastCall = GetTickCount();
    for (;;) {
        DWORD rc = MsgWaitForMultipleObjects(2, handles, FALSE, kPollMs, QS_SENDMESSAGE);
        if (rc == WAIT_OBJECT_0)
            break;
        if (rc == WAIT_OBJECT_0 + 1) {
            (*run.pendingHook)();
            SetEvent(run.hookDone);
        } else if (rc == WAIT_OBJECT_0 + 2) {
            MSG msg; // peeking runs the sent messages; nothing posted is taken from the queue
            PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
        if (whileWaiting && GetTickCount() - lastCall >= kPollMs) {
            whileWaiting();
            lastCall = GetTickCount();
        }
    }
    CloseHandle(thread);
    CloseHandle(run.hookReady);
    CloseHandle(run.hookDone);
    return run.result;
}

void CCVSGlue::Abort() {
    if (m_abort)
        m_abort();
}

namespace {
// The library counts every byte of a chunk (NUL bytes included); a negative count falls
// back to the text's C-string length.
size_t ChunkLength(const char* text, int length) {
    return length >= 0 ? static_cast<size_t>(length) : std::strlen(text);
}
} // namespace

int DLLGLUE_CALL CCVSGlue::ConsoleOut(const char* text, int length, void* userData) {
    auto* run = static_cast<CommandRun*>(userData);
    if (run && text)
        run->Serve([run, text, length] {
            if (run->glue->m_target)
                run->glue->m_target->OnConsoleText(text, ChunkLength(text, length), 0);
        });
    return 0;
}

int DLLGLUE_CALL CCVSGlue::ConsoleErr(const char* text, int length, void* userData) {
    auto* run = static_cast<CommandRun*>(userData);
    if (run && text)
        run->Serve([run, text, length] {
            if (run->glue->m_target)
                run->glue->m_target->OnConsoleText(text, ChunkLength(text, length), 1);
        });
    return 0;
}

int DLLGLUE_CALL CCVSGlue::ConsoleExit(int) {
    return 0;
}

const char* DLLGLUE_CALL CCVSGlue::GetEnv(const char* name, void* userData) {
    auto* run = static_cast<CommandRun*>(userData);
    const char* answer = nullptr;
    if (run && name)
        run->Serve([run, name, &answer] { answer = run->glue->AnswerLookup(name); });
    return answer;
}

const char* CCVSGlue::AnswerLookup(const char* name) {
    if (!m_table)
        return nullptr;
    if (std::string(name) == "CVSLIB_YESNO" && m_target)
        m_target->OnYesNoRequest(); // the controller asks the user and stores the answer
    const char* value = m_table->Lookup(name);
    // An empty text and an absent name both read as unset; the process environment is never consulted.
    return *value ? value : nullptr;
}
