/*
 * Gives tests real files to work on through the Win32 API, with Linux programs as a fallback where
 * Wine cannot do the job. A scratch folder is made under a unique name when its object is
 * constructed and removed when it is destroyed. Removal looks up the entry, then walks it depth
 * first, unlinking links instead of entering them. Anything done by a Linux program is confirmed
 * by polling the file system, since the program's start says nothing about its effect. The path
 * converters map between a Linux path and its form on drive Z:, so both sides can name the same
 * file.
 */
#include "scratch.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>

namespace {

// Wine does not wait for a Linux program it started: the test waits for
// its effect instead, up to five seconds.
template <class Condition> bool WaitFor(Condition done) {
    // Tests first and sleeps after, so an effect already visible costs no delay. 500 rounds of 10
    // ms make the five seconds, and the check after the loop covers the last sleep.
    for (int i = 0; i < 500; ++i) {
        if (done())
            return true;
        Sleep(10);
    }
    return done();
}

// Under /tmp through Wine's Z: drive, so that a test can also reach the tree
// with Linux programs (to make symbolic links, for instance).
std::string ScratchRoot() {
    return ToWindowsPath("/tmp");
}

} // namespace

ScratchDir::ScratchDir() {
    // Shared by the whole process and atomic, so folders made within the same clock tick still get
    // different names.
    static std::atomic<int> counter{0};
    char name[64];
    // Wine reuses process ids from run to run; the tick count keeps names apart.
    std::snprintf(name, sizeof name, "\\wcTest-%lu-%lu-%d", GetCurrentProcessId(), GetTickCount(), counter++);
    m_path = ScratchRoot() + name;
    // CreateDirectoryA fails on an existing name, so a leftover is cleared first.
    ForceRemoveTree(m_path);
    if (!CreateDirectoryA(m_path.c_str(), nullptr))
        ADD_FAILURE() << "cannot create " << m_path;
}

ScratchDir::~ScratchDir() {
    char cwd[MAX_PATH + 1];
    DWORD n = GetCurrentDirectoryA(sizeof cwd, cwd);
    // A test may have left the current directory inside the tree.
    if (n && n < sizeof cwd && _strnicmp(cwd, m_path.c_str(), m_path.size()) == 0)
        SetCurrentDirectoryA("C:\\");
    ForceRemoveTree(m_path);
    // A link left dangling by its target's removal is out of Wine's reach.
    if (GetFileAttributesA(m_path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        RunLinuxProgram("Z:\\bin\\rm -rf " + ToLinuxPath(m_path));
        WaitFor([&] { return GetFileAttributesA(m_path.c_str()) == INVALID_FILE_ATTRIBUTES; });
    }
}

void MakeDirs(const std::string& path) {
    // Starts at 3 to step over the drive and its separator. For Z:\tmp\a it creates Z:\tmp at i =
    // 6 and Z:\tmp\a at i = 8, parents before children. Results are ignored because existing
    // folders are normal here.
    for (std::size_t i = 3; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '\\' || path[i] == '/')
            CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::size_t sep = path.find_last_of("\\/");
    if (sep != std::string::npos)
        MakeDirs(path.substr(0, sep));
    // Clears a read-only attribute that would make the open for writing fail. For a new file this
    // call fails harmlessly.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    FILE* f = std::fopen(path.c_str(), "wb");
    // A fatal assertion leaves only this function; the calling test continues unless it checks for
    // the failure.
    ASSERT_NE(f, nullptr) << path;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
}

// Binary mode keeps line endings as stored. A file that cannot be opened gives the same empty
// string as an empty file.
std::string ReadBytes(const std::string& path) {
    std::string data;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return data;
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        data.append(chunk, n);
    std::fclose(f);
    return data;
}

bool SetWriteTimeUtc(const std::string& path, int year, int month, int day, int hour, int minute, int second,
                     int hundredNanoseconds) {
    SYSTEMTIME st = {};
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(day);
    st.wHour = static_cast<WORD>(hour);
    st.wMinute = static_cast<WORD>(minute);
    st.wSecond = static_cast<WORD>(second);
    FILETIME ft;
    // Rejects impossible dates, such as month 13, before the file is touched.
    if (!SystemTimeToFileTime(&st, &ft))
        return false;
    // SYSTEMTIME stops at milliseconds, so finer steps are added to the 64-bit count of 100 ns
    // units, where a carry from the low half reaches the high half.
    ULARGE_INTEGER t;
    t.LowPart = ft.dwLowDateTime;
    t.HighPart = ft.dwHighDateTime;
    t.QuadPart += hundredNanoseconds;
    ft.dwLowDateTime = t.LowPart;
    ft.dwHighDateTime = t.HighPart;
    // FILE_FLAG_BACKUP_SEMANTICS lets the call open folders as well as files.
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    BOOL ok = SetFileTime(h, nullptr, nullptr, &ft);
    CloseHandle(h);
    return ok != FALSE;
}

namespace {

void RemoveWithLinuxRm(const std::string& path) {
    RunLinuxProgram("Z:\\bin\\rm -f " + ToLinuxPath(path));
    // FindFirstFileA reports the entry itself and not a link's target, so the wait ends when the
    // name is gone.
    WaitFor([&] {
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA(path.c_str(), &data);
        if (find == INVALID_HANDLE_VALUE)
            return true;
        FindClose(find);
        return false;
    });
}

// Links are removed as links and never followed; Wine removes a Linux link
// to a folder neither as a folder nor as a file, and a dangling one not at all.
void RemoveEntry(const std::string& path, DWORD attributes) {
    // Must come before the directory test: a link to a folder can carry both attributes, and the
    // branch below would then empty the link's target.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        if (!RemoveDirectoryA(path.c_str()) && !DeleteFileA(path.c_str()))
            RemoveWithLinuxRm(path);
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_DIRECTORY);
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA((path + "\\*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                std::string name = data.cFileName;
                if (name != "." && name != "..")
                    RemoveEntry(path + "\\" + name, data.dwFileAttributes);
            } while (FindNextFileA(find, &data));
            // Closed before the folder is removed, since an open search keeps it in use. By now
            // the recursion has emptied it, as RemoveDirectoryA requires.
            FindClose(find);
        }
        RemoveDirectoryA(path.c_str());
    } else {
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!DeleteFileA(path.c_str()))
            RemoveWithLinuxRm(path);
    }
}

} // namespace

// A missing path is no error. The lookup supplies the entry's own attributes, which RemoveEntry
// needs to tell a link from a folder. A path ending in a separator is not found and so removes
// nothing.
void ForceRemoveTree(const std::string& path) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(path.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    FindClose(find);
    RemoveEntry(path, data.dwFileAttributes);
}

std::string ToWindowsPath(const std::string& linuxPath) {
    std::string path = "Z:" + linuxPath;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

bool PathIsReparsePoint(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Drops the two characters of the drive without checking them, so Z:\tmp\a becomes /tmp/a. A
// string shorter than two characters makes substr throw.
std::string ToLinuxPath(const std::string& windowsPath) {
    std::string path = windowsPath.substr(2);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

// True means only that the process was started: neither its exit code nor the end of the 30-second
// wait is checked. Callers look for the effect on disk.
bool RunLinuxProgram(const std::string& commandLine) {
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    // CreateProcessA takes a writable command line, so it gets a copy.
    std::string line = commandLine;
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    WaitForSingleObject(pi.hProcess, 30000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

// Success is judged by the link path becoming visible, not by the result of starting ln.
bool MakeLinuxSymlink(const std::string& target, const std::string& linkPath) {
    RunLinuxProgram("Z:\\bin\\ln -s " + ToLinuxPath(target) + " " + ToLinuxPath(linkPath));
    return WaitFor([&] { return GetFileAttributesA(linkPath.c_str()) != INVALID_FILE_ATTRIBUTES; });
}
