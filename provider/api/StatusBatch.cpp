/*
 * Answers questions about a call's files from facts gathered per folder. The constructor counts
 * the names in each folder, and the first question about a folder uses that count to choose
 * between listing it whole and asking file by file. Later questions share the stored facts until
 * Forget drops them, so changes on disk in between may go unseen.
 */
#include "api/StatusBatch.h"

#include "workcopy/AdminText.h"
#include "workcopy/PathText.h"

#include <windows.h>

using namespace workcopy;

namespace {

// Below this many names of one call in one folder, a query per file is
// cheaper than listing a folder that may hold thousands of other files.
const int kNamesWorthAListing = 8;

// Counts and facts must share this key; otherwise a folder's count would not be found and it would
// not be listed whole.
std::string FolderKey(const std::string& folder) {
    return LowerText(folder);
}

} // namespace

StatusName SplitStatusName(const char* name) {
    StatusName split;
    split.path = name ? name : "";
    for (char& c : split.path)
        if (c == '/')
            c = '\\';
    // "C:\" keeps its separator, as it does as a CCVSPath.
    while (split.path.size() > 1 && split.path.back() == '\\' &&
           !(split.path.size() == 3 && split.path[1] == ':'))
        split.path.pop_back();
    // For example, "C:/src/a.cpp/" has become "C:\src\a.cpp" by now, giving folder "C:\src" and
    // file "a.cpp".
    split.folder = PathDirectoryPart(split.path);
    split.file = PathFileNamePart(split.path);
    return split;
}

bool SameFolderText(const std::string& a, const std::string& b) {
    return EqualNoCase(SplitStatusName(a.c_str()).path, SplitStatusName(b.c_str()).path);
}

CStatusBatch::CStatusBatch(const std::vector<StatusName>& names) {
    for (const StatusName& name : names)
        ++m_namesPerFolder[FolderKey(name.folder)];
}

CFolderFacts& CStatusBatch::Folder(const std::string& folder) {
    // Compared with case: another spelling of the same folder merely takes the longer way through
    // the map and finds the same facts.
    if (m_last && folder == m_lastFolder)
        return *m_last;
    std::string key = FolderKey(folder);
    std::unique_ptr<CFolderFacts>& facts = m_folders[key];
    if (!facts) {
        auto count = m_namesPerFolder.find(key);
        bool listWhole = count != m_namesPerFolder.end() && count->second >= kNamesWorthAListing;
        facts = std::make_unique<CFolderFacts>(folder, listWhole);
    }
    m_lastFolder = folder;
    // Stays valid when the map grows, because the facts live behind a unique_ptr.
    m_last = facts.get();
    return *facts;
}

void CStatusBatch::Forget() {
    // The pointer would dangle once the map is cleared. The name counts stay, so folders read
    // again are listed by the same rule.
    m_last = nullptr;
    m_folders.clear();
}

bool CStatusBatch::Find(const StatusName& name, FileFacts* facts) {
    // A drive root has no folder to list it in.
    if (name.file.empty())
        return QueryFile(name.path, facts);
    return Folder(name.folder).Find(name.file, facts);
}

bool CStatusBatch::IsListed(const StatusName& name) {
    return !name.file.empty() && Folder(name.folder).Entries().HasLine(name.file);
}

status::FileSigns CStatusBatch::Signs(const StatusName& name) {
    FileFacts facts;
    bool exists = Find(name, &facts);
    std::string line;
    FindEntryLine(name, &line);
    return SignsOf(exists, facts, line);
}

bool CStatusBatch::FindEntryLine(const StatusName& name, std::string* line) {
    return !name.file.empty() && Folder(name.folder).Entries().FindLine(name.file, line);
}

status::FileSigns CStatusBatch::SignsOf(bool exists, const FileFacts& facts, const std::string& line) {
    status::FileSigns signs;
    signs.exists = exists;
    // A folder or a missing file is compared with an empty time.
    std::string fileTime = exists && !facts.IsDirectory() ? FormatWriteTime(facts.writeTime) : std::string();
    signs.unmodified = TimestampMatches(EntryField(line, kEntryTimestamp), fileTime);
    if (exists) {
        signs.readOnly = (facts.attributes & FILE_ATTRIBUTE_READONLY) != 0;
        signs.archive = (facts.attributes & FILE_ATTRIBUTE_ARCHIVE) != 0;
    } else {
        // Attributes that cannot be read count as read-only and archived.
        signs.readOnly = signs.archive = true;
    }
    return signs;
}

bool CStatusBatch::HasBaseCopy(const StatusName& name) {
    return Folder(name.folder).HasBaseCopy(name.file);
}

bool CStatusBatch::IsCheckedOut(const StatusName& name, const status::FileSigns& signs) {
    // Passed as a callable, so the base copy is looked up only if the rule asks.
    return status::IsCheckedOut(signs, [&] { return HasBaseCopy(name); });
}
