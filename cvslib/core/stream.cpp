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
    stream_->flush();
}

void ResponseReader::fill(size_t need) {
    if (start_ > 0 && (start_ > (1u << 16) || start_ * 2 > buffer_.size())) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    size_t want = need > buffer_.size() - start_ ? need - (buffer_.size() - start_) : 1;
    size_t chunk = want < (1u << 16) ? (1u << 16) : want;
    size_t old = buffer_.size();
    buffer_.resize(old + chunk);
    size_t got = 0;
    try {
        got = stream_->read(&buffer_[old], chunk);
    } catch (...) {
        buffer_.resize(old);
        throw;
    }
    buffer_.resize(old + got);
    if (got == 0)
        throw CvsError("end of file from server (the connection closed in the middle of a response)");
}

Response ResponseReader::next() {
    for (;;) {
        Response r;
        ParseResult p = parse_response(buffer_.data() + start_, buffer_.size() - start_, r, limits_);
        if (p.status == ParseStatus::Complete) {
            start_ += p.consumed;
            return r;
        }
        if (p.status == ParseStatus::Malformed)
            throw CvsError("protocol error: " + p.error);
        if (!p.line_open) {
            while (buffer_.size() - start_ < p.need)
                fill(p.need);
            continue;
        }
        // A line is still open: parse again only once a line feed has arrived (or
        // the line has outgrown its bound), so a server that trickles a long line
        // byte by byte costs linear time, not quadratic.
        for (;;) {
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
            throw CvsError("protocol error: line too long");
        fill(avail + 1);
    }
}

std::string ResponseReader::take_buffered() {
    std::string rest = buffer_.substr(start_);
    buffer_.clear();
    start_ = 0;
    return rest;
}

} // namespace cvs
