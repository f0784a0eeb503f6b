/*
 * Forwards the tests' picture calls to the scchost functions of the same purpose and builds the
 * window picture's full path.
 */
#include "Screenshot.h"

#include "WinTestUtil.h"

#include "PngWriter.h"
#include "WindowPicture.h"

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
    return scchost::WritePng(path, width, height, rgb);
}

bool SaveWindowPng(HWND window, const std::string& name) {
    return scchost::SaveWindowPicture(window, WinPath(std::string(PENDRA_BINARY_DIR) + "/" + name + ".png"));
}
