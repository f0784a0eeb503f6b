/*
 * Copies a window's rectangle from the screen into a 32-bit bitmap, repacks the pixels as RGB and
 * hands them to WritePng. Since the screen is the source, whatever covers the window is pictured
 * too.
 */
#include "WindowPicture.h"

#include "PngWriter.h"

#include <cstdint>
#include <vector>

namespace scchost {

bool SaveWindowPicture(HWND window, const std::string& path) {
    RECT rect;
    if (!GetWindowRect(window, &rect))
        return false;
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    // The limit also bounds memory: 8192 x 8192 pixels at 4 bytes are 256 MB.
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192)
        return false;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool ok = bitmap != nullptr;
    if (ok) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        // What is on the screen, frame and children as drawn; PrintWindow when that fails.
        if (!BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY))
            PrintWindow(window, memory, 0);
        // GDI may batch drawing, so it must finish before bits is read directly.
        GdiFlush();
        std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
        const uint8_t* bgra = static_cast<const uint8_t*>(bits);
        // Pixels are stored blue, green, red, unused; pixel 1 goes from bytes 4-6 to rgb 3-5 in
        // reverse order. Four-byte pixels leave no row padding to skip.
        for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) {
            rgb[i * 3] = bgra[i * 4 + 2];
            rgb[i * 3 + 1] = bgra[i * 4 + 1];
            rgb[i * 3 + 2] = bgra[i * 4];
        }
        // A bitmap still selected into a context cannot be deleted.
        SelectObject(memory, old);
        ok = WritePng(path, width, height, rgb);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return ok;
}

} // namespace scchost
