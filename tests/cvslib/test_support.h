// test_support.h - scripted servers and a recording host for the core's tests.
//   ScratchDir      a fresh folder that is the current directory for one test
//   ScriptedStream  plays back server bytes in small pieces and records requests
//   TestHost        collects console text, answers lookups, hands out the script
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host.h"
#include "stream.h"

namespace cvstest {

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string previous_;
};

void write_text(const std::string& path, const std::string& text);
std::string read_text(const std::string& path); // "<missing>" when absent
bool exists(const std::string& path);
int chdir_into(const std::string& path); // 0 on success
// A text file's content as the working copy holds it (CR LF where that is native).
std::string native_or_same(const std::string& lf_text);

class ScriptedStream : public cvs::Stream {
public:
    ScriptedStream(std::string script, std::string* sent) : script_(std::move(script)), sent_(sent) {}
    size_t read(char* buffer, size_t size) override;
    void write(const char* data, size_t size) override { sent_->append(data, size); }
    void close() override {}

private:
    std::string script_;
    size_t pos_ = 0;
    std::string* sent_;
};

// What a pserver answers before any command: authentication and the request list.
std::string server_greeting();

class TestHost : public cvs::Host {
public:
    std::string out_text, err_text, sent;
    std::map<std::string, std::string> vars;
    std::vector<std::string> scripts; // one per connection, in order
    int connections = 0;
    std::function<bool()> abort_when;
    bool real_connections = false; // use the CVSROOT's own transport, not the scripts

    std::string binary_text; // what out_binary received (also in out_text)
    void out(const std::string& text) override { out_text += text; }
    void out_binary(const std::string& data) override {
        out_text += data;
        binary_text += data;
    }
    void err(const std::string& text) override { err_text += text; }
    std::optional<std::string> env(const char* name) override;
    bool aborted() override { return abort_when && abort_when(); }
    void set_active_stream(cvs::Stream*) override {}
    std::unique_ptr<cvs::Stream> connection_override() override;
};

// Runs one command line through the core with the host.
int run(TestHost& host, const std::vector<std::string>& args);

} // namespace cvstest
