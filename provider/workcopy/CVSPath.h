#pragma once
// The working-copy path.
//   CCVSPath   one path text in the letter case stored on disk, its file-system
//              questions and changes, and its questions about the CVS
//              administrative files beside it (see CVSEntries.h for the cache)
//   UpperCaseText, LowerCaseText
//
// The header stays free of windows.h; the file-system work is in CVSPath.cpp
// and CVSAdmin.cpp.

#include <string>

// windows.h maps DeleteFile to DeleteFileA. The member keeps its own name here
// and the A/W spellings forward to it, so callers compile the same with or
// without windows.h included before this header.
#pragma push_macro("DeleteFile")
#undef DeleteFile

class CCVSPath {
public:
    CCVSPath() = default;
    CCVSPath(const char* text);        // null gives the empty path; normalised
    CCVSPath(const std::string& text); // normalised
    CCVSPath& operator=(const char* text);
    CCVSPath& operator=(const std::string& text);

    const char* GetText() const { return m_text.c_str(); }
    const std::string& GetString() const { return m_text; }
    bool IsEmpty() const { return m_text.empty(); }

    static CCVSPath GetCurrentDirectoryPath();
    static CCVSPath GetTempDirectoryPath();
    // The marker returned by operations that find no path.
    static CCVSPath Invalid();

    // Taking apart and building.
    std::string GetFileName() const;
    std::string GetDirectory() const;
    CCVSPath GetParent() const;
    CCVSPath GetFolder() const;
    CCVSPath& Append(const std::string& name);
    bool IsLessNoCase(const CCVSPath& other) const;
    bool IsValid() const;

    // File-system questions.
    bool Exists() const;
    bool IsDirectory() const;
    bool IsWritable() const;
    bool IsArchive() const;
    std::string GetModifiedTime() const; // empty for a directory or a missing path
    int GetTextKind() const;             // 0 none, 1 text, 2 Unicode text, 3 binary

    // File-system changes.
    bool MakeWritable();
    bool MakeReadOnly();
    bool DeleteFile();
    bool DeleteFileA() { return DeleteFile(); }
    bool DeleteFileW() { return DeleteFile(); }
    bool EnsureDirectory() const;
    bool SetAsCurrentDirectory() const;
    static bool DeleteTree(const CCVSPath& directory);

    // The CVS administrative files.
    CCVSPath GetEntriesPath() const;
    bool IsCvsDirectory() const;
    bool IsListed() const;
    std::string GetEntryRevision() const;
    std::string GetEntryTimestamp() const;
    std::string GetEntryOptions() const;
    std::string GetEntryTagDate() const;
    bool IsUnmodified() const;
    bool IsMergeResult() const;
    CCVSPath GetBasePath() const;
    CCVSPath GetTopCvsDirectory() const;
    std::string GetCvsRoot() const;
    std::string GetRepository() const;
    std::string GetRepositoryPath() const;
    std::string GetProjectRepository(const CCVSPath& localRoot, const std::string& module) const;
    bool CreateCvsAdmin(const std::string& root, const std::string& repository) const;
    bool RemoveCvsAdmin() const;
    void RemoveCvsAdminTree() const;

    // A path whose text is already in on-disk form (built from names the file
    // system returned); skips the file-system queries of normalisation.
    static CCVSPath FromNormalisedText(std::string text);

private:
    // This path when it is a directory, else its directory part: the folder
    // whose administrative files describe it.
    CCVSPath OwningDirectory() const;
    // The Entries file that lists this path, not normalised: the cache and the
    // file system both ignore letter case, so the case-correcting queries of
    // a normalisation would only cost time on every status question.
    std::string EntriesFileText(bool isDirectory) const;
    bool FindEntryLine(int field, std::string* value) const;
    std::string GetEntryField(int field) const;

    std::string m_text;
};

#pragma pop_macro("DeleteFile")

// Byte-wise case mapping as the C locale's toupper/tolower.
std::string UpperCaseText(const std::string& text);
std::string LowerCaseText(const std::string& text);
