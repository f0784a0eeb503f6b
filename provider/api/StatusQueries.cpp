// The status of files and folders, read from the working copy.
//
// The IDE asks on every refresh, often for every file of a solution at once,
// so the answers come folder by folder (CStatusBatch): one listing of a folder
// answers for all its files. Only the fetch of a missing folder runs cvs.
#include "api/ApiImpl.h"
#include "api/ReadOnlyMarking.h"
#include "api/StatusBatch.h"
#include "api/StatusFolderRepair.h"
#include "engine/CVSContext.h"
#include "workcopy/AdminText.h"
#include "workcopy/CVSPath.h"
#include "workcopy/FileQuery.h"
#include "workcopy/PathText.h"

#include <cstring>

using namespace workcopy;

namespace {

const LONG kCheckedOutByUser = SCC_STATUS_CHECKEDOUT | SCC_STATUS_OUTBYUSER;

// The host's names of placeholder files; their status is the host's own.
bool IsPlaceholder(const char* name) {
    return std::strstr(name, ".~sak") != nullptr;
}

bool IsCvsDirectoryText(const std::string& path) {
    FileFacts facts;
    return QueryFile(path, &facts) && facts.IsDirectory() && QueryFile(JoinPath(path, "CVS\\Entries"), &facts);
}

std::vector<StatusName> SplitAll(LONG count, LPCSTR* names) {
    std::vector<StatusName> split;
    split.reserve(static_cast<size_t>(count));
    for (LONG i = 0; i < count; ++i)
        split.push_back(SplitStatusName(names[i]));
    return split;
}

LONG QueryOne(const StatusName& name, CStatusBatch& batch, CStatusFolderRepair& repair,
              std::vector<FreshFile>* fresh) {
    FileFacts facts;
    bool exists = batch.Find(name, &facts);
    if (exists && facts.IsDirectory())
        return IsCvsDirectoryText(name.path) ? SCC_STATUS_CONTROLLED : SCC_STATUS_NOTCONTROLLED;
    if (repair.Prepare(name.folder))
        exists = batch.Find(name, &facts);
    std::string line;
    if (!batch.FindEntryLine(name, &line))
        return SCC_STATUS_NOTCONTROLLED;
    status::FileSigns signs = CStatusBatch::SignsOf(exists, facts, line);
    // Scheduled for removal (the old name after a rename): gone at the next check-in.
    if (status::IsRemovedRevision(EntryField(line, kEntryRevision)))
        return SCC_STATUS_CONTROLLED | SCC_STATUS_DELETED;
    // Deleted on disk while still listed: the next get brings it back.
    if (!signs.exists)
        return SCC_STATUS_CONTROLLED | SCC_STATUS_DELETED | (batch.HasBaseCopy(name) ? kCheckedOutByUser : 0);
    // The file's time as a text is wanted only against a merge's timestamp.
    std::string timestamp = EntryField(line, kEntryTimestamp);
    LONG merged = IsMergeTimestamp(timestamp) &&
                          status::HasUnresolvedConflict(timestamp, FormatWriteTime(facts.writeTime))
                      ? static_cast<LONG>(SCC_STATUS_MERGED)
                      : 0;
    bool checkedOut = batch.IsCheckedOut(name, signs);
    // A fresh, unchanged file from cvs becomes read-only once this call has
    // answered; the answer is the same before and after.
    if (status::ShouldMakeReadOnly(signs) && !checkedOut)
        fresh->push_back(FreshFile{name.path, facts});
    return merged | (checkedOut ? SCC_STATUS_CONTROLLED | kCheckedOutByUser : SCC_STATUS_CONTROLLED);
}

// SCC_COMMAND_GET on a list of files: listed files get their status, others
// keep the host's value.
void PopulateFileStatus(LONG nFiles, LPCSTR* lpFileNames, LPLONG lpStatus) {
    std::vector<StatusName> names = SplitAll(nFiles, lpFileNames);
    CStatusBatch batch(names);
    for (LONG i = 0; i < nFiles; ++i) {
        std::string line;
        if (!lpFileNames[i] || !batch.FindEntryLine(names[i], &line))
            continue;
        LONG status = SCC_STATUS_CONTROLLED;
        FileFacts facts;
        bool exists = batch.Find(names[i], &facts);
        status::FileSigns signs = CStatusBatch::SignsOf(exists, facts, line);
        if (signs.exists && batch.IsCheckedOut(names[i], signs))
            status |= SCC_STATUS_CHECKEDOUT;
        lpStatus[i] = status;
    }
}

} // namespace

namespace impl {

SCCRTN QueryInfo(LPVOID pContext, LONG nFiles, LPCSTR* lpFileNames, LPLONG lpStatus) {
    if (nFiles <= 0 || !lpFileNames || !lpStatus)
        return SCC_OK;
    std::vector<StatusName> names = SplitAll(nFiles, lpFileNames);
    CStatusBatch batch(names);
    CStatusFolderRepair repair(static_cast<CCVSContext*>(pContext), batch);
    std::vector<FreshFile> fresh;
    for (LONG i = 0; i < nFiles; ++i) {
        if (!lpFileNames[i] || IsPlaceholder(lpFileNames[i]))
            continue;
        lpStatus[i] = QueryOne(names[i], batch, repair, &fresh);
    }
    MarkReadOnlyLater(std::move(fresh));
    return SCC_OK;
}

SCCRTN PopulateList(LPVOID pContext, LONG nCommand, LONG nFiles, LPCSTR* lpFileNames, POPLISTFUNC pfnPopulate,
                    LPVOID pvCallerData, LPLONG lpStatus, LONG fOptions) {
    if (nFiles <= 0 || !lpFileNames)
        return SCC_OK;
    if (fOptions & SCC_PL_DIR) {
        PopulateDirectories(static_cast<CCVSContext*>(pContext), nCommand, nFiles, lpFileNames, pfnPopulate,
                            pvCallerData);
        return SCC_OK;
    }
    if (nCommand == SCC_COMMAND_GET && lpStatus)
        PopulateFileStatus(nFiles, lpFileNames, lpStatus);
    return SCC_OK;
}

SCCRTN DirQueryInfo(LPVOID, LONG nDirs, LPCSTR* lpDirNames, LPLONG lpStatus) {
    if (nDirs <= 0 || !lpDirNames || !lpStatus)
        return SCC_OK;
    for (LONG i = 0; i < nDirs; ++i)
        lpStatus[i] = lpDirNames[i] && IsCvsDirectoryText(SplitStatusName(lpDirNames[i]).path)
                          ? SCC_STATUS_CONTROLLED
                          : SCC_STATUS_NOTCONTROLLED;
    return SCC_OK;
}

} // namespace impl
