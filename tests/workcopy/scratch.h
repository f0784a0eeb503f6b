#pragma once
// Test fixtures on real files: a scratch folder per test and small file helpers.
//   ScratchDir        a fresh folder under /tmp (as Z:\tmp), removed after
//   WriteBytes, ReadBytes, SetWriteTimeUtc, ForceRemoveTree
//   ToWindowsPath     a Linux path as Wine's Z: drive shows it

#include <string>

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    // The folder, in the letter case the file system stores, without a trailing separator.
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& relative) const { return m_path + "\\" + relative; }

private:
    std::string m_path;
};

// Creates the parent folders too.
void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);
void MakeDirs(const std::string& path);
bool SetWriteTimeUtc(const std::string& path, int year, int month, int day, int hour, int minute, int second,
                     int hundredNanoseconds = 0);
// Removes a tree whatever its attributes; links are removed, not followed.
void ForceRemoveTree(const std::string& path);
std::string ToWindowsPath(const std::string& linuxPath);
std::string ToLinuxPath(const std::string& zDrivePath);
// Runs a Linux program from a Z: path (Wine starts it natively), waiting for it.
bool RunLinuxProgram(const std::string& commandLine);
// A Linux symbolic link at linkPath to target (both Z: paths); false if none was made.
bool MakeLinuxSymlink(const std::string& target, const std::string& linkPath);
// Whether a Linux symbolic link shows as a link (reparse point) through the
// Win32 file functions here.
bool PathIsReparsePoint(const std::string& path);
