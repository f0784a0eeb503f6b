/*
 * Puts zlib compression around another stream: bytes written are deflated and passed to the inner
 * stream, and bytes read from it are inflated into the caller's buffer. Each direction has its own
 * zlib state; what they share is the inner stream, which the wrapper owns. Written data may stay
 * inside zlib until a flush, so a caller that expects an answer has to flush before it reads.
 * Closing finishes the deflate data first, then closes the inner stream.
 */
#include "zstream.h"

#include <zlib.h>

#include <cstring>
#include <vector>

#include "base.h"

namespace cvs {
namespace {

class ZStream : public Stream {
public:
    ZStream(std::unique_ptr<Stream> inner, int level, std::string already_read)
        : inner_(std::move(inner)), in_(std::move(already_read)), in_end_(in_.size()) {
        std::memset(&def_, 0, sizeof def_);
        std::memset(&inf_, 0, sizeof inf_);
        if (deflateInit(&def_, level) != Z_OK || inflateInit(&inf_) != Z_OK)
            throw CvsError("cannot start compression");
    }
    ~ZStream() override {
        deflateEnd(&def_);
        inflateEnd(&inf_);
    }

    size_t read(char* buffer, size_t size) override {
        for (;;) {
            // Bytes handed to the constructor count as the first buffer: 10 of them give in_end_
            // 10 and in_pos_ 0, so they are inflated before inner_ is asked for more.
            if (in_pos_ >= in_end_) {
                if (ended_)
                    return 0;
                // Sized once: a resize per read would clear the buffer each time.
                if (in_.size() < kIn)
                    in_.resize(kIn);
                in_end_ = inner_->read(&in_[0], kIn);
                in_pos_ = 0;
                if (in_end_ == 0)
                    return 0;
            }
            inf_.next_in = reinterpret_cast<Bytef*>(&in_[in_pos_]);
            inf_.avail_in = static_cast<uInt>(in_end_ - in_pos_);
            inf_.next_out = reinterpret_cast<Bytef*>(buffer);
            inf_.avail_out = static_cast<uInt>(size);
            int rc = inflate(&inf_, Z_SYNC_FLUSH);
            in_pos_ = in_end_ - inf_.avail_in;
            size_t produced = size - inf_.avail_out;
            if (rc == Z_STREAM_END)
                ended_ = true;
            else if (rc != Z_OK && rc != Z_BUF_ERROR)
                throw ProtocolError("protocol error: corrupt compressed data from server");
            // Input such as a bare zlib header is consumed without yielding a byte; returning 0
            // for it would look like the end of the data, so the loop reads on.
            if (produced > 0)
                return produced;
            if (ended_)
                return 0;
        }
    }

    void write(const char* data, size_t size) override { deflate_some(data, size, Z_NO_FLUSH); }
    void flush() override { deflate_some(nullptr, 0, Z_SYNC_FLUSH); }

    void close() override {
        try {
            deflate_some(nullptr, 0, Z_FINISH);
        } catch (...) {
        }
        inner_->close();
    }
    void interrupt() override { inner_->interrupt(); }

private:
    void deflate_some(const char* data, size_t size, int mode) {
        def_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        def_.avail_in = static_cast<uInt>(size);
        char out[1 << 15];
        do {
            def_.next_out = reinterpret_cast<Bytef*>(out);
            def_.avail_out = sizeof out;
            int rc = ::deflate(&def_, mode);
            // Z_BUF_ERROR is let through: it only says nothing was left to do, as when the round
            // before filled out exactly.
            if (rc == Z_STREAM_ERROR)
                throw CvsError("compression failed");
            size_t produced = sizeof out - def_.avail_out;
            if (produced)
                inner_->write(out, produced);
        } while (def_.avail_out == 0 || def_.avail_in > 0);
    }

    static constexpr size_t kIn = 1 << 16;
    std::unique_ptr<Stream> inner_;
    std::string in_; // compressed bytes; those before in_end_ are valid
    // Must stay declared after in_, because the constructor initialises it from in_.size().
    size_t in_end_;
    size_t in_pos_ = 0;
    bool ended_ = false;
    z_stream def_;
    z_stream inf_;
};

} // namespace

std::unique_ptr<Stream> make_zstream(std::unique_ptr<Stream> inner, int level, std::string already_read) {
    return std::make_unique<ZStream>(std::move(inner), level, std::move(already_read));
}

} // namespace cvs
