// WinTestUtil.h - small helpers for the Windows test programs.
//   WinPath        a build-time (Unix) path as Wine sees it (Z: drive, backslashes)
//   ReadFileText   a whole file, or empty
//   DeleteRegTree  removes HKCU\<subkey> and everything below
#pragma once

#include <windows.h>

#include <string>

inline std::string WinPath(const std::string& unixPath) {
    std::string path = unixPath;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    if (!path.empty() && path[0] == '\\')
        path = "Z:" + path;
    return path;
}

inline bool ReadFileText(const std::string& path, std::string& text) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    text.clear();
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0)
        text.append(buffer, got);
    CloseHandle(file);
    return true;
}

inline void DeleteRegTree(HKEY root, const char* subkey) { RegDeleteTreeA(root, subkey); }

inline bool PathExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
