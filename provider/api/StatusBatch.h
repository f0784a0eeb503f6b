#pragma once
// The working copy as the status queries see it during one call.
//   StatusName     a host's name taken apart into folder and file
//   CStatusBatch   the signs of the files of one call, read folder by folder:
//                  a folder with many names of the call is listed once (and
//                  its CVS\Base once) instead of being asked once per file
//
// The answers are those of the per-file questions (CCVSPath's IsListed,
// IsUnmodified, IsWritable, IsArchive and the pristine-copy test); only the
// number of system calls differs. Nothing here creates a folder.

#include "api/StatusRules.h"
#include "workcopy/FolderFacts.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct StatusName {
    std::string path;   // "\" as separator, no trailing separator
    std::string folder; // path without its last component
    std::string file;   // the last component
};

// Separators made "\" and a trailing one dropped, as CCVSPath takes a name.
StatusName SplitStatusName(const char* name);

// Whether two folder texts name the same folder, ignoring letter case and the
// spelling of separators.
bool SameFolderText(const std::string& a, const std::string& b);

class CStatusBatch {
public:
    // names: every name of the call, so the batch knows which folders are
    // worth a whole listing.
    explicit CStatusBatch(const std::vector<StatusName>& names);

    // The file's attributes and time, when it exists.
    bool Find(const StatusName& name, workcopy::FileFacts* facts);
    // Whether CVS/Entries of its folder lists it.
    bool IsListed(const StatusName& name);
    // Existence, time against Entries, read-only and archive; for a listed name.
    status::FileSigns Signs(const StatusName& name);
    // The same from what the caller has read already: the file's facts (when it
    // exists) and its Entries line.
    static status::FileSigns SignsOf(bool exists, const workcopy::FileFacts& facts, const std::string& line);
    // The name's line in CVS/Entries of its folder; false when it is not listed.
    bool FindEntryLine(const StatusName& name, std::string* line);
    bool HasBaseCopy(const StatusName& name);
    bool IsCheckedOut(const StatusName& name, const status::FileSigns& signs);

    // Everything read so far is dropped: the next question reads afresh
    // (after the caller changed administrative files).
    void Forget();

private:
    CFolderFacts& Folder(const std::string& folder);

    std::unordered_map<std::string, int> m_namesPerFolder; // by lower-cased folder
    std::unordered_map<std::string, std::unique_ptr<CFolderFacts>> m_folders;
    // The folder asked last: the names of a call come folder by folder, so most
    // questions skip the lower-casing and hashing of the folder's text.
    std::string m_lastFolder;
    CFolderFacts* m_last = nullptr;
};
