/*
 * Prepares real working copies for the status tests: a shell script logs in and checks a module
 * out, then Win32 calls change the content, write time or attributes of single files. Scripts get
 * Unix paths, while the file helpers take Windows ones. A checkout has to come before the changes,
 * because it deletes its target folder first.
 */
#include "StatusTestUtil.h"

#include "WinTestUtil.h"

#include <atomic>
#include <fstream>

std::map<std::string, std::string> ReadFixture(const std::string& serverDir) {
    return FixtureValues(WinPathOf(serverDir + "/fixture.env"));
}

std::string WinPathOf(const std::string& unixPath) {
    return WinPath(unixPath);
}

UnixResult RunUnix(const std::string& script) {
    return ::RunUnix(script, STATUS_SCRATCH);
}

std::string ReferenceCheckout(const std::string& root, const std::string& password, const std::string& module,
                              const std::string& name) {
    std::string target = std::string(STATUS_SCRATCH) + "/" + name;
    std::string home = STATUS_SCRATCH;
    // cvs login reads the password from a terminal only: the login helper gives it one.
    std::string login = "PENDRA_LOGIN_PASSWORD='" + password + "' python3 '" PENDRA_SOURCE_DIR
                        "/tools/cvs-login.py' '" + root + "' PENDRA_LOGIN_PASSWORD\n";
    // The cd matters because checkout -d gets the bare name, not the full target. Login and
    // checkout share one HOME, where cvs keeps the login.
    UnixResult r = RunUnix("rm -rf '" + target + "'\nmkdir -p '" + home + "'\ncd '" + home + "'\nexport HOME='" +
                           home + "'\n" + login + "cvs -Q -f -d '" + root + "' checkout -d '" + name + "' '" +
                           module + "'");
    // The script runs under "set -e", so a failed login also ends here; -1 means it never started
    // or timed out.
    if (r.code != 0)
        return std::string();
    return WinPathOf(target);
}

void WriteText(const std::string& path, const std::string& text) {
    // CREATE_ALWAYS is refused on a read-only file, so the attribute goes first.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

void ShiftWriteTime(const std::string& path, int seconds) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    FILETIME written;
    GetFileTime(file, nullptr, nullptr, &written);
    ULARGE_INTEGER t;
    t.LowPart = written.dwLowDateTime;
    t.HighPart = written.dwHighDateTime;
    // FILETIME counts 100 ns units: 60 seconds add 600000000. A negative shift wraps as unsigned
    // and so subtracts.
    t.QuadPart += static_cast<ULONGLONG>(static_cast<LONGLONG>(seconds) * 10000000LL);
    written.dwLowDateTime = t.LowPart;
    written.dwHighDateTime = t.HighPart;
    SetFileTime(file, nullptr, nullptr, &written);
    CloseHandle(file);
    // Puts a read-only mark back as it was.
    SetFileAttributesA(path.c_str(), attributes);
}

bool CopyInto(const std::string& from, const std::string& to) {
    // FALSE lets the copy replace an existing file.
    return CopyFileA(from.c_str(), to.c_str(), FALSE) != 0;
}

DWORD AttributesOf(const std::string& path) {
    return GetFileAttributesA(path.c_str());
}

bool ArchiveCanBeCleared(const std::string& folder) {
    std::string probe = folder + "\\archive-probe.tmp";
    WriteText(probe, "x");
    SetFileAttributesA(probe.c_str(), FILE_ATTRIBUTE_NORMAL);
    bool cleared = (GetFileAttributesA(probe.c_str()) & FILE_ATTRIBUTE_ARCHIVE) == 0;
    DeleteFileA(probe.c_str());
    return cleared;
}
