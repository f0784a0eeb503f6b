// host.h - what a running command needs from whoever started it.
//   Host   console output, environment lookups and the abort flag
#pragma once
#include <memory>
#include <optional>
#include <string>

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
};

} // namespace cvs
