#include "workcopy/FolderFacts.h"

#include "workcopy/PathText.h"

#include <windows.h>

using namespace workcopy;

namespace {

std::uint64_t Combine(DWORD high, DWORD low) {
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

// Calls found(name, facts) for every entry of folder but "." and "..";
// false when the folder cannot be listed (missing, not a folder, too long).
template <class Found> bool ListEntries(const std::string& folder, Found found) {
    std::string pattern = JoinPath(folder, "*");
    if (!FitsSystemPath(pattern))
        return false;
    WIN32_FIND_DATAA data;
    // The basic form skips the short 8.3 names nobody here reads; the large
    // fetch asks the system for many entries per call.
    HANDLE find = FindFirstFileExA(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    do {
        const char* name = data.cFileName;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        FileFacts facts;
        facts.attributes = data.dwFileAttributes;
        facts.writeTime = Combine(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime);
        facts.size = Combine(data.nFileSizeHigh, data.nFileSizeLow);
        found(std::string(name), facts);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return true;
}

// A name the listing may hold under another spelling: a short 8.3 alias, or
// letters outside ASCII whose case the file system folds by its own table.
bool MayBeSpelledOtherwise(const std::string& name) {
    for (char c : name)
        if (c == '~' || static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

} // namespace

CFolderFacts::CFolderFacts(std::string folder, bool listWhole)
    : m_folder(std::move(folder)), m_listWhole(listWhole) {}

std::string CFolderFacts::PathOf(const std::string& name) const {
    return JoinPath(m_folder, name);
}

void CFolderFacts::ListFolder() {
    m_folderListed = true;
    ListEntries(m_folder,
                [this](const std::string& name, const FileFacts& facts) { m_files[LowerText(name)] = facts; });
}

void CFolderFacts::ListBase() {
    m_baseListed = true;
    ListEntries(JoinPath(m_folder, "CVS\\Base"),
                [this](const std::string& name, const FileFacts&) { m_baseNames.insert(LowerText(name)); });
}

bool CFolderFacts::Find(const std::string& name, FileFacts* facts) {
    if (name.empty())
        return false;
    if (m_listWhole) {
        if (!m_folderListed)
            ListFolder();
        auto it = m_files.find(LowerText(name));
        if (it != m_files.end()) {
            *facts = it->second;
            return true;
        }
        // Missing from the listing: rare (a deleted file), so the direct
        // question costs little and settles aliases and changes since the
        // listing alike.
    }
    if (!QueryFile(PathOf(name), facts))
        return false;
    if (m_listWhole)
        m_files[LowerText(name)] = *facts;
    return true;
}

bool CFolderFacts::HasBaseCopy(const std::string& name) {
    if (name.empty())
        return false;
    FileFacts facts;
    if (!m_listWhole)
        return QueryFile(JoinPath(m_folder, "CVS\\Base\\" + name), &facts);
    if (!m_baseListed)
        ListBase();
    if (m_baseNames.count(LowerText(name)))
        return true;
    return MayBeSpelledOtherwise(name) && QueryFile(JoinPath(m_folder, "CVS\\Base\\" + name), &facts);
}

const CCVSEntries& CFolderFacts::Entries() {
    if (!m_entries)
        m_entries = GetEntries(CCVSPath::FromNormalisedText(JoinPath(m_folder, "CVS\\Entries")));
    return *m_entries;
}
