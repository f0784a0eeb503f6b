#include "api/StatusFolderRepair.h"

#include "engine/CVSContext.h"
#include "workcopy/CVSPath.h"
#include "workcopy/FileQuery.h"
#include "workcopy/PathText.h"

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

} // namespace

bool RepairRenamedFolders(const std::string& folder, const std::string& localPath) {
    std::string w = SplitStatusName(folder.c_str()).path;
    if (!IsCvsDirectoryText(w) || !IsCvsDirectoryText(PathDirectoryPart(w)))
        return false;
    bool stripped = false;
    for (;;) {
        CCVSPath here = CCVSPath::FromNormalisedText(w);
        std::string repository = here.GetRepository();
        // An unreadable Repository (cvs may be rewriting it this moment) says
        // nothing about the folder's name; its CVS data is kept.
        if (repository.empty() || EqualNoCase(LastRepositoryComponent(repository), PathFileNamePart(w)))
            break;
        if (!localPath.empty() && SameFolderText(w, localPath))
            break;
        here.RemoveCvsAdminTree();
        stripped = true;
        w = PathDirectoryPart(w);
        if (!IsCvsDirectoryText(w))
            break;
    }
    return stripped;
}

void CStatusFolderRepair::Prepare(const std::string& folder) {
    if (folder.empty() || !m_prepared.insert(LowerText(folder)).second)
        return;
    std::string localPath = m_context ? m_context->GetLocalPath() : std::string();
    if (RepairRenamedFolders(folder, localPath))
        m_batch.Forget();
    FileFacts facts;
    if (!QueryFile(folder, &facts) && FetchMissingFolder(m_context, folder))
        m_batch.Forget();
}
