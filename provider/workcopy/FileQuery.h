#pragma once
// Thin file-system helpers shared by the path and the Entries cache.
//   FitsSystemPath         refuses texts the narrow file functions cannot take
//   FileFacts, QueryFile   attributes, write time and size in one system call
//   FormatWriteTime        a UTC write time as the Entries time text
//   ReadFileStart          the first bytes of a file (all of it up to a limit)
//   WriteFileReplacing     whole new contents, or the old file left as it was

#include <cstddef>
#include <cstdint>
#include <string>

namespace workcopy {

// Whether the narrow Win32 file functions can take this text. Longer texts
// are refused before any call: some implementations cut them to MAX_PATH and
// would act on another, shorter path.
bool FitsSystemPath(const std::string& path);

struct FileFacts {
    std::uint32_t attributes = 0;
    std::uint64_t writeTime = 0; // 100 ns units since 1601, UTC
    std::uint64_t size = 0;
    bool IsDirectory() const { return (attributes & 0x10u) != 0; }
};

bool QueryFile(const std::string& path, FileFacts* facts);

// "%a %b %d %H:%M:%S %Y" of the UTC calendar fields; empty if the time does
// not convert.
std::string FormatWriteTime(std::uint64_t writeTime);

// Reads at most limit bytes. textMode reads as the C library's text mode does
// (CR LF as LF, Ctrl-Z ends the data).
bool ReadFileStart(const std::string& path, std::size_t limit, bool textMode, std::string* contents);

// Writes contents to a temporary file beside path and moves it over path, so a
// failure midway never leaves a cut file behind.
bool WriteFileReplacing(const std::string& path, const std::string& contents);

} // namespace workcopy
