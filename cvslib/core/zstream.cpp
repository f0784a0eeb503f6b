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
        : inner_(std::move(inner)), in_(std::move(already_read)) {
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
            if (in_pos_ >= in_.size()) {
                if (ended_)
                    return 0;
                in_.resize(1 << 16);
                size_t got = inner_->read(&in_[0], in_.size());
                in_.resize(got);
                in_pos_ = 0;
                if (got == 0)
                    return 0;
            }
            inf_.next_in = reinterpret_cast<Bytef*>(&in_[in_pos_]);
            inf_.avail_in = static_cast<uInt>(in_.size() - in_pos_);
            inf_.next_out = reinterpret_cast<Bytef*>(buffer);
            inf_.avail_out = static_cast<uInt>(size);
            int rc = inflate(&inf_, Z_SYNC_FLUSH);
            in_pos_ = in_.size() - inf_.avail_in;
            size_t produced = size - inf_.avail_out;
            if (rc == Z_STREAM_END)
                ended_ = true;
            else if (rc != Z_OK && rc != Z_BUF_ERROR)
                throw ProtocolError("protocol error: corrupt compressed data from server");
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
            if (rc == Z_STREAM_ERROR)
                throw CvsError("compression failed");
            size_t produced = sizeof out - def_.avail_out;
            if (produced)
                inner_->write(out, produced);
        } while (def_.avail_out == 0 || def_.avail_in > 0);
    }

    std::unique_ptr<Stream> inner_;
    std::string in_;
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
