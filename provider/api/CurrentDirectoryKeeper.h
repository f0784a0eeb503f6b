// CurrentDirectoryKeeper.h - CCurrentDirectoryKeeper: every export leaves the host's
// current directory as it found it. cvs runs in the folder of the files it works on, and a
// host that resolves relative names against its own current directory must not find it
// moved by a source-control command.
#pragma once

#include <windows.h>

#include <string>

class CCurrentDirectoryKeeper {
public:
    CCurrentDirectoryKeeper() : m_folder(CurrentFolder()) {}
    // Setting the folder opens it (under Wine, a trip to its server), and most
    // calls never change it: only a changed one is set back.
    ~CCurrentDirectoryKeeper() {
        if (!m_folder.empty() && CurrentFolder() != m_folder)
            SetCurrentDirectoryA(m_folder.c_str());
    }
    CCurrentDirectoryKeeper(const CCurrentDirectoryKeeper&) = delete;
    CCurrentDirectoryKeeper& operator=(const CCurrentDirectoryKeeper&) = delete;

private:
    // Empty when it cannot be read.
    static std::string CurrentFolder() {
        DWORD size = GetCurrentDirectoryA(0, nullptr);
        if (size == 0)
            return std::string();
        std::string folder(size, '\0');
        DWORD length = GetCurrentDirectoryA(size, &folder[0]);
        if (length == 0 || length >= size)
            return std::string();
        folder.resize(length);
        return folder;
    }

    std::string m_folder;
};
