// UnixRun.h - a shell script run with the Linux tools (the reference cvs client) from a
// Windows test program under Wine.
//   UnixResult   the script's exit status and output (standard error included)
//   RunUnix      runs a script, its files kept in a scratch folder
#pragma once

#include "WinTestUtil.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>

struct UnixResult {
    int code = -1; // -1: could not start, or did not finish in time
    std::string output;
};

// Wine starts Unix programs but hands back neither their exit code nor their output, so
// the script's output and status go to files in `scratch` (a Unix path) that this waits for,
// at most two minutes, calling `idle` between looks (a test whose thread owns windows pumps
// their messages there). The commands run in a subshell with "set -e".
inline UnixResult RunUnix(const std::string& script, const std::string& scratch,
                          const std::function<void()>& idle = [] { Sleep(20); }) {
    static std::atomic<int> counter{0};
    const std::string base = scratch + "/unix-" + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(++counter);
    CreateDirectoryA(WinPath(scratch).c_str(), nullptr);
    const std::string rc = base + ".rc";
    DeleteFileA(WinPath(rc).c_str());
    const std::string text = "exec > '" + base + ".out' 2>&1\n(\nset -e\n" + script + "\n)\necho $? > '" + base +
                             ".tmp'\nmv '" + base + ".tmp' '" + rc + "'\n";
    UnixResult result;
    HANDLE file = CreateFileA(WinPath(base + ".sh").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return result;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    // Wine splits the command line by the Windows rules: double quotes, not single.
    std::string command = "/bin/sh \"" + base + ".sh\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA("Z:\\bin\\sh", &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return result;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    for (DWORD start = GetTickCount(); GetTickCount() - start < 120000;) {
        std::string code;
        if (ReadFileText(WinPath(rc), code) && !code.empty()) {
            result.code = std::atoi(code.c_str());
            ReadFileText(WinPath(base + ".out"), result.output);
            break;
        }
        idle();
    }
    for (const char* suffix : {".sh", ".out", ".rc"})
        DeleteFileA(WinPath(base + suffix).c_str());
    return result;
}
