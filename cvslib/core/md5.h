// md5.h - the MD5 digest (RFC 1321) the server's "Checksum" response names.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace cvs {

class Md5 {
public:
    Md5();
    void update(const char* data, size_t size);
    void update(const std::string& data) { update(data.data(), data.size()); }
    // The digest as 32 lower-case hex digits; the object is spent afterwards.
    std::string hex();

private:
    void block(const unsigned char* p);
    uint32_t state_[4];
    uint64_t length_ = 0; // bytes so far
    unsigned char pending_[64];
    size_t pending_size_ = 0;
};

} // namespace cvs
