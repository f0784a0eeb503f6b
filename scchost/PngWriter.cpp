/*
 * Encodes RGB pixels as a PNG in memory and writes it out in one go. WritePng puts a filter byte
 * before each row, deflates the result with zlib and wraps it in chunks through PutChunk. The file
 * is opened only after the encoding has succeeded, so bad sizes or a compression failure leave an
 * existing file untouched.
 */
#include "PngWriter.h"

#include <zlib.h>

#include <cstdio>

namespace scchost {
namespace {

void Put32BE(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// The length counts the data alone, while the checksum also covers the four type bytes, hence
// typeAt. Empty data, as for IEND, gives length 0 and a checksum of the type.
void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    Put32BE(out, static_cast<uint32_t>(data.size()));
    size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0L, &out[typeAt], static_cast<uInt>(out.size() - typeAt));
    Put32BE(out, static_cast<uint32_t>(crc));
}

} // namespace

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
    if (width <= 0 || height <= 0 || rgb.size() != static_cast<size_t>(width) * height * 3)
        return false;
    std::vector<uint8_t> raw; // each row starts with filter type 0 (none)
    raw.reserve(static_cast<size_t>(height) * (width * 3 + 1));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        const uint8_t* row = &rgb[static_cast<size_t>(y) * width * 3];
        raw.insert(raw.end(), row, row + width * 3);
    }
    // The worst-case size going in; compress2 replaces it with the real one, to which packed is
    // then cut.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
        return false;
    packed.resize(packedSize);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    Put32BE(header, static_cast<uint32_t>(width));
    Put32BE(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8-bit RGB, deflate, no interlace
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", {});

    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    // Closing flushes buffered bytes and can fail too. It comes first so that a short write still
    // closes the file.
    return (std::fclose(file) == 0) && ok;
}

} // namespace scchost
