// host.h - what a running command needs from whoever started it.
//   Host   console output, environment lookups and the abort flag
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "stream.h"

namespace cvs {

class Host {
public:
    virtual ~Host() = default;
    virtual void out(const std::string& text) = 0; // standard output
    // Bytes for standard output that must arrive unchanged (update -p of a -kb
    // file): no line-end conversion, unlike the text that out() writes.
    virtual void out_binary(const std::string& data) { out(data); }
    virtual void err(const std::string& text) = 0; // standard error
    // The value of a variable, or nullopt when it is unset (or empty).
    virtual std::optional<std::string> env(const char* name) = 0;
    virtual bool aborted() = 0;
    // The connection in use, so an abort from another thread can break a blocked read.
    virtual void set_active_stream(Stream* stream) = 0;
    // A connection supplied by the host in place of the one the CVSROOT names
    // (scripted servers in tests, raw bytes from a fuzzer); null for the real one.
    virtual std::unique_ptr<Stream> connection_override() { return nullptr; }
    // Runs a program the user works in (the log message editor) and waits for it:
    // its exit status, or nullopt where no user is at hand to work in one (the
    // library inside an IDE), and the command goes on without it.
    // Text the user types or pipes in up to its end (admin -t without a file), or
    // nullopt where there is no such input (the library inside an IDE).
    virtual std::optional<std::string> read_input() { return std::nullopt; }
    virtual std::optional<int> run_interactive(const std::vector<std::string>& argv) {
        (void)argv;
        return std::nullopt;
    }
};

} // namespace cvs
