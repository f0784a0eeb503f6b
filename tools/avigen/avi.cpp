/*
 * Turns palette-indexed frames into a complete AVI file in memory. BuildAvi checks the clip and
 * compresses the frames first, because the headers need the largest compressed size before any
 * frame is written. It then appends the file front to back to one byte vector. Nested Chunk
 * objects follow the nesting of the RIFF format: each reserves its size field when constructed and
 * fills it in when its block ends, so the braces decide what a chunk contains. The index comes
 * last, built from offsets noted while the frames were written.
 */
#include "avi.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Run and stretch lengths are stored in a single byte.
constexpr size_t kMaxRun = 255;

// Length of the run of equal pixels starting at `x` in `row`.
size_t RunAt(const uint8_t* row, size_t width, size_t x) {
    // x must lie inside the row; the result is then between 1 and kMaxRun.
    size_t n = 1;
    while (x + n < width && n < kMaxRun && row[x + n] == row[x])
        ++n;
    return n;
}

// Appends (count, colour) pairs for runs and 0, count, pixels for mixed stretches. The row 5 5 5 7
// 8 9 becomes 3 5, then 0 3 7 8 9 and a padding 0. The end-of-line escape is left to the caller.
void EncodeRow(const uint8_t* row, size_t width, std::vector<uint8_t>& out) {
    size_t x = 0;
    while (x < width) {
        size_t run = RunAt(row, width, x);
        if (run >= 2) {
            out.push_back(static_cast<uint8_t>(run));
            out.push_back(row[x]);
            x += run;
            continue;
        }
        // Gather differing pixels until a run of three or more begins.
        size_t start = x, count = 0;
        // The first pixel is known to be no run, so at least one is taken and the outer loop
        // advances. A pair inside the stretch stays in it: 1 2 2 3 is gathered as four pixels,
        // since breaking off for two equal ones saves nothing. A stretch cut at 255 continues in
        // the next round.
        while (x < width && count < kMaxRun && RunAt(row, width, x) < 3) {
            ++x;
            ++count;
        }
        if (count < 3) {
            // Absolute mode needs at least 3 pixels: 1 and 2 are escape codes.
            for (size_t i = 0; i < count; ++i) {
                // A run of length one, so 7 8 before a longer run is written as 1 7 1 8.
                out.push_back(1);
                out.push_back(row[start + i]);
            }
            continue;
        }
        out.push_back(0);
        out.push_back(static_cast<uint8_t>(count));
        out.insert(out.end(), row + start, row + start + count);
        if (count % 2)
            out.push_back(0);
    }
}

// Little-endian, as RIFF requires: 0x1234 is stored as 34 12.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Copies exactly four characters without a terminator, so shorter codes are padded with a space,
// as in "AVI ".
void PutFourCC(std::vector<uint8_t>& out, const char* code) {
    out.insert(out.end(), code, code + 4);
}

// A chunk or list whose size is filled in once its content is written.
class Chunk {
public:
    Chunk(std::vector<uint8_t>& out, const char* id, const char* listType = nullptr) : m_out(out) {
        PutFourCC(out, id);
        // Kept as an index, because the vector may reallocate as it grows and a pointer would
        // dangle.
        m_sizeAt = out.size();
        Put32(out, 0);
        // Written after the size field, so the list type counts as part of the content.
        if (listType)
            PutFourCC(out, listType);
    }
    ~Chunk() {
        // Counts the bytes after the size field. With the id at 0 the field is at 4; three content
        // bytes make the vector 11 long, and 11 - 4 - 4 = 3.
        uint32_t size = static_cast<uint32_t>(m_out.size() - m_sizeAt - 4);
        for (int i = 0; i < 4; ++i)
            m_out[m_sizeAt + i] = static_cast<uint8_t>(size >> (8 * i));
        // The padding byte comes after the size is taken and is not counted in it, but an
        // enclosing chunk, closed later, does count it.
        if (size % 2)
            m_out.push_back(0);
    }

private:
    std::vector<uint8_t>& m_out;
    size_t m_sizeAt;
};

} // namespace

std::vector<uint8_t> EncodeRle8(const Frame& frame) {
    std::vector<uint8_t> out;
    for (int y = frame.height - 1; y >= 0; --y) {
        EncodeRow(&frame.pixels[static_cast<size_t>(y) * frame.width], static_cast<size_t>(frame.width), out);
        out.push_back(0);
        out.push_back(y == 0 ? 1 : 0); // end of bitmap after the top row, else end of line
    }
    return out;
}

std::vector<uint8_t> BuildAvi(const AviClip& clip) {
    // Runs before the frame rate is computed, which divides by the frame time. The upper bound
    // keeps width and height within the 16-bit fields of the stream header.
    if (clip.frames.empty() || clip.width <= 0 || clip.height <= 0 || clip.width > 0x7FFF ||
        clip.height > 0x7FFF || clip.microSecPerFrame == 0)
        throw std::invalid_argument("clip has no frames, an impossible size or no frame time");
    std::vector<std::vector<uint8_t>> encoded;
    size_t largest = 0;
    for (const Frame& frame : clip.frames) {
        if (frame.width != clip.width || frame.height != clip.height)
            throw std::invalid_argument("frame size differs from the clip's");
        encoded.push_back(EncodeRle8(frame));
        largest = std::max(largest, encoded.back().size());
    }
    const uint32_t frames = static_cast<uint32_t>(encoded.size());
    // The extra 8 bytes are the chunk's id and size, which precede the frame data.
    const uint32_t bufferSize = static_cast<uint32_t>(largest + 8);
    const uint32_t rate = 1000000u / clip.microSecPerFrame;

    std::vector<uint8_t> out;
    {
        Chunk riff(out, "RIFF", "AVI ");
        {
            Chunk hdrl(out, "LIST", "hdrl");
            {
                Chunk avih(out, "avih");
                Put32(out, clip.microSecPerFrame);
                Put32(out, bufferSize * rate); // max bytes per second
                Put32(out, 0);                 // padding granularity
                Put32(out, 0x10);              // AVIF_HASINDEX
                Put32(out, frames);
                Put32(out, 0); // initial frames
                Put32(out, 1); // streams
                Put32(out, bufferSize);
                Put32(out, static_cast<uint32_t>(clip.width));
                Put32(out, static_cast<uint32_t>(clip.height));
                for (int i = 0; i < 4; ++i)
                    Put32(out, 0);
            }
            Chunk strl(out, "LIST", "strl");
            {
                Chunk strh(out, "strh");
                PutFourCC(out, "vids");
                PutFourCC(out, "mrle");
                Put32(out, 0);                     // flags
                Put16(out, 0);                     // priority
                Put16(out, 0);                     // language
                Put32(out, 0);                     // initial frames
                Put32(out, clip.microSecPerFrame); // scale / rate = seconds per frame
                Put32(out, 1000000u);
                Put32(out, 0); // start
                Put32(out, frames);
                Put32(out, bufferSize);
                Put32(out, 0xFFFFFFFFu); // quality: default
                Put32(out, 0);           // sample size: varies
                Put16(out, 0);
                Put16(out, 0);
                Put16(out, static_cast<uint32_t>(clip.width));
                Put16(out, static_cast<uint32_t>(clip.height));
            }
            {
                Chunk strf(out, "strf");
                // The size of a BITMAPINFOHEADER, whose fields follow in order. The positive
                // height below marks the rows as bottom-up, matching the order in EncodeRle8.
                Put32(out, 40);
                Put32(out, static_cast<uint32_t>(clip.width));
                Put32(out, static_cast<uint32_t>(clip.height));
                Put16(out, 1);
                Put16(out, 8);
                Put32(out, 1); // BI_RLE8
                Put32(out, static_cast<uint32_t>(largest));
                Put32(out, 0);
                Put32(out, 0);
                Put32(out, 256);
                Put32(out, 0);
                // Colour table entries are stored blue, green, red, reserved. All 256 are written,
                // matching the count above.
                for (const Rgb& c : clip.palette) {
                    out.push_back(c.b);
                    out.push_back(c.g);
                    out.push_back(c.r);
                    out.push_back(0);
                }
            }
        }
        std::vector<uint32_t> offsets;
        size_t moviAt = 0;
        {
            Chunk movi(out, "LIST", "movi");
            moviAt = out.size() - 4; // index offsets count from the 'movi' code
            for (const auto& data : encoded) {
                // Taken before the chunk is opened, so it points at the frame's header. The first
                // offset is 4, just past the list type; after a 10-byte frame the next is 4 + 8 +
                // 10 = 22.
                offsets.push_back(static_cast<uint32_t>(out.size() - moviAt));
                Chunk frame(out, "00dc");
                out.insert(out.end(), data.begin(), data.end());
            }
        }
        // Opened after the movi block has closed, so the index sits beside that list inside RIFF.
        Chunk idx1(out, "idx1");
        for (size_t i = 0; i < encoded.size(); ++i) {
            PutFourCC(out, "00dc");
            Put32(out, 0x10); // AVIIF_KEYFRAME
            Put32(out, offsets[i]);
            Put32(out, static_cast<uint32_t>(encoded[i].size()));
        }
    }
    // The outer block has ended, so the RIFF size is already filled in.
    return out;
}
