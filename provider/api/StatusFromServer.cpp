// The parts of the status queries that ask the repository: a missing project folder is
// fetched, and SccPopulateList lists a project folder's files as the repository has them.
#include "api/StatusFolderRepair.h"

#include "engine/CVSContext.h"
#include "operations/CVSController.h"
#include "workcopy/AdminText.h"
#include "workcopy/CVSPath.h"
#include "workcopy/PathText.h"

#include <windows.h>

#include <map>
#include <mutex>

using namespace workcopy;

namespace {

// Folders the repository did not have when last asked. The IDE asks again on every
// refresh; asking the server each time would cost a connection per refresh for a folder
// that will not come. Asked again after a while, in case it has been added since.
class CMissingModules {
public:
    bool RecentlyMissing(const std::string& key) {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_missing.find(key);
        return it != m_missing.end() && GetTickCount64() - it->second < kRememberMs;
    }
    void Remember(const std::string& key) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_missing[key] = GetTickCount64();
    }

private:
    static const ULONGLONG kRememberMs = 10 * 60 * 1000;
    std::mutex m_lock;
    std::map<std::string, ULONGLONG> m_missing;
};

CMissingModules& MissingModules() {
    static CMissingModules missing;
    return missing;
}

// Whether folder lies below the project folder: the repository path of a folder
// elsewhere would be made up from the wrong part of its name.
bool IsBelowProject(const std::string& folder, const std::string& localPath) {
    std::string root = SplitStatusName(localPath.c_str()).path;
    return !root.empty() && folder.size() > root.size() + 1 && EqualNoCase(folder.substr(0, root.size()), root) &&
           (root.back() == '\\' || folder[root.size()] == '\\');
}

const std::size_t kPopulatePathLimit = 1023;
const std::size_t kProjectRepositoryBuffer = 1000;

// The repository path of a folder of the bound project. A folder that is not on disk
// has no CVS/Repository of its own, and asking for it would read its parent's: the
// missing folder would be taken for the project's top and filled with the wrong files.
// Its path is the project's repository joined with the folder's place below the project.
std::string ProjectRepositoryOf(CCVSContext* context, const std::string& folder) {
    CCVSPath localRoot(context->GetLocalPath());
    CCVSPath path(folder);
    if (path.Exists())
        return path.GetProjectRepository(localRoot, context->GetProjectName());
    std::string root = SplitStatusName(context->GetLocalPath().c_str()).path;
    std::string below = SplitStatusName(folder.c_str()).path;
    std::string repository;
    if (below.size() <= root.size() ||
        !JoinProjectRepository(localRoot.GetRepository(), below.substr(root.size()), kProjectRepositoryBuffer,
                               &repository))
        return std::string();
    return repository;
}

} // namespace

bool FetchMissingFolder(CCVSContext* context, const std::string& folder) {
    if (!context || context->GetProjectName().empty() || context->GetCvsRoot().empty())
        return false;
    std::string path = SplitStatusName(folder.c_str()).path;
    if (!IsBelowProject(path, context->GetLocalPath()))
        return false;
    CCVSPath missing(path);
    std::string repository = ProjectRepositoryOf(context, path);
    if (repository.empty())
        return false;
    std::string key = context->GetCvsRoot() + "\n" + repository;
    if (MissingModules().RecentlyMissing(key))
        return false;
    CCVSController controller(context);
    // Asked before anything is created: a query makes no folder the repository lacks.
    if (!controller.TestModule(context->GetCvsRoot(), repository)) {
        MissingModules().Remember(key);
        return false;
    }
    if (!missing.EnsureDirectory())
        return false;
    if (missing.CreateCvsAdmin(context->GetCvsRoot(), repository))
        controller.UpdateDirectory(missing.GetString(), false);
    return true;
}

void PopulateDirectories(CCVSContext* context, LONG nCommand, LONG nDirs, LPCSTR* lpDirNames,
                         POPLISTFUNC pfnPopulate, LPVOID pvCallerData) {
    if (!context)
        return;
    CCVSController controller(context);
    for (LONG d = 0; d < nDirs; ++d) {
        if (!lpDirNames[d])
            continue;
        CCVSPath folder(lpDirNames[d]);
        std::string repository = ProjectRepositoryOf(context, folder.GetString());
        std::vector<CCVSModuleItem> items = controller.ListModules(context->GetCvsRoot(), repository, false, false);
        if (!folder.IsCvsDirectory())
            folder.CreateCvsAdmin(context->GetCvsRoot(), repository);

        std::vector<StatusName> names;
        for (const CCVSModuleItem& item : items) {
            if (item.IsDirectory())
                continue;
            std::string path = JoinPath(folder.GetString(), item.m_name);
            if (path.size() <= kPopulatePathLimit)
                names.push_back(SplitStatusName(path.c_str()));
        }
        CStatusBatch batch(names);
        for (const StatusName& name : names) {
            LONG status = SCC_STATUS_CONTROLLED;
            std::string line;
            workcopy::FileFacts facts;
            if (batch.FindEntryLine(name, &line) && batch.Find(name, &facts)) {
                status::FileSigns signs = CStatusBatch::SignsOf(true, facts, line);
                if (batch.IsCheckedOut(name, signs))
                    status |= SCC_STATUS_CHECKEDOUT;
            }
            if (!pfnPopulate)
                continue;
            if (nCommand == SCC_COMMAND_UNCHECKOUT) {
                if (status & SCC_STATUS_CHECKEDOUT)
                    pfnPopulate(pvCallerData, TRUE, SCC_STATUS_CHECKEDOUT, name.path.c_str());
            } else {
                pfnPopulate(pvCallerData, TRUE, status, name.path.c_str());
            }
        }
    }
}
