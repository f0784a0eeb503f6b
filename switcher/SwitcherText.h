// SwitcherText.h - the switcher's text rules, free of windows.h.
//   IconLocation     an IconDll value taken apart: library path and icon number
//   ParseIconDll     "path,5" / "path;5" / "path" (icon 1)
//   FitText          a display name cut to a buffer's room, marked with "..."
#pragma once

#include <cstddef>
#include <string>

struct IconLocation {
    std::string library;
    int number = 1;
};

// The library path ends at the last "," or ";"; a missing or unreadable number counts as 1.
// An empty library path gives false.
bool ParseIconDll(const std::string& value, IconLocation& location);

// `text` when it has at most `room` characters; otherwise its first characters and "..."
// in exactly `room` characters, never splitting a double-byte character when
// `isLeadByte` says where one starts.
std::string FitText(const std::string& text, size_t room, bool (*isLeadByte)(unsigned char) = nullptr);
