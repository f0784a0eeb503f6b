// CCVSPath's questions about the CVS administrative files, and the creation
// and removal of a folder's CVS directory.
#include "workcopy/AdminText.h"
#include "workcopy/CVSEntries.h"
#include "workcopy/CVSPath.h"
#include "workcopy/FileQuery.h"
#include "workcopy/PathText.h"
#include "workcopy/RootText.h"

#include <windows.h>

using namespace workcopy;

namespace {

const std::size_t kRootLineBuffer = 2000;
const std::size_t kRepositoryLineBuffer = 10000;
const std::size_t kProjectRepositoryBuffer = 1000;

// The first line of an administrative file, or false when the file is
// missing, empty, unreadable or its first line does not fit lineBuffer.
bool ReadFirstLine(const std::string& path, std::size_t lineBuffer, std::string* line) {
    std::string start;
    return ReadFileStart(path, lineBuffer, true, &start) && FirstLine(start, lineBuffer, line);
}

bool HasLineEnd(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

bool IsLink(const std::string& path) {
    DWORD attributes = FitsSystemPath(path) ? GetFileAttributesA(path.c_str()) : INVALID_FILE_ATTRIBUTES;
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

} // namespace

CCVSPath CCVSPath::OwningDirectory() const {
    return IsDirectory() ? *this : CCVSPath(GetDirectory());
}

std::string CCVSPath::EntriesFileText(bool isDirectory) const {
    return JoinPath(isDirectory ? m_text : GetDirectory(), "CVS\\Entries");
}

CCVSPath CCVSPath::GetEntriesPath() const {
    return CCVSPath(EntriesFileText(IsDirectory()));
}

bool CCVSPath::IsCvsDirectory() const {
    FileFacts facts;
    return IsDirectory() && QueryFile(EntriesFileText(true), &facts);
}

bool CCVSPath::FindEntryLine(int field, std::string* value) const {
    if (m_text.empty())
        return false;
    std::string line;
    if (!GetEntries(FromNormalisedText(EntriesFileText(IsDirectory())))->FindLine(GetFileName(), &line))
        return false;
    if (value)
        *value = EntryField(line, field);
    return true;
}

std::string CCVSPath::GetEntryField(int field) const {
    std::string value;
    FindEntryLine(field, &value);
    return value;
}

bool CCVSPath::IsListed() const {
    return FindEntryLine(kEntryName, nullptr);
}
std::string CCVSPath::GetEntryRevision() const {
    return GetEntryField(kEntryRevision);
}
std::string CCVSPath::GetEntryTimestamp() const {
    return GetEntryField(kEntryTimestamp);
}
std::string CCVSPath::GetEntryOptions() const {
    return GetEntryField(kEntryOptions);
}
std::string CCVSPath::GetEntryTagDate() const {
    return GetEntryField(kEntryTagDate);
}

bool CCVSPath::IsUnmodified() const {
    // One query gives both whether this is a directory and its time.
    FileFacts facts;
    bool exists = QueryFile(m_text, &facts);
    bool isDirectory = exists ? facts.IsDirectory() : IsDirectory();
    std::string fileTime = exists && !isDirectory ? FormatWriteTime(facts.writeTime) : std::string();
    std::string line, timestamp;
    if (!m_text.empty() &&
        GetEntries(FromNormalisedText(EntriesFileText(isDirectory)))->FindLine(GetFileName(), &line))
        timestamp = EntryField(line, kEntryTimestamp);
    return TimestampMatches(timestamp, fileTime);
}

bool CCVSPath::IsMergeResult() const {
    return IsMergeTimestamp(GetEntryTimestamp());
}

CCVSPath CCVSPath::GetBasePath() const {
    std::string directory = GetDirectory();
    // Without a folder part the Base folder would land in the current drive's root.
    if (directory.empty())
        return CCVSPath();
    // Only made sure of, never shown: its letter case does not matter, and the
    // status queries ask for a Base copy on every refresh.
    FromNormalisedText(JoinPath(directory, "CVS\\Base")).EnsureDirectory();
    return CCVSPath(JoinPath(directory, "CVS\\Base\\" + GetFileName()));
}

CCVSPath CCVSPath::GetTopCvsDirectory() const {
    CCVSPath current = *this;
    while (!current.IsCvsDirectory()) {
        CCVSPath parent = current.GetParent();
        if (parent.IsEmpty())
            return Invalid();
        current = parent;
    }
    for (;;) {
        CCVSPath parent = current.GetParent();
        if (parent.IsEmpty() || !parent.IsCvsDirectory())
            return current;
        current = parent;
    }
}

std::string CCVSPath::GetCvsRoot() const {
    std::string line;
    CCVSPath own = *this;
    own.Append("CVS\\Root");
    if (own.Exists())
        return ReadFirstLine(own.m_text, kRootLineBuffer, &line) ? line : std::string();
    for (CCVSPath level = OwningDirectory(); !level.IsEmpty(); level = level.GetParent()) {
        CCVSPath root = level;
        root.Append("CVS\\Root");
        if (root.Exists() && ReadFirstLine(root.m_text, kRootLineBuffer, &line))
            return line;
    }
    return std::string();
}

std::string CCVSPath::GetRepository() const {
    if (GetDirectory().empty())
        return std::string();
    std::string line;
    CCVSPath file = OwningDirectory();
    file.Append("CVS\\Repository");
    return ReadFirstLine(file.m_text, kRepositoryLineBuffer, &line) ? line : std::string();
}

std::string CCVSPath::GetRepositoryPath() const {
    if (GetDirectory().empty())
        return std::string();
    std::string suffix;
    for (CCVSPath level = OwningDirectory();;) {
        std::string line;
        CCVSPath file = level;
        file.Append("CVS\\Repository");
        if (ReadFirstLine(file.m_text, kRepositoryLineBuffer, &line))
            return suffix.empty() ? line : line + "/" + suffix;
        std::string name = level.GetFileName();
        level = level.GetParent();
        if (level.IsEmpty())
            return std::string();
        suffix = suffix.empty() ? name : name + "/" + suffix;
    }
}

std::string CCVSPath::GetProjectRepository(const CCVSPath& localRoot, const std::string& module) const {
    std::string own = GetRepository();
    if (EqualNoCase(own, module))
        return own;
    if (EqualNoCase(localRoot.m_text, m_text))
        return module;
    std::size_t cut = localRoot.m_text.size() < m_text.size() ? localRoot.m_text.size() : m_text.size();
    std::string result;
    if (!JoinProjectRepository(localRoot.GetRepository(), m_text.substr(cut), kProjectRepositoryBuffer,
                               &result))
        return std::string();
    return result;
}

bool CCVSPath::CreateCvsAdmin(const std::string& root, const std::string& repository) const {
    // Each file holds one line; a line end inside a text would make the file
    // read back as something else.
    if (HasLineEnd(root) || HasLineEnd(repository))
        return false;
    // A path that does not exist is no folder to initialise: taking its
    // directory part instead would re-initialise the parent working copy and
    // empty its Entries file.
    if (!Exists())
        return false;
    CCVSPath admin = OwningDirectory();
    if (admin.IsEmpty())
        return false;
    admin.Append("CVS");
    if (!admin.EnsureDirectory())
        return false;
    if (!WriteFileReplacing(JoinPath(admin.m_text, "Root"), RootWithoutPassword(root) + "\r\n"))
        return false;
    if (!WriteFileReplacing(JoinPath(admin.m_text, "Repository"), repository + "\r\n"))
        return false;
    if (!WriteFileReplacing(JoinPath(admin.m_text, "Entries"), std::string()))
        return false;
    CCVSPath(JoinPath(admin.m_text, "Base")).EnsureDirectory();
    return true;
}

bool CCVSPath::RemoveCvsAdmin() const {
    if (!IsCvsDirectory())
        return false;
    std::string admin = JoinPath(m_text, "CVS");
    SetAsCurrentDirectory();
    // A CVS folder that is itself a link: remove the link, never what it points at.
    if (!IsLink(admin) && !DeleteTree(FromNormalisedText(admin)))
        return false;
    return FitsSystemPath(admin) && RemoveDirectoryA(admin.c_str()) != 0;
}

void CCVSPath::RemoveCvsAdminTree() const {
    CCVSPath directory = OwningDirectory();
    if (directory.IsEmpty())
        return;
    directory.RemoveCvsAdmin();
    std::string pattern = JoinPath(directory.m_text, "*.*");
    if (!FitsSystemPath(pattern))
        return;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        std::string name = data.cFileName;
        if (name == "." || name == ".." || !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        // Links lead out of the tree; their targets are not ours to strip.
        if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            continue;
        FromNormalisedText(JoinPath(directory.m_text, name)).RemoveCvsAdminTree();
    } while (FindNextFileA(find, &data));
    FindClose(find);
}
