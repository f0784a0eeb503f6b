// cvslib-cli: runs the library as a command-line program, for trying commands by
// hand against a server (this tool, unlike the DLL, answers from its environment).
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "../core/commands.h"
#include "../core/host.h"

namespace {

class ConsoleHost : public cvs::Host {
public:
    void out(const std::string& text) override { std::fwrite(text.data(), 1, text.size(), stdout); }
    void err(const std::string& text) override {
        std::fflush(stdout);
        std::fwrite(text.data(), 1, text.size(), stderr);
    }
    std::optional<std::string> env(const char* name) override {
        const char* v = std::getenv(name);
        if (!v || !*v)
            return std::nullopt;
        return std::string(v);
    }
    bool aborted() override { return false; }
    void set_active_stream(cvs::Stream*) override {}
};

} // namespace

int main(int argc, char** argv) {
    ConsoleHost host;
    std::vector<std::string> args(argv + 1, argv + argc);
    return cvs::run_cvs(host, "cvs", args);
}
