// WinTestUtil.h - small helpers for the Windows test programs.
//   WinPath        a build-time (Unix) path as Wine sees it (Z: drive, backslashes)
//   ReadFileText   a whole file, or empty
//   DeleteRegTree  removes HKCU\<subkey> and everything below
//   TestModule     the module holding the test code (the program, or its DLL in the x86 lane)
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

// The test program's own module: in the x86 lane the program is a DLL loaded by the lane's
// runner, so the process's module (GetModuleHandle(nullptr)) holds neither its code nor its
// resources.
inline HMODULE TestModule() {
    static const char anchor = 0;
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, &anchor,
                       &module);
    return module;
}
