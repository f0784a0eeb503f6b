#include "scene.h"

#include <cmath>

namespace {

enum Colour : uint8_t {
    Background,
    Outline,
    FolderLight,
    FolderDark,
    Paper,
    PaperEdge,
    TextLine,
    ServerBody,
    ServerLight,
    LedOn,
    LedOff,
    Amber,
    Track,
    Fold,
};

constexpr int kWidth = 260;
constexpr int kHeight = 40;
constexpr int kFrames = 17;
const double kPi = std::acos(-1.0);

void Fill(Frame& f, int x0, int y0, int x1, int y1, uint8_t c) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (x >= 0 && y >= 0 && x < f.width && y < f.height)
                f.at(x, y) = c;
}

void Box(Frame& f, int x0, int y0, int x1, int y1, uint8_t fill, uint8_t edge) {
    Fill(f, x0, y0, x1, y1, edge);
    Fill(f, x0 + 1, y0 + 1, x1 - 1, y1 - 1, fill);
}

void Folder(Frame& f) {
    Box(f, 6, 6, 22, 11, FolderDark, Outline);    // tab
    Box(f, 6, 10, 54, 36, FolderDark, Outline);   // back
    Box(f, 10, 15, 58, 36, FolderLight, Outline); // front flap, slightly offset
    Fill(f, 11, 16, 57, 16, Paper);               // highlight along its top edge
}

void Server(Frame& f, int frame) {
    Box(f, 212, 2, 248, 38, ServerBody, Outline);
    for (int bay = 0; bay < 3; ++bay) {
        int y = 7 + bay * 9;
        Box(f, 216, y, 244, y + 6, ServerLight, Outline);
        Fill(f, 219, y + 3, 232, y + 3, ServerBody); // drive slot
        // The activity lights blink in turn, one bay per frame.
        Fill(f, 238, y + 2, 241, y + 4, (frame + bay) % 3 == 0 ? LedOn : LedOff);
    }
    Fill(f, 217, 34, 220, 35, Amber);
}

void Document(Frame& f, int x, int y) {
    // 13x16 sheet with a folded top-right corner and three lines of text.
    Box(f, x, y, x + 12, y + 15, Paper, PaperEdge);
    for (int dy = 0; dy < 4; ++dy)
        for (int dx = 0; dx < 4; ++dx)
            f.at(x + 9 + dx, y + dy) = dx > dy ? Background : dx == dy ? PaperEdge : Fold;
    for (int line = 0; line < 3; ++line)
        Fill(f, x + 3, y + 6 + line * 3, x + (line == 2 ? 7 : 9), y + 6 + line * 3, TextLine);
}

// Position on the arc from the folder to the server, t in [0, 1).
void ArcPoint(double t, int& x, int& y) {
    x = static_cast<int>(std::lround(46 + t * (204 - 46)));
    y = static_cast<int>(std::lround(20 - 16 * std::sin(kPi * t)));
}

void DottedTrack(Frame& f) {
    for (int i = 1; i < 24; ++i) {
        int x, y;
        ArcPoint(i / 24.0, x, y);
        Fill(f, x + 6, y + 8, x + 7, y + 9, Track);
    }
}

} // namespace

AviClip MakeStatusClip() {
    AviClip clip;
    clip.width = kWidth;
    clip.height = kHeight;
    clip.microSecPerFrame = 100000;
    clip.palette[Background] = {240, 240, 240};
    clip.palette[Outline] = {70, 70, 80};
    clip.palette[FolderLight] = {252, 206, 84};
    clip.palette[FolderDark] = {218, 164, 40};
    clip.palette[Paper] = {255, 255, 255};
    clip.palette[PaperEdge] = {128, 128, 136};
    clip.palette[TextLine] = {96, 130, 190};
    clip.palette[ServerBody] = {78, 88, 104};
    clip.palette[ServerLight] = {160, 170, 186};
    clip.palette[LedOn] = {48, 224, 96};
    clip.palette[LedOff] = {30, 80, 46};
    clip.palette[Amber] = {250, 172, 40};
    clip.palette[Track] = {190, 196, 206};
    clip.palette[Fold] = {214, 218, 226};

    for (int i = 0; i < kFrames; ++i) {
        Frame f(kWidth, kHeight, Background);
        DottedTrack(f);
        // Two documents half a trip apart, so one is always under way.
        for (double phase : {0.0, 0.5}) {
            double t = std::fmod(static_cast<double>(i) / kFrames + phase, 1.0);
            int x, y;
            ArcPoint(t, x, y);
            Document(f, x, y);
        }
        // In front of the documents: they rise out of the folder and sink into the server.
        Folder(f);
        Server(f, i);
        clip.frames.push_back(f);
    }
    return clip;
}
