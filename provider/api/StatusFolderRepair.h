#pragma once
// The two repairs a status query makes to the working copy before it answers
// for the files of a folder, and the listing of a project folder from the
// repository.
//   CStatusFolderRepair    once per folder and call: strip the CVS data of
//                          renamed folders, fetch a missing project folder
//   RepairRenamedFolders   the first repair on its own
//   FetchMissingFolder     the second (runs cvs)
//   PopulateDirectories    SccPopulateList over folders (runs cvs)

#include "api/SccApi.h"
#include "api/StatusBatch.h"

#include <string>
#include <unordered_set>

class CCVSContext;

class CStatusFolderRepair {
public:
    CStatusFolderRepair(CCVSContext* context, CStatusBatch& batch) : m_context(context), m_batch(batch) {}

    // Repairs the folder before the first of its files is answered; the same
    // folder again in the same call has nothing left to repair. True when the
    // working copy changed (what was read before is stale).
    bool Prepare(const std::string& folder);

private:
    CCVSContext* m_context;
    CStatusBatch& m_batch;
    std::unordered_set<std::string> m_prepared;
    std::string m_lastFolder;
};

// A folder whose CVS/Repository ends in another name than the folder's own was
// renamed or copied on disk: its CVS data, and that of every folder below it,
// is removed; then the same for its parent, walking up while the names
// disagree. The project folder (localPath) is never stripped, nor a folder
// whose repository cannot be read. True when anything was removed.
bool RepairRenamedFolders(const std::string& folder, const std::string& localPath);

// A missing folder of the bound project is created and brought from the
// repository, when the repository has it. True when the folder was created.
bool FetchMissingFolder(CCVSContext* context, const std::string& folder);

void PopulateDirectories(CCVSContext* context, LONG nCommand, LONG nDirs, LPCSTR* lpDirNames,
                         POPLISTFUNC pfnPopulate, LPVOID pvCallerData);
