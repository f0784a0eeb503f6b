// avi.h - writing a silent RLE8 video clip for the Windows animation control.
//   Frame          one 8-bit indexed picture, rows top to bottom
//   EncodeRle8     the bitmap run-length form (BI_RLE8) of one frame
//   BuildAvi       the whole AVI file: header list, stream header and format, frames, index
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
    uint8_t r, g, b;
};

struct Frame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // width * height palette indices, top row first

    Frame(int w, int h, uint8_t fill = 0) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
    uint8_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Rows bottom-up as bitmaps store them, each ended by an end-of-line escape, the last by
// end-of-bitmap. Runs of one colour use encoded mode; stretches of differing pixels use
// absolute mode, padded to a 16-bit boundary as the format demands.
std::vector<uint8_t> EncodeRle8(const Frame& frame);

struct AviClip {
    int width = 0;
    int height = 0;
    uint32_t microSecPerFrame = 0;
    std::array<Rgb, 256> palette{};
    std::vector<Frame> frames;
};

// Every frame is a key frame (fully encoded), so the control can start anywhere.
std::vector<uint8_t> BuildAvi(const AviClip& clip);
