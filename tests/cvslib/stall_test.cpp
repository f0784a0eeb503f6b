// Servers that stop reading, stop answering or vanish, over the real pipe
// transport (natively and under Wine): every wait of the library, a write
// included, must end at the time limit or at an abort from another thread, the
// server process must not outlive the command, and a write to a server that is
// gone must come back as an error, never as a signal that ends the process.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <climits>
#include <unistd.h>
#endif

#include "base.h"
#include "commands.h"
#include "sys.h"
#include "test_support.h"
#include "timefmt.h"

using namespace cvstest;

namespace {

std::string own_folder() {
#ifdef _WIN32
    // The module that holds this code: in the 32-bit lane that is a DLL loaded by
    // another program, and the server is built beside the DLL.
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&own_folder), &module);
    char buf[MAX_PATH];
    DWORD n = GetModuleFileNameA(module, buf, sizeof buf);
    std::string path(buf, n);
    return path.substr(0, path.find_last_of("\\/"));
#else
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
    std::string path(buf, n > 0 ? static_cast<size_t>(n) : 0);
    return path.substr(0, path.find_last_of('/'));
#endif
}

// A host whose abort interrupts the open connection, as the DLL's does.
class AbortableHost : public TestHost {
public:
    void set_active_stream(cvs::Stream* stream) override {
        std::lock_guard<std::mutex> lock(mutex_);
        stream_ = stream;
        if (stream_ && stop_)
            stream_->interrupt();
    }
    bool aborted() override { return stop_; }
    void abort() {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        if (stream_)
            stream_->interrupt();
    }

private:
    std::mutex mutex_;
    cvs::Stream* stream_ = nullptr;
    std::atomic<bool> stop_{false};
};

// A working copy whose a.txt is changed and large (4 MiB), so "diff a.txt"
// must send far more than any pipe holds.
void make_large_change() {
    write_text("CVS/Root", ":ext:alice@stall:/repo\n");
    write_text("CVS/Repository", "mod\n");
    write_text("CVS/Entries", "/a.txt/1.1/" + cvs::format_entries_time(1) + "//\nD\n");
    write_text("a.txt", std::string(4 << 20, 'x'));
}

struct Outcome {
    int code = -1;
    std::string err;
};

// Whether the server has answered the start-up (it leaves a marker in the working
// folder) before the command ends. A slow start is no stall: a 32-bit server under
// emulation may take minutes to start, and an abort before it answers would stop the
// wait for its answer instead of the stalled wait the case is about.
bool server_answered(std::future<Outcome>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(15);
    while (std::chrono::steady_clock::now() < limit) {
        if (exists("stall-server-answered"))
            return true;
        if (done.wait_for(std::chrono::milliseconds(100)) == std::future_status::ready)
            return false;
    }
    return false;
}

// Runs "diff a.txt" against the stall server in the given mode. A command that
// has not ended a minute after the server answered (and the abort, if any) is a
// hang: the program stops there, since the blocked thread cannot be taken back.
// timeout: null leaves CVSLIB_TIMEOUT unset.
Outcome run_against(const std::string& mode, const char* timeout, bool abort_soon) {
    AbortableHost host;
    host.real_connections = true;
    host.vars["CVS_RSH"] = own_folder() + "/" + CVSLIB_STALL_SERVER;
    if (timeout)
        host.vars["CVSLIB_TIMEOUT"] = timeout;
    std::string root = ":ext:alice@" + mode + ":/repo";
    std::future<Outcome> done = std::async(std::launch::async, [&] {
        Outcome o;
        o.code = cvs::run_cvs(host, "cvs", {"-d", root, "diff", "a.txt"});
        o.err = host.err_text;
        return o;
    });
    if (abort_soon) {
        EXPECT_TRUE(server_answered(done)) << mode << ": the server never answered the start-up";
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        host.abort();
    }
    if (done.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
        ADD_FAILURE() << mode << ": the command hangs (timeout " << (timeout ? timeout : "unset") << ", abort " << abort_soon << ")";
        std::fflush(nullptr);
        std::_Exit(1);
    }
    return done.get();
}

struct StallCase {
    const char* what;
    const char* mode;
    const char* timeout;
    bool abort;
    int code;
    const char* message;
};

void check_stall_case(const StallCase& c) {
    ScratchDir dir;
    make_large_change();
    Outcome o = run_against(c.mode, c.timeout, c.abort);
    EXPECT_EQ(o.code, c.code) << c.what << ": " << o.err;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << c.what << ": " << o.err;
}

TEST(StalledServer, EveryWaitEndsAtTheTimeLimitOrAtAnAbort) {
    const StallCase cases[] = {
        {"a server that stops reading, time limit", "deaf", "2", false, cvs::kExitTrouble,
         "did not read what was sent in time"},
        // The reply never comes, and the server stays after its input ends: the
        // time limit's error must come out instead of a wait for that process.
        {"a server that stops answering and stays", "silent", "2", false, cvs::kExitTrouble,
         "did not answer in time"},
        {"a server that stops answering, abort", "silent", "300", true, 1, "aborted by the user"},
        // Without a limit (a server preparing a large file may be silent for
        // minutes) an abort still ends the wait, in either direction.
        {"a server that stops answering, no limit, abort", "silent", nullptr, true, 1, "aborted by the user"},
        {"a server that stops reading, no limit, abort", "deaf", nullptr, true, 1, "aborted by the user"},
        // SIGPIPE's default action would end this whole test program here.
        {"a server that went away", "gone", "300", false, cvs::kExitTrouble, "the server closed the connection"},
        {"a server that went away, no limit", "gone", nullptr, false, cvs::kExitTrouble,
         "the server closed the connection"},
    };
    for (const StallCase& c : cases)
        check_stall_case(c);
}

// Apart from the others so that the 32-bit build, where every server start costs
// minutes, can run this one alone: an abort from another thread ends a write that
// the server never reads.
TEST(StalledServerAbort, AnAbortEndsAWriteTheServerNeverReads) {
    check_stall_case({"a server that stops reading, abort", "deaf", "300", true, 1, "aborted by the user"});
}

} // namespace
