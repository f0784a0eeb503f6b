// The POSIX terminal: Ctrl+C keeps its default (the program ends), no echo through termios.
#include "console.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace console {

// The action is dropped, so the host's abort is not called from here.
void on_interrupt(std::function<void()>) {}

std::string read_secret(const std::string& prompt) {
    std::fputs(prompt.c_str(), stderr);
    std::fflush(stderr);
    termios old = {};
    // Fails when input is a pipe or file; the line is then read with no mode changed.
    bool terminal = tcgetattr(STDIN_FILENO, &old) == 0;
    if (terminal) {
        termios quiet = old;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string secret;
    std::getline(std::cin, secret);
    if (terminal) {
        // Enter was not echoed either, so a newline follows to keep later output off the prompt's
        // line.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
        std::fputs("\n", stderr);
    }
    return secret;
}

std::string read_answer() {
    // The question may still sit in stdout's buffer, so it goes out before the wait.
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    return line;
}

std::optional<std::string> home_fallback() { return std::nullopt; }

void write_binary(const std::string& data) {
    std::fwrite(data.data(), 1, data.size(), stdout);
}

} // namespace console
