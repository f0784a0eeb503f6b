// WindowPicture.h - a window as it is on the screen, saved as a PNG file.
#pragma once

#include <windows.h>

#include <string>

namespace scchost {

// Captures the whole window (frame included); false when it has no size or the file fails.
bool SaveWindowPicture(HWND window, const std::string& path);

} // namespace scchost
