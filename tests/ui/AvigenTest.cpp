// The status clip generator: RLE8 frames decode back to the pictures drawn, and the AVI
// container carries what the animation control reads. Runs natively (with sanitizers).
#include "avi.h"
#include "scene.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace {

// Strict decoder of the bitmap RLE8 form: rows bottom-up, every row filled exactly, an
// end-of-line after each row but the last, end-of-bitmap at the very end. Any overrun,
// short row, delta or trailing byte is a failure (nullopt).
std::optional<Frame> DecodeRle8(const std::vector<uint8_t>& data, int width, int height) {
    Frame frame(width, height, 0xEE);
    size_t at = 0;
    int x = 0, row = 0; // row counts from the bottom
    auto byte = [&](uint8_t& out) {
        if (at >= data.size())
            return false;
        out = data[at++];
        return true;
    };
    for (;;) {
        uint8_t count, value;
        if (!byte(count) || !byte(value) || row >= height)
            return std::nullopt;
        if (count > 0) {
            if (x + count > width)
                return std::nullopt;
            for (int i = 0; i < count; ++i)
                frame.at(x++, height - 1 - row) = value;
        } else if (value == 0 || value == 1) {
            if (x != width)
                return std::nullopt;
            x = 0;
            ++row;
            if (value == 1)
                return row == height && at == data.size() ? std::optional<Frame>(frame) : std::nullopt;
        } else if (value == 2) {
            return std::nullopt; // the encoder never skips pixels
        } else {
            if (x + value > width)
                return std::nullopt;
            for (int i = 0; i < value; ++i) {
                uint8_t pixel;
                if (!byte(pixel))
                    return std::nullopt;
                frame.at(x++, height - 1 - row) = pixel;
            }
            uint8_t pad;
            if (value % 2 && (!byte(pad) || pad != 0))
                return std::nullopt;
        }
    }
}

Frame Pattern(int width, const std::vector<uint8_t>& row, int height = 2) {
    Frame f(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            f.at(x, y) = row[static_cast<size_t>(x) % row.size()] + static_cast<uint8_t>(y);
    return f;
}

TEST(Rle8, EveryKindOfRowDecodesToThePixelsEncoded) {
    struct Case {
        const char* name;
        Frame frame;
    } cases[] = {
        {"one colour, longer than one run", Pattern(260, {7})},
        {"run of exactly 255", Pattern(255, {3})},
        {"alternating pixels (absolute mode, odd length)", Pattern(259, {1, 2})},
        {"alternating pixels (absolute mode, even length)", Pattern(258, {1, 2})},
        {"single odd pixel between runs", Pattern(9, {4, 4, 4, 4, 9, 4, 4, 4, 4})},
        {"two differing pixels", Pattern(2, {5, 6})},
        {"three differing pixels", Pattern(3, {5, 6, 7})},
        {"pairs", Pattern(12, {1, 1, 2, 2, 3, 3})},
        {"one pixel wide", Pattern(1, {8}, 5)},
        {"zero bytes as pixels", Pattern(7, {0, 0, 1, 0, 2, 0, 0})},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> data = EncodeRle8(c.frame);
        std::optional<Frame> back = DecodeRle8(data, c.frame.width, c.frame.height);
        ASSERT_TRUE(back.has_value()) << c.name;
        EXPECT_EQ(c.frame.pixels, back->pixels) << c.name;
    }
}

uint32_t U32(const std::vector<uint8_t>& d, size_t at) {
    uint32_t v;
    std::memcpy(&v, &d[at], 4);
    return v;
}

// Finds the first chunk with this id at or after `from`; returns the offset of its header.
size_t FindChunk(const std::vector<uint8_t>& d, const char* id, size_t from = 0) {
    for (size_t at = from; at + 8 <= d.size(); ++at)
        if (std::memcmp(&d[at], id, 4) == 0)
            return at;
    return std::string::npos;
}

TEST(StatusClip, ContainerCarriesSeventeenRle8FramesOf260By40At100Ms) {
    AviClip clip = MakeStatusClip();
    std::vector<uint8_t> avi = BuildAvi(clip);

    ASSERT_EQ(0, std::memcmp(avi.data(), "RIFF", 4));
    EXPECT_EQ(avi.size() - 8, U32(avi, 4));
    ASSERT_EQ(0, std::memcmp(&avi[8], "AVI ", 4));

    size_t avih = FindChunk(avi, "avih");
    ASSERT_NE(std::string::npos, avih);
    EXPECT_EQ(100000u, U32(avi, avih + 8));
    EXPECT_EQ(17u, U32(avi, avih + 8 + 16));
    EXPECT_EQ(260u, U32(avi, avih + 8 + 32));
    EXPECT_EQ(40u, U32(avi, avih + 8 + 36));

    size_t strh = FindChunk(avi, "strh");
    ASSERT_NE(std::string::npos, strh);
    EXPECT_EQ(0, std::memcmp(&avi[strh + 8], "vids", 4));
    // scale / rate is the frame time: 100 ms.
    EXPECT_EQ(0.1, static_cast<double>(U32(avi, strh + 8 + 20)) / U32(avi, strh + 8 + 24));
    EXPECT_EQ(17u, U32(avi, strh + 8 + 32));

    size_t strf = FindChunk(avi, "strf");
    ASSERT_NE(std::string::npos, strf);
    EXPECT_EQ(40u + 1024u, U32(avi, strf + 4));
    EXPECT_EQ(8, avi[strf + 8 + 14]);
    EXPECT_EQ(1u, U32(avi, strf + 8 + 16)); // BI_RLE8

    // The index points at each frame chunk, and each frame decodes to the picture drawn.
    size_t movi = FindChunk(avi, "movi");
    size_t idx1 = FindChunk(avi, "idx1", movi);
    ASSERT_NE(std::string::npos, idx1);
    ASSERT_EQ(17u * 16u, U32(avi, idx1 + 4));
    for (size_t i = 0; i < 17; ++i) {
        size_t entry = idx1 + 8 + i * 16;
        size_t chunk = movi + U32(avi, entry + 8);
        ASSERT_LT(chunk + 8, avi.size());
        ASSERT_EQ(0, std::memcmp(&avi[chunk], "00dc", 4)) << "frame " << i;
        uint32_t size = U32(avi, chunk + 4);
        ASSERT_EQ(size, U32(avi, entry + 12));
        ASSERT_LE(chunk + 8 + size, avi.size());
        std::vector<uint8_t> data(avi.begin() + chunk + 8, avi.begin() + chunk + 8 + size);
        std::optional<Frame> frame = DecodeRle8(data, 260, 40);
        ASSERT_TRUE(frame.has_value()) << "frame " << i;
        EXPECT_EQ(clip.frames[i].pixels, frame->pixels) << "frame " << i;
    }
}

TEST(StatusClip, MovesFromFrameToFrameAndKeepsItsTransparentCorner) {
    AviClip clip = MakeStatusClip();
    ASSERT_EQ(17u, clip.frames.size());
    for (size_t i = 0; i < clip.frames.size(); ++i) {
        // The transparent control takes the top-left pixel's colour as the background.
        EXPECT_EQ(0, clip.frames[i].at(0, 0));
        EXPECT_NE(clip.frames[i].pixels, clip.frames[(i + 1) % 17].pixels) << "frame " << i << " repeats";
    }
}

TEST(StatusClip, RefusesFramesThatDoNotFitTheClip) {
    AviClip clip = MakeStatusClip();
    clip.frames[3] = Frame(259, 40);
    EXPECT_THROW(BuildAvi(clip), std::invalid_argument);
    clip.frames.clear();
    EXPECT_THROW(BuildAvi(clip), std::invalid_argument);
    clip = MakeStatusClip();
    clip.microSecPerFrame = 0;
    EXPECT_THROW(BuildAvi(clip), std::invalid_argument);
}

} // namespace
