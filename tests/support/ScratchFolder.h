// ScratchFolder.h - a fresh folder under the system's temporary folder for one test,
// removed with everything in it when the test is done.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <string>

class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name) {
        char temp[MAX_PATH] = {0};
        GetTempPathA(MAX_PATH, temp);
        m_path = std::string(temp) + name + "-" + std::to_string(GetCurrentProcessId());
        Remove();
        CreateDirectoryA(m_path.c_str(), nullptr);
    }
    ~ScratchFolder() { Remove(); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return m_path; }
    // Writes a file into the folder and returns its full path.
    std::string File(const std::string& name, const std::string& content = "x\n") const {
        std::string path = m_path + "\\" + name;
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
        CloseHandle(file);
        return path;
    }

    // Removes the folder with everything in it before the test is done.
    void Remove() {
        // A folder that is the current directory cannot be removed.
        char temp[MAX_PATH] = {0};
        GetTempPathA(MAX_PATH, temp);
        SetCurrentDirectoryA(temp);
        std::string from = m_path + std::string(1, '\0');
        SHFILEOPSTRUCTA op = {};
        op.wFunc = FO_DELETE;
        op.pFrom = from.c_str();
        op.fFlags = FOF_NO_UI;
        SHFileOperationA(&op);
    }

private:
    std::string m_path;
};
