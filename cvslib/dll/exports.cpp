// The six exports of cvs2ntlib.dll: thin shims over the core. No exception
// crosses them; every result is mapped to the int of the contract here.
#include <windows.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "../core/commands.h"
#include "../core/host.h"
#include "../core/stream.h"
#include "cvs2ntlib.h"

namespace {

std::atomic<dllglue_console_hook> g_out{nullptr};
std::atomic<dllglue_console_hook> g_err{nullptr};
std::atomic<dllglue_exit_hook> g_exit{nullptr};
std::atomic<dllglue_getenv_hook> g_getenv{nullptr};

class HookHost;
std::mutex g_running_lock;
std::set<HookHost*> g_running; // commands in progress, for dllglue_abort

// One running command: console text and lookups go to the registered hooks with
// the caller's user data; the abort flag and the open stream are per command, so
// commands on several threads do not disturb each other.
class HookHost : public cvs::Host {
public:
    explicit HookHost(void* user_data) : user_data_(user_data) {
        std::lock_guard<std::mutex> lock(g_running_lock);
        g_running.insert(this);
    }
    ~HookHost() override {
        std::lock_guard<std::mutex> lock(g_running_lock);
        g_running.erase(this);
    }

    void out(const std::string& text) override { send(g_out.load(), text); }
    void err(const std::string& text) override { send(g_err.load(), text); }

    std::optional<std::string> env(const char* name) override {
        dllglue_getenv_hook hook = g_getenv.load();
        if (!hook)
            return std::nullopt;
        const char* value = hook(name, user_data_);
        if (!value || !*value)
            return std::nullopt;
        return std::string(value); // copied at once: the hook's text lives until the next lookup
    }

    bool aborted() override { return aborted_; }

    void set_active_stream(cvs::Stream* stream) override {
        std::lock_guard<std::mutex> lock(g_running_lock);
        stream_ = stream;
        if (stream_ && aborted_)
            stream_->interrupt();
    }

    // Called with g_running_lock held.
    void abort_locked() {
        aborted_ = true;
        if (stream_)
            stream_->interrupt();
    }

private:
    // The text is NUL-terminated for hosts that read it as a C string, and `length` counts
    // every byte: a file printed by "update -p" may hold NUL bytes, and they must reach a
    // host that reads by length unchanged.
    void send(dllglue_console_hook hook, const std::string& text) {
        if (!hook || text.empty())
            return;
        hook(text.c_str(), static_cast<int>(text.size()), user_data_);
    }

    void* user_data_;
    std::atomic<bool> aborted_{false};
    cvs::Stream* stream_ = nullptr;
};

} // namespace

extern "C" {

int DLLGLUE_CALL dllglue_main(const char* program, int argc, char** argv, void* user_data) {
    int code = 1;
    try {
        HookHost host(user_data);
        std::vector<std::string> args;
        for (int i = 0; argv && i < argc; ++i)
            args.emplace_back(argv[i] ? argv[i] : "");
        code = cvs::run_cvs(host, program ? program : "", args);
    } catch (...) {
        code = 1;
    }
    if (dllglue_exit_hook hook = g_exit.load())
        hook(code);
    return code;
}

void DLLGLUE_CALL dllglue_setconsoleout(dllglue_console_hook hook) {
    g_out = hook;
}
void DLLGLUE_CALL dllglue_setconsoleerr(dllglue_console_hook hook) {
    g_err = hook;
}
void DLLGLUE_CALL dllglue_setconsoleexit(dllglue_exit_hook hook) {
    g_exit = hook;
}
void DLLGLUE_CALL dllglue_setgetenv(dllglue_getenv_hook hook) {
    g_getenv = hook;
}

void DLLGLUE_CALL dllglue_abort(void) {
    std::lock_guard<std::mutex> lock(g_running_lock);
    for (HookHost* host : g_running)
        host->abort_locked();
}

} // extern "C"
