// scchost - a command-line host of the source-control plug-in API that behaves like an IDE.
// It loads a provider (the registry's active one, or a given library), creates a context,
// binds a project and runs the IDE's commands on files and folders, printing each call, its
// result name and the provider's output-window lines. A script runs a whole session in one
// context. For unattended runs it answers the provider's windows from rules and a password
// source, and takes their pictures.
#include "HostSession.h"
#include "HostText.h"
#include "ProviderLibrary.h"
#include "Transcript.h"
#include "WindowWatcher.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

using namespace scchost;

namespace {

const char kUsage[] =
    "usage: scchost [options] COMMAND [ARGS...]\n"
    "       scchost [options] --script FILE      (one command per line; - reads standard input)\n"
    "options:\n"
    "  --provider DLL        load this provider instead of the registry's active one\n"
    "  --open DIR            open the project in DIR before the commands\n"
    "  --answer RULE         answer a window: CAPTION|ID=TEXT;ID=TEXT|BUTTON (TEXT may name\n"
    "                        {password}, {comment}, {cvsroot}, {module})\n"
    "  --password-from SRC   the password for {password}: env:NAME, file:PATH or stdin\n"
    "  --comment TEXT        the text for {comment}\n"
    "  --cvsroot ROOT        the text for {cvsroot}\n"
    "  --module MODULE       the text for {module}\n"
    "  --pendra              answer Pendra CVS SCC's login, comment and connect windows\n"
    "  --pictures DIR        save a PNG picture of every window that appears\n"
    "  --cancel-after SECS   cancel a modal window nobody answered after SECS seconds\n"
    "commands:\n";

// values maps a placeholder's name without its braces to its text, so --comment hello gives
// values["comment"] = "hello". After a successful ParseOptions exactly one of script and command
// is filled. A cancelAfter of 0 means the option was not given.
struct Options {
    std::string provider, openFolder, script, pictures;
    std::vector<DialogAnswer> answers;
    std::map<std::string, std::string> values;
    bool pendra = false;
    int cancelAfter = 0;
    std::vector<std::string> command;
};

int UsageError(const std::string& error) {
    std::fprintf(stderr, "scchost: %s\n%s%s", error.c_str(), kUsage, CommandUsage().c_str());
    return kExitUsage;
}

// Runs while the options are still being parsed. Kind None leaves the password as it was and
// counts as success.
bool ReadPassword(const PasswordSource& source, std::string& password, std::string& error) {
    switch (source.kind) {
    case PasswordSource::Kind::Env: {
        char buffer[1024];
        DWORD length = GetEnvironmentVariableA(source.name.c_str(), buffer, sizeof(buffer));
        // The call returns 0 for an unset or empty variable, and the size it needs when the buffer
        // is too small. With 1024 bytes a value of 1023 characters still passes, while one of 1024
        // returns 1025 and is refused.
        if (length == 0 || length >= sizeof(buffer)) {
            error = "the environment variable " + source.name + " holds no password";
            return false;
        }
        password.assign(buffer, length);
        // Unlike a plain memset on a buffer about to go out of scope, this call is not optimised
        // away.
        SecureZeroMemory(buffer, sizeof(buffer));
        return true;
    }
    case PasswordSource::Kind::File: {
        // Binary mode hands FirstLine the bytes as they are stored, without line-end translation
        // or a stop at Ctrl+Z.
        std::ifstream file(source.name, std::ios::binary);
        if (!file) {
            error = "cannot read the password file " + source.name;
            return false;
        }
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        password = FirstLine(text);
        return true;
    }
    case PasswordSource::Kind::Stdin:
        // Takes just one line and leaves the rest in std::cin. As options are parsed before the
        // script is read, "--password-from stdin --script -" uses line one as the password and the
        // following lines as the script.
        std::getline(std::cin, password);
        password = FirstLine(password);
        return true;
    case PasswordSource::Kind::None:
        break;
    }
    return true;
}

// Options end at the first argument that does not begin with two dashes, and what follows belongs
// to the command even if it has dashes. "--pendra open C:\work --x" sets pendra and gives the
// command open, C:\work, --x.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
    int i = 1;
    // Moves i onto the value, so the loop's own ++i then steps past it. The value is taken as it
    // stands: "--comment --pendra" sets the comment to "--pendra" and does not switch pendra on.
    auto value = [&](const char* name, std::string& out) {
        if (i + 1 >= argc) {
            error = std::string(name) + " needs a value";
            return false;
        }
        out = argv[++i];
        return true;
    };
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
        std::string arg = argv[i], text;
        if (arg == "--provider") {
            if (!value("--provider", options.provider))
                return false;
        } else if (arg == "--open") {
            if (!value("--open", options.openFolder))
                return false;
        } else if (arg == "--script") {
            if (!value("--script", options.script))
                return false;
        } else if (arg == "--pictures") {
            if (!value("--pictures", options.pictures))
                return false;
        } else if (arg == "--answer") {
            DialogAnswer answer;
            if (!value("--answer", text) || !ParseDialogAnswer(text, answer, error))
                return false;
            options.answers.push_back(answer);
        } else if (arg == "--password-from") {
            PasswordSource source;
            std::string password;
            if (!value("--password-from", text) || !ParsePasswordSource(text, source, error) ||
                !ReadPassword(source, password, error))
                return false;
            // Repeating the option replaces the earlier password.
            options.values["password"] = password;
        } else if (arg == "--comment" || arg == "--cvsroot" || arg == "--module") {
            if (!value(arg.c_str(), text))
                return false;
            // Cutting the two dashes turns "--cvsroot" into "cvsroot", the key that
            // AddPendraAnswers looks up and that the rules write in braces.
            options.values[arg.substr(2)] = text;
        } else if (arg == "--pendra") {
            options.pendra = true;
        } else if (arg == "--cancel-after") {
            if (!value("--cancel-after", text))
                return false;
            options.cancelAfter = std::atoi(text.c_str());
            // atoi gives 0 for text that does not start with a number, so "abc", "0" and "-5" all
            // end here, while "10s" counts as 10.
            if (options.cancelAfter <= 0) {
                error = "--cancel-after takes a number of seconds";
                return false;
            }
        } else if (arg == "--help") {
            // Help takes the error path: main prints the usage text to stderr and returns
            // kExitUsage.
            error = "help";
            return false;
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    for (; i < argc; ++i)
        options.command.push_back(argv[i]);
    // The two tests are equal when both are empty (nothing to run) or both are filled (a
    // conflict), and each case has its own message.
    if (options.script.empty() == options.command.empty()) {
        error = options.script.empty() ? "no command" : "a script and a command at once";
        return false;
    }
    return true;
}

// The windows of Pendra CVS SCC that an unattended run answers.
void AddPendraAnswers(Options& options) {
    // These rules go behind those given with --answer. The login rule is added only when there is
    // a password. The comment and connect rules are always added and press OK even with no field
    // to fill. Rules hold the placeholder, not the password itself.
    auto has = [&](const char* name) { return options.values.count(name) != 0; };
    if (has("password"))
        options.answers.push_back({"CVS Repository Login ...", {{1008, "{password}"}}, IDOK});
    DialogAnswer comment{"Checkin Comments", {}, IDOK};
    if (has("comment"))
        comment.fields.push_back({10011, "{comment}"});
    options.answers.push_back(comment);
    DialogAnswer connect{"Connect to Repository/Module ...", {}, IDOK};
    if (has("cvsroot"))
        connect.fields.push_back({1007, "{cvsroot}"});
    if (has("module"))
        connect.fields.push_back({1040, "{module}"});
    options.answers.push_back(connect);
}

// Returns null when the window cannot be made. The caller goes on in that case and skips only the
// DestroyWindow at the end.
HWND CreateHostWindow() {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    // Win32 takes a system colour number plus one in place of a brush handle.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = "scchostIdeWindow";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowA("scchostIdeWindow", "scchost", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    if (window)
        ShowWindow(window, SW_SHOWNOACTIVATE);
    return window;
}

bool ReadScript(const std::string& path, std::vector<std::string>& lines, std::string& error) {
    // Owns the file stream for the whole loop below, since in is only a plain pointer to it. For
    // "-" it stays empty and in keeps pointing at std::cin, which must not be deleted.
    std::unique_ptr<std::ifstream> file;
    std::istream* in = &std::cin;
    if (path != "-") {
        file.reset(new std::ifstream(path));
        if (!*file) {
            error = "cannot read the script " + path;
            return false;
        }
        in = file.get();
    }
    std::string line;
    while (std::getline(*in, line)) {
        // A carriage return left at the line's end would otherwise become part of its last word.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Empty lines are kept, so that the index plus one is still the line's number in
        // ParseScript's messages.
        lines.push_back(line);
    }
    return true;
}

// Parses every line before anything runs: a typo in line 20 must not leave a half-done session.
bool ParseScript(const std::vector<std::string>& lines, std::vector<HostCommand>& commands, std::string& error) {
    for (size_t n = 0; n < lines.size(); ++n) {
        std::vector<std::string> words;
        HostCommand command;
        if (!SplitWords(lines[n], words, error)) {
            error = "line " + std::to_string(n + 1) + ": " + error;
            return false;
        }
        // A line without words yields no command but still counts, so an error on the line after
        // it is reported with the right number.
        if (words.empty())
            continue;
        if (!ParseCommand(words, command, error)) {
            error = "line " + std::to_string(n + 1) + ": " + error;
            return false;
        }
        // Appends to what is already there, which may be the open command that main puts first.
        commands.push_back(command);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error))
        return UsageError(error);
    if (options.pendra)
        AddPendraAnswers(options);

    // --open becomes an ordinary first command. It is written to the transcript like the others,
    // and its failure ends the session before the script's first line runs.
    std::vector<HostCommand> commands;
    if (!options.openFolder.empty()) {
        HostCommand open;
        open.verb = "open";
        open.args = {options.openFolder};
        commands.push_back(open);
    }
    if (!options.script.empty()) {
        std::vector<std::string> lines;
        if (!ReadScript(options.script, lines, error) || !ParseScript(lines, commands, error))
            return UsageError(error);
    } else {
        HostCommand command;
        if (!ParseCommand(options.command, command, error))
            return UsageError(error);
        commands.push_back(command);
    }

    Transcript transcript;
    // key stays empty when --provider names the library, and the transcript then leaves out the
    // registry part.
    std::string path = options.provider, key;
    if (path.empty() && !FindActiveProvider(path, key, error)) {
        transcript.Line("scchost: " + error);
        return kExitProvider;
    }
    transcript.Line("provider " + path + (key.empty() ? "" : " (active provider HKLM\\" + key + ")"));
    // Declared outside the block below, so the library object outlives the session that uses it.
    ProviderLibrary provider;
    if (!provider.Load(path, error)) {
        transcript.Line("scchost: " + error);
        return kExitProvider;
    }

    HWND hostWindow = CreateHostWindow();
    WatcherSettings watch;
    watch.answers = options.answers;
    watch.values = options.values;
    watch.pictureFolder = options.pictures;
    watch.cancelAfterSeconds = options.cancelAfter;
    watch.hostWindow = hostWindow;
    // The session runs on this same thread, the one that also created the host window.
    watch.hostThread = GetCurrentThreadId();
    if (!watch.pictureFolder.empty())
        CreateDirectoryA(watch.pictureFolder.c_str(), nullptr);
    // The texts have been handed to watch.values above and this set is not read again, so its
    // characters are overwritten before the provider gets to run.
    for (auto& value : options.values)
        SecureZeroMemory(&value.second[0], value.second.size());

    int status = kExitOk;
    {
        // The order matters. Locals are destroyed in reverse, so the watcher is there before the
        // session starts and still there while the session goes away. The block ends both before
        // the values are wiped and the window is destroyed.
        WindowWatcher watcher(watch, transcript);
        HostSession session(provider, transcript, hostWindow);
        status = session.Start();
        // The first status other than kExitOk ends the loop, and a failed Start lets no command
        // run at all.
        for (size_t i = 0; status == kExitOk && i < commands.size(); ++i) {
            std::string line = "scchost> " + commands[i].verb;
            for (const std::string& arg : commands[i].args)
                line += " " + arg;
            transcript.Line(line);
            status = session.Run(commands[i]);
        }
        // Reached after a failed start or command as well as after a complete run, and it does not
        // change the status.
        session.Stop();
    }
    for (auto& value : watch.values)
        SecureZeroMemory(&value.second[0], value.second.size());
    if (hostWindow)
        DestroyWindow(hostWindow);
    transcript.Line(status == kExitOk ? "scchost: done" : "scchost: stopped with exit status " + std::to_string(status));
    return status;
}
