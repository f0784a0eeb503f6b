// stream.h - the connection as the protocol core sees it.
//   Stream         read/write/close over a socket, a pipe pair or a test script
//   BufferedWriter collects requests and sends them in large writes
//   ResponseReader pulls complete responses out of a stream
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "response_parser.h"

namespace cvs {

class Stream {
public:
    virtual ~Stream() = default;
    // Up to size bytes; 0 when the peer closed the connection. Throws CvsError.
    virtual size_t read(char* buffer, size_t size) = 0;
    // All of the bytes, or throws CvsError.
    virtual void write(const char* data, size_t size) = 0;
    // Pushes out what a compressing stream holds back; a plain stream has nothing.
    virtual void flush() {}
    virtual void close() = 0;
    // Makes a blocked read or write return soon; called from another thread.
    virtual void interrupt() {}
    // A read or write that waits longer than this fails; 0 (the default) sets no
    // limit, since a server preparing a large file may be silent for minutes.
    virtual void set_idle_timeout(int seconds) { (void)seconds; }
};

class BufferedWriter {
public:
    explicit BufferedWriter(Stream* stream) : stream_(stream) {}
    void set_stream(Stream* stream) { stream_ = stream; }
    void write(const std::string& text) { write(text.data(), text.size()); }
    void write(const char* data, size_t size);
    void flush();

private:
    Stream* stream_;
    std::string pending_;
};

class ResponseReader {
public:
    explicit ResponseReader(Stream* stream) : stream_(stream) { limits_.file_apart = true; }
    void set_stream(Stream* stream) { stream_ = stream; }
    // The next response; throws CvsError on a malformed or truncated reply. A
    // file it carries is not read yet (file_size says how long it is): read it
    // with read_file or read_file_text before the next call, which otherwise
    // skips it.
    Response next();
    using Sink = std::function<void(const char* data, size_t size)>;
    // The file of the last response, in pieces no larger than what the reader
    // buffers anyway, so a file of any size passes through bounded memory.
    void read_file(const Sink& sink);
    // The same into memory, for what is shown or kept whole; refused above max_file.
    std::string read_file_text();
    // One raw line (the pserver greeting "I LOVE YOU" comes before any response).
    std::string next_line(size_t max_line);
    // Bytes already read past the last response (handed over when compression starts).
    std::string take_buffered();

private:
    static constexpr size_t kChunk = 1 << 16;
    void fill(size_t need);
    void skip_file();
    uint64_t file_left_ = 0; // bytes of the last response's file not yet read
    // A text response whose line has outgrown max_line is handed on in pieces
    // instead of being refused: a diff or log of a file with a very long line is
    // ordinary output. True when the buffer starts such a line.
    bool starts_long_text_line();
    Response next_text_piece();
    Stream* stream_;
    std::string long_text_; // the name of the text response being streamed, if any
    std::string buffer_;
    size_t start_ = 0;
    ParseLimits limits_;
};

} // namespace cvs
