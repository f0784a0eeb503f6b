// A stand-in for cvs2ntlib.dll that the engine tests script, so a run's output, errors,
// result and questions are exactly what a test wants to see.
//
// The script is asked for through the environment hook, as every other variable is:
// "FAKECVS_<command word>" first (the first argument that is not an option), else
// "FAKECVS_SCRIPT". A script is a list of steps separated by '|'; "\n" in a text stands
// for a line feed:
//   args          stdout "args:" and each argument in brackets, then a line feed
//   env:NAME      stdout "env:NAME=value" or "env:NAME unset", then a line feed
//   yesno         asks CVSLIB_YESNO and writes "yesno:answer" (or "yesno unset")
//   cwd           stdout "cwd:" and the current directory
//   module        stdout "module:" and this library's own path
//   out:TEXT      TEXT to stdout as one chunk      err:TEXT  the same to stderr
//   needpass      fails as a server does when no password is known (CVS_GETPASS unset)
//   wait          writes "tick" lines until dllglue_abort is called (at most 20 s)
//   silent        as a server that says nothing: waits without any output or lookup until
//                 dllglue_abort is called (then fails) or 8 s have passed (then goes on)
//   hold          waits without output until fakecvs_release() or an abort (at most 20 s)
//   fakecvs_holding() tells how many commands are waiting in a silent or hold step
//   exit:N        ends the command with result N
// Without a script the command succeeds silently.
#include <cvs2ntlib.h>

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <string>

namespace {
dllglue_console_hook g_out = nullptr;
dllglue_console_hook g_err = nullptr;
dllglue_exit_hook g_exit = nullptr;
dllglue_getenv_hook g_getenv = nullptr;
std::atomic<bool> g_aborted{false};
std::atomic<int> g_runs{0};
std::atomic<int> g_aborts{0};
std::atomic<int> g_holding{0};
std::atomic<bool> g_released{false};

struct Run {
    void* user;
    void Out(const std::string& text) const {
        if (g_out)
            g_out(text.c_str(), static_cast<int>(text.size()), user);
    }
    void Err(const std::string& text) const {
        if (g_err)
            g_err(text.c_str(), static_cast<int>(text.size()), user);
    }
    const char* Env(const std::string& name) const {
        return g_getenv ? g_getenv(name.c_str(), user) : nullptr;
    }
};

std::string Unescape(const std::string& text) {
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            result += '\n';
            ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}

std::string CommandWord(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i] ? argv[i] : "";
        if (arg == "-d") {
            ++i; // its CVSROOT
            continue;
        }
        if (!arg.empty() && arg[0] != '-')
            return arg;
    }
    return std::string();
}

std::string OwnPath() {
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&OwnPath), &self);
    char path[MAX_PATH] = {0};
    GetModuleFileNameA(self, path, MAX_PATH);
    return path;
}

// Returns -1 to go on with the next step, otherwise the command's result.
int Step(const Run& run, const std::string& verb, const std::string& arg, int argc, char** argv) {
    if (verb == "args") {
        std::string line = "args:";
        for (int i = 0; i < argc; ++i)
            line += std::string("[") + (argv[i] ? argv[i] : "(null)") + "]";
        run.Out(line + "\n");
    } else if (verb == "env") {
        const char* value = run.Env(arg);
        run.Out("env:" + arg + (value ? "=" + std::string(value) : std::string(" unset")) + "\n");
    } else if (verb == "yesno") {
        const char* value = run.Env("CVSLIB_YESNO");
        run.Out(value ? "yesno:" + std::string(value) + "\n" : std::string("yesno unset\n"));
    } else if (verb == "cwd") {
        char folder[MAX_PATH] = {0};
        GetCurrentDirectoryA(MAX_PATH, folder);
        run.Out(std::string("cwd:") + folder + "\n");
    } else if (verb == "module") {
        run.Out("module:" + OwnPath() + "\n");
    } else if (verb == "out") {
        run.Out(Unescape(arg));
    } else if (verb == "err") {
        run.Err(Unescape(arg));
    } else if (verb == "needpass") {
        const char* password = run.Env("CVS_GETPASS");
        if (!password) {
            run.Err("cvs [update aborted]: used empty password; try \"cvs login\" with a real password\n");
            return 1;
        }
        run.Out(std::string("password accepted\n"));
    } else if (verb == "wait") {
        for (int i = 0; i < 400 && !g_aborted; ++i) {
            run.Out("tick\n");
            Sleep(50);
        }
        if (g_aborted) {
            run.Err("cvs [checkout aborted]: received abort\n");
            return 1;
        }
    } else if (verb == "silent") {
        ++g_holding;
        for (int i = 0; i < 160 && !g_aborted; ++i)
            Sleep(50);
        --g_holding;
        if (g_aborted) {
            run.Err("cvs [update aborted]: received abort\n");
            return 1;
        }
    } else if (verb == "hold") {
        ++g_holding;
        for (int i = 0; i < 400 && !g_released && !g_aborted; ++i)
            Sleep(50);
        --g_holding;
    } else if (verb == "exit") {
        return std::atoi(arg.c_str());
    }
    return -1;
}
} // namespace

extern "C" {
__declspec(dllexport) int DLLGLUE_CALL dllglue_main(const char* program, int argc, char** argv, void* user) {
    g_aborted = false;
    ++g_runs;
    Run run{user};
    const char* script = run.Env("FAKECVS_" + CommandWord(argc, argv));
    if (!script)
        script = run.Env("FAKECVS_SCRIPT");
    std::string steps = script ? script : "";
    int result = 0;
    size_t start = 0;
    while (start < steps.size()) {
        size_t end = steps.find('|', start);
        if (end == std::string::npos)
            end = steps.size();
        std::string step = steps.substr(start, end - start);
        size_t colon = step.find(':');
        std::string verb = step.substr(0, colon);
        std::string arg = colon == std::string::npos ? std::string() : step.substr(colon + 1);
        int code = Step(run, verb, arg, argc, argv);
        if (code >= 0) {
            result = code;
            break;
        }
        start = end + 1;
    }
    if (g_exit)
        g_exit(result);
    return result;
}
__declspec(dllexport) void DLLGLUE_CALL dllglue_setconsoleout(dllglue_console_hook hook) {
    g_out = hook;
}
__declspec(dllexport) void DLLGLUE_CALL dllglue_setconsoleerr(dllglue_console_hook hook) {
    g_err = hook;
}
__declspec(dllexport) void DLLGLUE_CALL dllglue_setconsoleexit(dllglue_exit_hook hook) {
    g_exit = hook;
}
__declspec(dllexport) void DLLGLUE_CALL dllglue_setgetenv(dllglue_getenv_hook hook) {
    g_getenv = hook;
}
__declspec(dllexport) void DLLGLUE_CALL dllglue_abort(void) {
    ++g_aborts;
    g_aborted = true;
}
// For the tests only: how many commands ran and how many aborts came since the last reset.
__declspec(dllexport) int fakecvs_runs(void) {
    return g_runs;
}
__declspec(dllexport) int fakecvs_aborts(void) {
    return g_aborts;
}
__declspec(dllexport) int fakecvs_holding(void) {
    return g_holding;
}
__declspec(dllexport) void fakecvs_release(void) {
    g_released = true;
}
__declspec(dllexport) void fakecvs_reset(void) {
    g_runs = 0;
    g_aborts = 0;
    g_released = false;
}
}
