/*
 * Buffers both directions of a stream. Requests gather until there are 64 KiB or a flush; replies
 * collect in buffer_, where start_ marks the first unread byte. next() skips what is left of the
 * previous file, then parses and fills in turn until a response is complete. A file's bytes come
 * first from the buffer and then straight from the stream, counted down in file_left_. A text line
 * too long for the parser switches next() to handing out pieces for as long as long_text_ is set.
 */
#include "stream.h"

#include <cstring>

#include "base.h"

namespace cvs {

void BufferedWriter::write(const char* data, size_t size) {
    pending_.append(data, size);
    if (pending_.size() >= (1u << 16))
        flush();
}

void BufferedWriter::flush() {
    if (!pending_.empty()) {
        stream_->write(pending_.data(), pending_.size());
        pending_.clear();
    }
    // Done even with nothing pending, since the stream may still hold back bytes from earlier
    // writes.
    stream_->flush();
}

// need counts unread bytes from start_. One call makes a single read, which may bring less than
// need, so callers loop; it adds at least one byte or throws.
void ResponseReader::fill(size_t need) {
    // Read bytes are erased only once they pass 64 KiB or half of the buffer, which keeps the
    // moving of the rest rare: 600 of 1000 go, 400 of 1000 wait. Pointers into buffer_ do not
    // outlive this call, but offsets from start_ do.
    if (start_ > 0 && (start_ > (1u << 16) || start_ * 2 > buffer_.size())) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    // With 30 bytes unread and a need of 130 this is 100; when enough is there already, it asks
    // for 1.
    size_t want = need > buffer_.size() - start_ ? need - (buffer_.size() - start_) : 1;
    size_t got = 0;
    if (want <= kChunk) {
        // Through a fixed buffer: a server that trickles its bytes costs a copy of
        // what arrived, not the clearing of a whole chunk of the buffer per read.
        char chunk[kChunk];
        got = stream_->read(chunk, kChunk);
        buffer_.append(chunk, got);
    } else {
        size_t old = buffer_.size();
        buffer_.resize(old + want);
        try {
            got = stream_->read(&buffer_[old], want);
        } catch (...) {
            // Takes back the zero bytes that resize added, which would otherwise be parsed as if
            // the server had sent them.
            buffer_.resize(old);
            throw;
        }
        buffer_.resize(old + got);
    }
    if (got == 0)
        throw ProtocolError("end of file from server (the connection closed in the middle of a response)");
}

bool ResponseReader::starts_long_text_line() {
    const char* base = buffer_.data() + start_;
    size_t avail = buffer_.size() - start_;
    // A line feed within the bound means that the parser failed for another reason, so the error
    // stands.
    if (avail <= limits_.max_line || std::memchr(base, '\n', limits_.max_line + 1))
        return false;
    for (const char* name : {"M ", "LOGM ", "E "}) {
        size_t n = std::strlen(name);
        if (std::memcmp(base, name, n) == 0) {
            // Name and blank are consumed here, so the pieces hold text alone; long_text_ keeps
            // "LOGM" without its blank.
            long_text_.assign(name, n - 1);
            start_ += n;
            return true;
        }
    }
    return false;
}

Response ResponseReader::next_text_piece() {
    size_t scanned = 0; // bytes already known to hold no line feed
    for (;;) {
        const char* base = buffer_.data() + start_;
        size_t avail = buffer_.size() - start_;
        Response r;
        r.name = long_text_;
        // The last piece has continues false and clears long_text_, which returns next() to normal
        // parsing. It can be empty, when the line feed comes right after a full piece.
        if (const void* lf = std::memchr(base + scanned, '\n', avail - scanned)) {
            size_t len = static_cast<const char*>(lf) - base;
            r.arg.assign(base, len);
            start_ += len + 1;
            long_text_.clear();
            return r;
        }
        if (avail >= limits_.max_line) {
            r.arg.assign(base, avail);
            r.continues = true;
            start_ += avail;
            return r;
        }
        scanned = avail; // counted from start_, which fill() keeps pointing at the same byte
        fill(avail + 1);
    }
}

// With 100 bytes left and 30 of them buffered, the sink gets those 30 first and the other 70 from
// the stream.
void ResponseReader::read_file(const Sink& sink) {
    if (file_left_ > 0 && start_ < buffer_.size()) {
        size_t take = buffer_.size() - start_;
        if (take > file_left_)
            take = static_cast<size_t>(file_left_);
        const char* piece = buffer_.data() + start_;
        start_ += take;
        file_left_ -= take;
        sink(piece, take);
    }
    if (start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
    }
    std::unique_ptr<char[]> chunk;
    while (file_left_ > 0) {
        if (!chunk)
            chunk.reset(new char[kChunk]);
        // Never asks beyond the end of the file, so the next response stays in the stream.
        size_t want = file_left_ < kChunk ? static_cast<size_t>(file_left_) : kChunk;
        size_t got = stream_->read(chunk.get(), want);
        if (got == 0)
            throw ProtocolError("end of file from server (the connection closed in the middle of a file)");
        // Counted before the sink sees it: a sink that throws leaves the stream
        // where the bytes it got end, so no byte is read twice.
        file_left_ -= got;
        sink(chunk.get(), got);
    }
}

std::string ResponseReader::read_file_text() {
    // Checked before anything is reserved or read, so the file can still be passed to a sink or
    // skipped.
    if (file_left_ > limits_.max_file)
        throw ProtocolError("protocol error: file too large to hold (" + std::to_string(file_left_) + " bytes)");
    std::string text;
    text.reserve(static_cast<size_t>(file_left_));
    read_file([&](const char* data, size_t size) { text.append(data, size); });
    return text;
}

void ResponseReader::skip_file() {
    read_file([](const char*, size_t) {});
}

Response ResponseReader::next() {
    skip_file();
    for (;;) {
        if (!long_text_.empty())
            return next_text_piece();
        Response r;
        ParseResult p = parse_response(buffer_.data() + start_, buffer_.size() - start_, r, limits_);
        if (p.status == ParseStatus::Complete) {
            start_ += p.consumed;
            // This is 0 for a response without a file, so the next call then has nothing to skip.
            file_left_ = r.file_size;
            return r;
        }
        if (p.status == ParseStatus::Malformed) {
            // When true, long_text_ is set, and going round again returns the first piece.
            if (starts_long_text_line())
                continue;
            throw ProtocolError("protocol error: " + p.error);
        }
        if (!p.line_open) {
            while (buffer_.size() - start_ < p.need)
                fill(p.need);
            continue;
        }
        // A line is still open: parse again only once a line feed has arrived (or
        // the line has outgrown its bound), so a server that trickles a long line
        // byte by byte costs linear time, not quadratic.
        for (;;) {
            // Only the newly arrived bytes are searched; the count is relative to start_, so it
            // holds even if fill() moves the buffer.
            size_t before = buffer_.size() - start_;
            fill(before + 1);
            size_t after = buffer_.size() - start_;
            if (std::memchr(buffer_.data() + start_ + before, '\n', after - before))
                break;
            if (after > limits_.max_line + 1)
                break;
        }
    }
}

// Shares buffer_ with next(), so bytes that arrived after this line are kept for the first
// response.
std::string ResponseReader::next_line(size_t max_line) {
    for (;;) {
        const char* base = buffer_.data() + start_;
        size_t avail = buffer_.size() - start_;
        const void* lf = std::memchr(base, '\n', avail);
        if (lf) {
            size_t len = static_cast<const char*>(lf) - base;
            std::string line(base, len);
            start_ += len + 1;
            return line;
        }
        if (avail > max_line)
            throw ProtocolError("protocol error: line too long");
        fill(avail + 1);
    }
}

// Leaves the reader empty: the caller has to feed these bytes to whatever reads the connection
// next, or they are lost.
std::string ResponseReader::take_buffered() {
    std::string rest = buffer_.substr(start_);
    buffer_.clear();
    start_ = 0;
    return rest;
}

} // namespace cvs
