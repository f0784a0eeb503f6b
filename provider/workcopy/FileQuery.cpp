#include "workcopy/FileQuery.h"

#include "workcopy/AdminText.h"
#include "workcopy/PathText.h"

#include <windows.h>

#include <vector>

namespace workcopy {

bool FitsSystemPath(const std::string& path) {
    return !path.empty() && path.size() < MAX_PATH;
}

bool QueryFile(const std::string& path, FileFacts* facts) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!FitsSystemPath(path) || !GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return false;
    facts->attributes = data.dwFileAttributes;
    facts->writeTime = (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                       data.ftLastWriteTime.dwLowDateTime;
    facts->size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

std::string FormatWriteTime(std::uint64_t writeTime) {
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(writeTime);
    ft.dwHighDateTime = static_cast<DWORD>(writeTime >> 32);
    SYSTEMTIME st;
    if (!FileTimeToSystemTime(&ft, &st)) // no time-zone conversion: Entries times are UTC
        return std::string();
    return FormatEntriesTime(st.wYear, st.wMonth, st.wDay, st.wDayOfWeek, st.wHour, st.wMinute, st.wSecond);
}

namespace {

// Opens for reading with every kind of sharing, so that the read denies cvs
// no access it asks for while it rewrites the file. A file that is being
// replaced this very moment refuses to open for a short while; the answer
// would then be "no entries" for a file that has them, so wait for it a little.
HANDLE OpenForReading(const std::string& path) {
    const ULONGLONG kPatienceMs = 100;
    ULONGLONG deadline = GetTickCount64() + kPatienceMs;
    for (;;) {
        HANDLE h =
            CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION ||
            GetTickCount64() > deadline)
            return h;
        Sleep(1);
    }
}

} // namespace

bool ReadFileStart(const std::string& path, std::size_t limit, bool textMode, std::string* contents) {
    if (!FitsSystemPath(path) || NamesDevice(path))
        return false;
    HANDLE h = OpenForReading(path);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    // Text mode turns each CR LF into one byte, so twice the raw bytes always
    // give the limit.
    std::size_t rawLimit = textMode ? 2 * limit + 1 : limit;
    std::string raw;
    std::vector<char> chunk(rawLimit < 65536 ? rawLimit : 65536);
    bool ok = true;
    while (raw.size() < rawLimit) {
        std::size_t want = rawLimit - raw.size();
        DWORD got = 0;
        if (!ReadFile(h, chunk.data(), static_cast<DWORD>(want < chunk.size() ? want : chunk.size()), &got,
                      nullptr)) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        raw.append(chunk.data(), got);
    }
    CloseHandle(h);
    if (!ok)
        return false;
    *contents = textMode ? TextModeBytes(raw) : std::move(raw);
    if (contents->size() > limit)
        contents->resize(limit);
    return true;
}

bool WriteFileReplacing(const std::string& path, const std::string& contents) {
    std::string temp = path + ".new";
    if (!FitsSystemPath(temp))
        return false;
    // Replacing a read-only file must fail as opening it for writing would.
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return false;
    HANDLE h =
        CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok = contents.empty() ||
              (WriteFile(h, contents.data(), static_cast<DWORD>(contents.size()), &written, nullptr) &&
               written == contents.size());
    ok = CloseHandle(h) && ok;
    if (ok)
        ok = MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    if (!ok)
        ::DeleteFileA(temp.c_str());
    return ok;
}

} // namespace workcopy
