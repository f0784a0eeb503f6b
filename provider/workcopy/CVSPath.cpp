// CCVSPath: normalisation, taking apart and the file-system questions and changes.
#include "workcopy/CVSPath.h"

#include "workcopy/AdminText.h"
#include "workcopy/AttributeRules.h"
#include "workcopy/FileQuery.h"
#include "workcopy/PathText.h"

#include <windows.h>
// The shell headers need windows.h first.
#include <shlobj.h>
#include <shlwapi.h>

#include <cstdio>
#include <vector>

using namespace workcopy;

namespace {

const std::size_t kDirectoryBufferSize = 5000; // GetCurrentDirectoryA, GetTempPathA
const char kInvalidText[] = "invalid";

DWORD Attributes(const std::string& text) {
    return FitsSystemPath(text) ? GetFileAttributesA(text.c_str()) : INVALID_FILE_ATTRIBUTES;
}

// FindFirstFileA treats these as wildcards; a component holding one cannot
// exist, and asking anyway would hand back some other file's name.
bool HasWildcard(const std::string& text) {
    return text.find_first_of("*?<>\"") != std::string::npos;
}

// The name under which the file system stores the last component of text.
bool StoredName(const std::string& text, std::string* name) {
    if (!FitsSystemPath(text) || HasWildcard(PathFileNamePart(text)))
        return false;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(text.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    FindClose(find);
    *name = data.cFileName;
    return true;
}

// The whole path in its stored letter case from one query, where the system
// can give it: the final path of an open handle names every component as
// stored. It is taken only when it is the same text ignoring letter case
// (drive name, separators and all): a link, a short 8.3 name, a substituted
// or network drive, or a doubled separator makes it differ, and then the
// component-by-component rule answers instead. Same result, fewer queries.
// kMissing: the name is certainly not there.
enum class WholeCase { kFound, kMissing, kAskPerComponent };

WholeCase WholePathCase(const std::string& text, std::string* result) {
    if (text.size() <= 3 || text[1] != ':' || !IsPathSeparator(text[2]) || !FitsSystemPath(text) ||
        HasWildcard(text) || NamesDevice(text))
        return WholeCase::kAskPerComponent;
    // No access asked, so no sharing conflict with whoever has the file open.
    HANDLE h = CreateFileA(text.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        // A name that is not there would not be found entry by entry either.
        bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return missing ? WholeCase::kMissing : WholeCase::kAskPerComponent;
    }
    char buffer[MAX_PATH + 8];
    DWORD length =
        GetFinalPathNameByHandleA(h, buffer, sizeof buffer, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(h);
    if (length == 0 || length >= sizeof buffer)
        return WholeCase::kAskPerComponent;
    std::string final(buffer, length);
    static const char kLocalPrefix[] = "\\\\?\\";
    if (final.compare(0, sizeof kLocalPrefix - 1, kLocalPrefix) == 0)
        final.erase(0, sizeof kLocalPrefix - 1);
    std::string asked = text;
    for (char& c : asked)
        if (c == '/')
            c = '\\';
    if (!EqualNoCase(final, asked))
        return WholeCase::kAskPerComponent;
    *result = text.substr(0, 2) + final.substr(2);
    return WholeCase::kFound;
}

std::string CaseOfExistingPath(const std::string& text);

// The folders of text in their stored letter case, then name. A drive name at
// the start ("C:") is kept as the caller wrote it.
std::string RebuildWithName(const std::string& text, const std::string& name) {
    std::size_t sep = LastSeparator(text);
    if (sep == std::string::npos) // relative to the current folder (of a drive)
        return text.size() > 2 && text[1] == ':' ? text.substr(0, 2) + name : name;
    std::string head = text.substr(0, sep);
    if (sep >= 2)
        head = CaseOfExistingPath(head);
    return head + '\\' + name;
}

// Each component in its stored letter case; a text the file system does not
// find is kept as it is.
std::string CaseOfExistingPath(const std::string& text) {
    if (text.size() <= 2)
        return text;
    std::string whole, name;
    switch (WholePathCase(text, &whole)) {
    case WholeCase::kFound:
        return whole;
    case WholeCase::kMissing:
        return text;
    case WholeCase::kAskPerComponent:
        break;
    }
    return StoredName(text, &name) ? RebuildWithName(text, name) : text;
}

// Only the existing directories above a missing name are corrected.
std::string CaseOfPossiblyMissingPath(const std::string& text) {
    std::string whole, name;
    WholeCase wholeCase = WholePathCase(text, &whole);
    if (wholeCase == WholeCase::kFound)
        return whole;
    if (wholeCase == WholeCase::kAskPerComponent && StoredName(text, &name))
        return RebuildWithName(text, name);
    std::size_t sep = LastSeparator(text);
    if (sep == std::string::npos || sep < 1)
        return text;
    return CaseOfExistingPath(text.substr(0, sep)) + '\\' + text.substr(sep + 1);
}

// An existing path comes out the same whether it is taken for a folder or
// for a possibly missing file, so no attribute query is needed to choose.
std::string Normalise(std::string text) {
    if (text.empty())
        return text;
    if (text.size() == 2 && text[1] == ':')
        return text + '\\';
    if (text.size() == 3 && text[1] == ':')
        return text;
    if (IsPathSeparator(text.back()))
        text.pop_back();
    return text.empty() ? text : CaseOfPossiblyMissingPath(text);
}

CCVSPath FromSystemDirectory(DWORD (*query)(DWORD, char*)) {
    std::vector<char> buffer(kDirectoryBufferSize);
    DWORD length = query(static_cast<DWORD>(buffer.size()), buffer.data());
    // A longer result does not fit the buffer; the system then reports the
    // size it needs and writes nothing.
    if (length == 0 || length >= buffer.size())
        return CCVSPath();
    return CCVSPath(std::string(buffer.data(), length));
}

DWORD CurrentDirectory(DWORD size, char* buffer) {
    return GetCurrentDirectoryA(size, buffer);
}
DWORD TempDirectory(DWORD size, char* buffer) {
    return GetTempPathA(size, buffer);
}

static_assert(workcopy::kAttributeReadOnly == FILE_ATTRIBUTE_READONLY &&
                  workcopy::kAttributeHidden == FILE_ATTRIBUTE_HIDDEN &&
                  workcopy::kAttributeSystem == FILE_ATTRIBUTE_SYSTEM &&
                  workcopy::kAttributeDirectory == FILE_ATTRIBUTE_DIRECTORY &&
                  workcopy::kAttributeArchive == FILE_ATTRIBUTE_ARCHIVE &&
                  workcopy::kAttributeNormal == FILE_ATTRIBUTE_NORMAL &&
                  workcopy::kAttributeTemporary == FILE_ATTRIBUTE_TEMPORARY &&
                  workcopy::kAttributeOffline == FILE_ATTRIBUTE_OFFLINE &&
                  workcopy::kAttributeNotContentIndexed == FILE_ATTRIBUTE_NOT_CONTENT_INDEXED,
              "the portable attribute values are the system's");

// Sets the attributes that rule computes from the file's present ones.
void ChangeAttributes(const std::string& text, unsigned long (*rule)(unsigned long)) {
    DWORD attributes = Attributes(text);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    SetFileAttributesA(text.c_str(), static_cast<DWORD>(rule(attributes)));
}

} // namespace

CCVSPath::CCVSPath(const char* text) : m_text(text ? Normalise(text) : std::string()) {}
CCVSPath::CCVSPath(const std::string& text) : m_text(Normalise(text)) {}

CCVSPath& CCVSPath::operator=(const char* text) {
    m_text = text ? Normalise(text) : std::string();
    return *this;
}

CCVSPath& CCVSPath::operator=(const std::string& text) {
    m_text = Normalise(text);
    return *this;
}

CCVSPath CCVSPath::FromNormalisedText(std::string text) {
    CCVSPath path;
    path.m_text = std::move(text);
    return path;
}

CCVSPath CCVSPath::GetCurrentDirectoryPath() {
    return FromSystemDirectory(CurrentDirectory);
}
CCVSPath CCVSPath::GetTempDirectoryPath() {
    return FromSystemDirectory(TempDirectory);
}
CCVSPath CCVSPath::Invalid() {
    return FromNormalisedText(kInvalidText);
}

std::string CCVSPath::GetFileName() const {
    return PathFileNamePart(m_text);
}
std::string CCVSPath::GetDirectory() const {
    return PathDirectoryPart(m_text);
}
CCVSPath CCVSPath::GetParent() const {
    return CCVSPath(GetDirectory());
}

CCVSPath CCVSPath::GetFolder() const {
    if (IsDirectory())
        return *this;
    // PathRemoveFileSpecA keeps a root's backslash (C:\a.c gives C:\, \a.c gives \).
    std::size_t sep = LastSeparator(m_text);
    if (sep == std::string::npos)
        return CCVSPath();
    if (sep == 0 || (sep == 2 && m_text[1] == ':'))
        return FromNormalisedText(m_text.substr(0, sep + 1));
    return FromNormalisedText(m_text.substr(0, sep));
}

CCVSPath& CCVSPath::Append(const std::string& name) {
    m_text = Normalise(m_text.empty() ? '\\' + name : JoinPath(m_text, name));
    return *this;
}

bool CCVSPath::IsLessNoCase(const CCVSPath& other) const {
    return LessNoCase(m_text, other.m_text);
}
bool CCVSPath::IsValid() const {
    return m_text != kInvalidText;
}

bool CCVSPath::Exists() const {
    return FitsSystemPath(m_text) && PathFileExistsA(m_text.c_str());
}

bool CCVSPath::IsDirectory() const {
    if (m_text.empty())
        return false;
    DWORD attributes = Attributes(m_text);
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return IsPathSeparator(m_text.back()) || (FitsSystemPath(m_text) && PathIsDirectoryA(m_text.c_str()));
}

bool CCVSPath::IsWritable() const {
    return (Attributes(m_text) & FILE_ATTRIBUTE_READONLY) == 0;
}
bool CCVSPath::IsArchive() const {
    return (Attributes(m_text) & FILE_ATTRIBUTE_ARCHIVE) != 0;
}

std::string CCVSPath::GetModifiedTime() const {
    FileFacts facts;
    if (!QueryFile(m_text, &facts) || facts.IsDirectory())
        return std::string();
    return FormatWriteTime(facts.writeTime);
}

int CCVSPath::GetTextKind() const {
    if (IsDirectory())
        return kTextKindNone;
    std::string sample;
    if (!ReadFileStart(m_text, 255, true, &sample))
        return kTextKindNone;
    bool unicode =
        !sample.empty() && IsTextUnicode(sample.data(), static_cast<int>(sample.size()), nullptr) != FALSE;
    return ClassifyTextSample(reinterpret_cast<const unsigned char*>(sample.data()), sample.size(), unicode);
}

bool CCVSPath::MakeWritable() {
    ChangeAttributes(m_text, workcopy::AttributesForWritable);
    return true;
}

bool CCVSPath::MakeReadOnly() {
    ChangeAttributes(m_text, workcopy::AttributesForReadOnly);
    return true;
}

#pragma push_macro("DeleteFile")
#undef DeleteFile
bool CCVSPath::DeleteFile() {
    MakeWritable();
    return FitsSystemPath(m_text) && ::DeleteFileA(m_text.c_str()) != 0;
}
#pragma pop_macro("DeleteFile")

bool CCVSPath::EnsureDirectory() const {
    if (Exists())
        return true;
    return FitsSystemPath(m_text) && SHCreateDirectoryExA(nullptr, m_text.c_str(), nullptr) == ERROR_SUCCESS;
}

bool CCVSPath::SetAsCurrentDirectory() const {
    std::string target = IsDirectory() ? m_text : GetDirectory();
    if (target.size() == 2 && target[1] == ':')
        target += '\\'; // "C:" alone names the drive's current directory, not its root
    if (FitsSystemPath(target))
        SetCurrentDirectoryA(target.c_str());
    return true;
}

bool CCVSPath::DeleteTree(const CCVSPath& directory) {
    std::string pattern = JoinPath(directory.m_text, "*.*");
    if (directory.IsEmpty() || !FitsSystemPath(pattern))
        return false;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    do {
        std::string name = data.cFileName;
        if (name == "." || name == "..")
            continue;
        std::string full = JoinPath(directory.m_text, name);
        if (!FitsSystemPath(full))
            continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // A link (junction or symbolic link) is removed as a link: its
            // target lies outside the tree being deleted.
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                DeleteTree(FromNormalisedText(full));
            RemoveDirectoryA(full.c_str());
        } else {
            ::DeleteFileA(full.c_str());
        }
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return true;
}

std::string UpperCaseText(const std::string& text) {
    return UpperText(text);
}
std::string LowerCaseText(const std::string& text) {
    return LowerText(text);
}
