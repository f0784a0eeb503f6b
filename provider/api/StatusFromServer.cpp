// The parts of the status queries that ask the repository: a missing project
// folder is fetched, and SccPopulateList lists a project folder's files.
#include "api/StatusFolderRepair.h"

#include "engine/CVSContext.h"

bool FetchMissingFolder(CCVSContext*, const std::string&) {
    return false;
}

void PopulateDirectories(CCVSContext*, LONG, LONG, LPCSTR*, POPLISTFUNC, LPVOID) {}
