#include "api/StatusFolderRepair.h"

#include "engine/CVSContext.h"
#include "workcopy/AdminText.h"
#include "workcopy/CVSPath.h"
#include "workcopy/FileQuery.h"
#include "workcopy/PathText.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

using namespace workcopy;

namespace {

bool IsCvsDirectoryText(const std::string& path) {
    FileFacts facts;
    return !path.empty() && QueryFile(path, &facts) && facts.IsDirectory() &&
           QueryFile(JoinPath(path, "CVS\\Entries"), &facts);
}

std::string LastRepositoryComponent(const std::string& repository) {
    return PathFileNamePart(repository); // splits at "/" and "\" alike
}

// The first line of the folder's CVS/Repository, as CCVSPath::GetRepository reads
// it. The IDE asks on every refresh, and opening a file costs far more than asking
// for its time (under Wine, a trip to its server each open and close), so the line
// is kept with the file's write time and size and read again only when they change.
std::string FolderRepository(const std::string& folder) {
    const std::size_t kRepositoryLineBuffer = 10000;
    struct Known {
        std::uint64_t writeTime;
        std::uint64_t size;
        std::string line;
    };
    static std::mutex lock;
    static std::unordered_map<std::string, Known> known;

    std::string path = JoinPath(folder, "CVS\\Repository");
    FileFacts facts;
    if (!QueryFile(path, &facts))
        return std::string();
    std::string key = LowerText(path);
    {
        std::lock_guard<std::mutex> guard(lock);
        auto it = known.find(key);
        if (it != known.end() && it->second.writeTime == facts.writeTime && it->second.size == facts.size)
            return it->second.line;
    }
    std::string start, line;
    if (!ReadFileStart(path, kRepositoryLineBuffer, true, &start) || !FirstLine(start, kRepositoryLineBuffer, &line))
        return std::string();
    std::lock_guard<std::mutex> guard(lock);
    // A bound on what a long session of many projects can leave behind.
    if (known.size() > 100000)
        known.clear();
    known[key] = Known{facts.writeTime, facts.size, line};
    return line;
}

} // namespace

bool RepairRenamedFolders(const std::string& folder, const std::string& localPath) {
    std::string w = SplitStatusName(folder.c_str()).path;
    bool stripped = false;
    // The Repository line is read first: a folder whose name agrees with it, the
    // answer for nearly every folder of every refresh, needs no other question.
    for (bool first = true;; first = false) {
        std::string repository = FolderRepository(w);
        // An unreadable Repository (cvs may be rewriting it this moment) says
        // nothing about the folder's name; its CVS data is kept.
        if (repository.empty() || EqualNoCase(LastRepositoryComponent(repository), PathFileNamePart(w)))
            break;
        // The renamed folder itself must sit in a working copy; the parents it
        // then walks up to need only be working-copy folders themselves.
        if (!IsCvsDirectoryText(w) || (first && !IsCvsDirectoryText(PathDirectoryPart(w))))
            break;
        if (!localPath.empty() && SameFolderText(w, localPath))
            break;
        CCVSPath::FromNormalisedText(w).RemoveCvsAdminTree();
        stripped = true;
        w = PathDirectoryPart(w);
    }
    return stripped;
}

bool CStatusFolderRepair::Prepare(const std::string& folder) {
    // The names of a call come folder by folder: the folder of the name before
    // is known without lower-casing and hashing its text again.
    if (folder.empty() || folder == m_lastFolder)
        return false;
    m_lastFolder = folder;
    if (!m_prepared.insert(LowerText(folder)).second)
        return false;
    // A missing folder has nothing to strip; stripping leaves the folder in place.
    FileFacts facts;
    bool changed = QueryFile(folder, &facts)
                       ? RepairRenamedFolders(folder, m_context ? m_context->GetLocalPath() : std::string())
                       : FetchMissingFolder(m_context, folder);
    if (changed)
        m_batch.Forget();
    return changed;
}
