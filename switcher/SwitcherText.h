// SwitcherText.h - the switcher's text rules, free of windows.h.
//   IconLocation     an IconDll value taken apart: library path and icon number
//   ParseIconDll     "path,5" / "path;5" / "path" (icon 1)
//   FitText          a display name cut to a buffer's room, marked with "..."
//   PathFolders      the folders of a PATH text, quotes taken off
//   ProviderLibraryCandidates  where a registered provider's library may be loaded from
#pragma once

#include <cstddef>
#include <string>
#include <vector>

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

// The folders of a PATH text (";" between them; a quoted folder may hold ";").
std::vector<std::string> PathFolders(const std::string& path);

// A path with a drive ("C:\\", "C:/") or a UNC name: it does not depend on the current folder.
bool IsFullPath(const std::string& path);

// The files a registered provider's SCCServerPath may name, in the order the loader would try
// them, but never in the current folder: a full path as it stands; a relative one below each
// of `folders` that is a full path (the caller passes its own folder, the system folders and
// the folders of PATH), with ".dll" added when the name has no extension, as the loader adds it.
std::vector<std::string> ProviderLibraryCandidates(const std::string& library, const std::vector<std::string>& folders);
