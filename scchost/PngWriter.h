// PngWriter.h - RGB pixels to a PNG file (deflate and crc from zlib). Portable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace scchost {

// rgb holds width*height*3 bytes, top row first. False when the sizes disagree or the file
// cannot be written.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);

} // namespace scchost
