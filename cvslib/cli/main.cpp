// The command-line cvs on our CVS client library: cvs.exe on Windows (so no separate
// CVS installation is needed), cvslib-cli natively for trying commands by hand. Unlike
// the DLL, this program answers lookups from its own environment and its console.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>

#include "../core/commands.h"
#include "../core/host.h"
#include "../core/sys.h"
#include "console.h"

namespace {

// The command word: the first argument after the global options (and their values).
std::string CommandWord(const std::vector<std::string>& args) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.size() < 2 || a[0] != '-')
            return a;
        if (a.size() == 2 && std::string("desTbz").find(a[1]) != std::string::npos)
            ++i; // an option whose value is the next argument
    }
    return std::string();
}

class ConsoleHost : public cvs::Host {
public:
    explicit ConsoleHost(bool asksPassword) : asksPassword_(asksPassword) {}

    void out(const std::string& text) override { std::fwrite(text.data(), 1, text.size(), stdout); }
    void out_binary(const std::string& data) override { console::write_binary(data); }
    void err(const std::string& text) override {
        std::fflush(stdout);
        std::fwrite(text.data(), 1, text.size(), stderr);
    }
    std::optional<std::string> env(const char* name) override {
        const char* v = std::getenv(name);
        if (v && *v)
            return std::string(v);
        std::string n = name;
        if (n == "HOME")
            return console::home_fallback();
        // Only login asks for a password; every other command reads the password file.
        if (n == "CVS_GETPASS" && asksPassword_)
            return console::read_secret("CVS password: ");
        if (n == "CVSLIB_YESNO")
            return console::read_answer(); // the question is already on standard output
        return std::nullopt;
    }
    std::optional<int> run_interactive(const std::vector<std::string>& argv) override {
        std::fflush(stdout);
        std::fflush(stderr);
        return cvs::sys::run_and_wait(argv);
    }
    std::optional<std::string> read_input() override {
        std::string text, line;
        // As with cvs, a line holding a single "." also ends the text.
        while (std::getline(std::cin, line) && line != ".")
            text += line + "\n";
        return text;
    }
    bool aborted() override { return aborted_; }
    void set_active_stream(cvs::Stream* stream) override {
        std::lock_guard<std::mutex> lock(lock_);
        stream_ = stream;
        if (stream_ && aborted_)
            stream_->interrupt();
    }
    // From the console's interrupt thread.
    void abort() {
        std::lock_guard<std::mutex> lock(lock_);
        aborted_ = true;
        if (stream_)
            stream_->interrupt();
    }

private:
    bool asksPassword_;
    std::atomic<bool> aborted_{false};
    std::mutex lock_;
    cvs::Stream* stream_ = nullptr;
};

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    ConsoleHost host(CommandWord(args) == "login");
    console::on_interrupt([&host] { host.abort(); });
    int code = cvs::run_cvs(host, "cvs", args);
    std::fflush(stdout);
    return code;
}
