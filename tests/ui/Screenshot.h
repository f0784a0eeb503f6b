// Screenshot.h - pictures of the windows under test, for a person to look at.
//   WritePng        RGB pixels to a PNG file (stored with zlib's deflate and crc)
//   SaveWindowPng   a window as it is drawn now, into the build folder
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);
// Captures the whole window (frame included) into PENDRA_BINARY_DIR/<name>.png.
bool SaveWindowPng(HWND window, const std::string& name);
