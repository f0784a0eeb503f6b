// The Windows console: Ctrl+C through a control handler, no echo through the console
// mode, and the user's profile folder as home.
#include "console.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace console {
namespace {
std::function<void()> g_interrupt;

BOOL WINAPI ControlHandler(DWORD event) {
    if ((event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) && g_interrupt) {
        g_interrupt();
        return TRUE; // the command ends by itself, leaving the working copy consistent
    }
    return FALSE;
}

std::string ReadLine() {
    std::string line;
    std::getline(std::cin, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}
} // namespace

void on_interrupt(std::function<void()> action) {
    g_interrupt = std::move(action);
    SetConsoleCtrlHandler(ControlHandler, TRUE);
}

std::string read_secret(const std::string& prompt) {
    std::fputs(prompt.c_str(), stderr);
    std::fflush(stderr);
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    bool console = GetConsoleMode(input, &mode) != FALSE;
    if (console)
        SetConsoleMode(input, mode & ~ENABLE_ECHO_INPUT);
    std::string secret = ReadLine();
    if (console) {
        SetConsoleMode(input, mode);
        std::fputs("\n", stderr);
    }
    return secret;
}

std::string read_answer() {
    std::fflush(stdout);
    return ReadLine();
}

std::optional<std::string> home_fallback() {
    for (const char* name : {"USERPROFILE"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return std::string(value);
    }
    const char* drive = std::getenv("HOMEDRIVE");
    const char* path = std::getenv("HOMEPATH");
    if (drive && path && *drive && *path)
        return std::string(drive) + path;
    return std::nullopt;
}

// stdout is in text mode (LF becomes CR LF) for everything else cvs prints; a
// binary file's bytes go out with the mode switched to binary for their length.
void write_binary(const std::string& data) {
    std::fflush(stdout);
    int previous = _setmode(_fileno(stdout), _O_BINARY);
    std::fwrite(data.data(), 1, data.size(), stdout);
    std::fflush(stdout);
    if (previous != -1)
        _setmode(_fileno(stdout), previous);
}

} // namespace console
