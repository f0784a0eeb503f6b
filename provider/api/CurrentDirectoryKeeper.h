// CurrentDirectoryKeeper.h - CCurrentDirectoryKeeper: every export leaves the host's
// current directory as it found it. cvs runs in the folder of the files it works on, and a
// host that resolves relative names against its own current directory must not find it
// moved by a source-control command.
#pragma once

#include <windows.h>

#include <string>

class CCurrentDirectoryKeeper {
public:
    CCurrentDirectoryKeeper() {
        DWORD size = GetCurrentDirectoryA(0, nullptr);
        if (size == 0)
            return;
        std::string folder(size, '\0');
        DWORD length = GetCurrentDirectoryA(size, &folder[0]);
        if (length == 0 || length >= size)
            return;
        folder.resize(length);
        m_folder = folder;
    }
    ~CCurrentDirectoryKeeper() {
        if (!m_folder.empty())
            SetCurrentDirectoryA(m_folder.c_str());
    }
    CCurrentDirectoryKeeper(const CCurrentDirectoryKeeper&) = delete;
    CCurrentDirectoryKeeper& operator=(const CCurrentDirectoryKeeper&) = delete;

private:
    std::string m_folder;
};
