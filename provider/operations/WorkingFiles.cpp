// The working-file commands of CCVSController: get, check out, undo a check-out,
// check in, add, remove and rename, and the update of a whole folder.
#include "operations/CVSController.h"
#include "operations/WorkingFileArgs.h"

#include "engine/CVSArgs.h"
#include "engine/CVSContext.h"
#include "engine/CVSStringMap.h"
#include "engine/RunText.h"
#include "settings/CVSSettings.h"
#include "workcopy/CVSPath.h"

#include <windows.h>

namespace {
// Paths whose folder lies inside the bound project (its local path); compared without
// regard to letter case, as the file system does.
bool IsInsideProject(const std::string& directory, const std::string& localPath) {
    if (localPath.empty())
        return false;
    std::string folder = LowerCaseText(directory);
    std::string root = LowerCaseText(localPath);
    while (root.size() > 1 && (root.back() == '\\' || root.back() == '/'))
        root.pop_back();
    return folder == root ||
           (folder.size() > root.size() && folder.compare(0, root.size(), root) == 0 &&
            (folder[root.size()] == '\\' || folder[root.size()] == '/'));
}

void AddAll(CCVSArgs& args, const std::vector<std::string>& words) {
    for (const std::string& word : words)
        args.Add(word);
}

struct MovedAsideFile {
    std::string original;
    std::string aside;
};

bool MoveAside(const std::string& file, MovedAsideFile& moved) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::string aside = MovedAsideName(file, attempt);
        if (GetFileAttributesA(aside.c_str()) != INVALID_FILE_ATTRIBUTES)
            continue;
        if (!MoveFileExA(file.c_str(), aside.c_str(), 0))
            return false;
        moved.original = file;
        moved.aside = aside;
        return true;
    }
    return false;
}

// After the update: a file the repository did not replace goes back to its name; one it
// did replace stays aside, and the IDE's output says where.
void SettleMovedAside(CCVSContext& context, const std::vector<MovedAsideFile>& movedAside) {
    for (const MovedAsideFile& moved : movedAside) {
        if (GetFileAttributesA(moved.original.c_str()) == INVALID_FILE_ATTRIBUTES &&
            MoveFileExA(moved.aside.c_str(), moved.original.c_str(), 0))
            continue;
        std::string text = "File in the way of the update: " + moved.original + " was moved to " + moved.aside;
        context.SendText(text.c_str(), SCC_MSG_INFO);
    }
}
} // namespace

CCVSStringMap& CCVSController::OptionsOr(CCVSStringMap* options) {
    return options ? *options : m_context->GetOptions();
}

bool CCVSController::RunOnGroup(CCVSArgs& args, const std::vector<std::string>& group) {
    return m_context->RunOnFiles(args, group);
}

bool CCVSController::GetFiles(const std::vector<std::string>& files, CCVSStringMap* options) {
    return UpdateFiles(files, true, false, false, options);
}

bool CCVSController::CheckOutFiles(const std::vector<std::string>& files, CCVSStringMap* options) {
    return UpdateFiles(files, true, true, false, options);
}

bool CCVSController::UndoCheckOut(const std::vector<std::string>& files) {
    Progress("Unchecking out file(s) ...");
    return UpdateFiles(files, false, false, true, nullptr);
}

void CCVSController::PrepareGroupFolder(const std::string& directory) {
    CCVSPath folder(directory);
    if (folder.Exists() && folder.IsCvsDirectory())
        return;
    folder.EnsureDirectory();
    folder = CCVSPath(directory);
    if (folder.IsCvsDirectory())
        return;
    std::string repository = folder.GetProjectRepository(CCVSPath(m_context->GetLocalPath()),
                                                         m_context->GetProjectName());
    folder.CreateCvsAdmin(m_context->GetCvsRoot(), repository);
}

bool CCVSController::UpdateFiles(const std::vector<std::string>& files, bool keepChanges, bool checkOut,
                                 bool unedit, CCVSStringMap* options) {
    Progress(checkOut ? "Checking out file(s) ..." : "Updating file(s) ...");
    CCVSStringMap& table = OptionsOr(options);
    for (const std::vector<std::string>& group : GroupByDirectory(files)) {
        if (!ProcessUpdateGroup(group, keepChanges, checkOut, unedit, table))
            return false;
    }
    return true;
}

std::vector<std::string> CCVSController::FilesToRun(const std::vector<std::string>& group, bool mustBeListed) {
    std::vector<std::string> kept;
    for (const std::string& file : group) {
        CCVSPath path(file);
        // cvs would take a folder for a whole tree to update, not for the file the IDE meant.
        if ((path.Exists() && path.IsDirectory()) || (mustBeListed && !path.IsListed())) {
            RecordOutcome(file, FileOutcome::NotControlled);
            continue;
        }
        kept.push_back(file);
    }
    return kept;
}

void CCVSController::RecordRunFailure(const std::vector<std::string>& group) {
    const FileReports reports = ReadFileReports(m_context->GetOutput(), m_context->GetErrors());
    for (const std::string& file : group) {
        if (IsCancelled())
            RecordOutcome(file, FileOutcome::Cancelled);
        else if (FindFileReport(reports, file).unknown)
            RecordOutcome(file, FileOutcome::NotControlled);
        else
            RecordOutcome(file, FileOutcome::Failed);
    }
}

std::vector<std::string> CCVSController::JudgeUpdate(const std::vector<std::string>& group, bool ranOk) {
    const FileReports reports = ReadFileReports(m_context->GetOutput(), m_context->GetErrors());
    std::vector<std::string> controlled;
    for (const std::string& file : group) {
        CCVSPath path(file);
        const FileReport report = FindFileReport(reports, file);
        const std::string revision = path.IsListed() ? path.GetEntryRevision() : std::string();
        if (revision.empty() || revision[0] == '-') {
            // Not listed after the update (or only as removed): cvs has no such file here.
            RecordOutcome(file, report.unknown || ranOk ? FileOutcome::NotControlled : FileOutcome::Failed);
            if (report.unknown || revision.empty())
                SetError("Not under source control: " + file);
            continue;
        }
        controlled.push_back(file);
        if (report.conflict) {
            RecordOutcome(file, FileOutcome::Conflict);
            SetError("Merged with conflicts, the markers are in the file: " + file);
        } else if (!ranOk) {
            RecordOutcome(file, IsCancelled() ? FileOutcome::Cancelled : FileOutcome::Failed);
        } else {
            RecordOutcome(file, FileOutcome::Done);
        }
    }
    return controlled;
}

bool CCVSController::ProcessUpdateGroup(const std::vector<std::string>& wholeGroup, bool keepChanges,
                                        bool checkOut, bool unedit, CCVSStringMap& options) {
    CCVSSettings& settings = GetSettings();
    // An undo needs a file cvs lists; a get or check-out may bring one the IDE knows of
    // but the working copy does not have yet.
    std::vector<std::string> group = FilesToRun(wholeGroup, unedit);
    if (group.empty())
        return true;
    // Files that cvs would refuse to overwrite (present but not listed) go aside first;
    // each keeps its content under a name that says why it moved.
    std::vector<MovedAsideFile> movedAside;
    for (const std::string& file : group) {
        CCVSPath path(file);
        if (path.Exists() && !path.IsDirectory() && !path.IsListed()) {
            MovedAsideFile moved;
            if (MoveAside(file, moved))
                movedAside.push_back(moved);
        }
    }
    const std::string directory = DirectoryOfPath(group.front());
    PrepareGroupFolder(directory);

    bool ok = [&] {
        if (checkOut && !settings.GetIndependentMode() && settings.GetWarnOnEdit()) {
            CCVSArgs editors;
            editors.Add("editors");
            if (!RunOnGroup(editors, group)) {
                KeepRunError();
                RecordRunFailure(group);
                return false;
            }
            if (!m_context->GetOutput().empty() &&
                MessageBoxA(m_context->GetParentWindow(), "Files already open for edit. Continue?", "",
                            MB_YESNO) == IDNO) {
                SetCancelled();
                return false;
            }
        }
        if (unedit && !settings.GetIndependentMode()) {
            CCVSArgs args;
            args.Add("unedit");
            // The IDE's Undo Check Out is the user's answer to "revert changes?": the update
            // below reverts them whatever unedit were told.
            m_answerYes = true;
            bool ran = RunOnGroup(args, group);
            m_answerYes = false;
            if (!ran) {
                KeepRunError();
                RecordRunFailure(group);
                return false;
            }
        }
        bool allExist = true;
        for (const std::string& file : group)
            allExist = allExist && CCVSPath(file).Exists();

        // With nothing asked for, an update that may discard changes gets clean copies.
        const std::vector<std::string> chosen = BuildUpdateOptions(options);
        std::vector<std::string> controlled = group;
        if (!(allExist && checkOut && settings.GetNoCheckoutUpdates() && chosen.empty())) {
            CCVSArgs update;
            update.Add("update");
            AddAll(update, chosen);
            if (!keepChanges && chosen.empty())
                update.Add("-C");
            bool ran = RunOnGroup(update, group);
            if (!ran)
                KeepRunError();
            controlled = JudgeUpdate(group, ran);
            if (!ran)
                return false;
        }
        if (controlled.empty())
            return true;
        if (checkOut && !settings.GetIndependentMode()) {
            CCVSArgs edit;
            edit.Add("edit");
            if (settings.GetExclusiveLock())
                edit.Add("-x");
            if (!RunOnGroup(edit, controlled)) {
                KeepRunError();
                RecordRunFailure(controlled);
                return false;
            }
        }
        for (const std::string& file : controlled) {
            CCVSPath path(file);
            if (checkOut)
                path.MakeWritable();
            if (unedit)
                path.MakeReadOnly();
        }
        return true;
    }();
    SettleMovedAside(*m_context, movedAside);
    return ok;
}

bool CCVSController::UpdateDirectory(const std::string& directory, bool recursive) {
    Progress("Checking Directory Status ...");
    CCVSArgs list;
    list.Add("ls");
    list.Add("-q");
    list.Add(CCVSPath(directory).GetRepository());
    if (!m_context->RunIn(directory, list))
        return false;
    Progress("Updating Directory ...");
    CCVSArgs update;
    update.Add("update");
    update.Add(recursive ? "-R" : "-l");
    update.Add("-d");
    return m_context->RunIn(directory, update);
}

bool CCVSController::CheckInFiles(const std::vector<std::string>& files, bool keepCheckedOut,
                                  CCVSStringMap* options) {
    Progress("Checking in file(s) ...");
    CCVSStringMap& table = OptionsOr(options);
    for (const std::vector<std::string>& group : GroupByDirectory(files)) {
        for (const std::string& file : group)
            AddFile(file, &table); // a file already under control returns at once
        if (!CommitGroup(group, keepCheckedOut, table))
            return false;
    }
    return true;
}

bool CCVSController::CommitGroup(const std::vector<std::string>& group, bool keepCheckedOut,
                                 CCVSStringMap& options) {
    CCVSSettings& settings = GetSettings();
    CCVSArgs commit;
    AddAll(commit, BuildCommitWords(options, m_context->GetComment()));
    bool ok = RunOnGroup(commit, group);
    if (!ok || m_context->GetErrorText().find("failed:", 1) != std::string::npos) {
        KeepRunError();
        RecordRunFailure(group);
        return false;
    }
    // A file still added or removed, but not committed, was not checked in whatever the
    // exit status says.
    for (const std::string& file : group) {
        CCVSPath path(file);
        const std::string revision = path.IsListed() ? path.GetEntryRevision() : std::string();
        if (revision == "0" || (!revision.empty() && revision[0] == '-')) {
            RecordOutcome(file, FileOutcome::Failed);
            SetError("Not checked in: " + file);
        } else if (revision.empty() && path.Exists()) {
            RecordOutcome(file, FileOutcome::NotControlled);
        }
    }
    // A committed removal leaves no file to unedit, and the commit ended its edit anyway.
    std::vector<std::string> present;
    for (const std::string& file : group)
        if (CCVSPath(file).Exists())
            present.push_back(file);
    if (!settings.GetIndependentMode() && !present.empty()) {
        CCVSArgs unedit;
        unedit.Add("unedit");
        if (!RunOnGroup(unedit, present)) {
            KeepRunError();
            RecordRunFailure(present);
            return false;
        }
    }
    for (const std::string& file : group) {
        CCVSPath path(file);
        if (keepCheckedOut) {
            path.MakeWritable();
            continue;
        }
        // Read-only is what marks a file as not checked out. unedit sets it only for a file
        // still being edited, and the commit may already have ended the edit.
        path.MakeReadOnly();
        path.GetBasePath().DeleteFile();
    }
    return true;
}

bool CCVSController::AddFile(const std::string& file, CCVSStringMap* options) {
    CCVSPath path(file);
    if (path.IsListed())
        return true;
    CCVSStringMap& table = OptionsOr(options);
    CCVSSettings& settings = GetSettings();
    CCVSPath directory(DirectoryOfPath(path.GetString()));
    const std::string expected =
        directory.GetProjectRepository(CCVSPath(m_context->GetLocalPath()), m_context->GetProjectName());
    const std::string recorded = directory.GetRepositoryPath();
    // A folder whose administrative files name another repository folder than the
    // project's layout says (copied in from elsewhere) is made the project's. Outside the
    // bound project there is no expected place to compare with.
    if (directory.IsCvsDirectory() && !expected.empty() && expected != recorded &&
        IsInsideProject(directory.GetString(), m_context->GetLocalPath())) {
        directory.RemoveCvsAdminTree();
        directory.CreateCvsAdmin(m_context->GetCvsRoot(), expected);
        if (!UpdateDirectory(directory.GetString(), false))
            directory.RemoveCvsAdminTree();
    }
    if (!directory.IsCvsDirectory() && !AddDirectory(directory.GetString(), &table))
        return false;

    Progress("Adding file(s) ...");
    CCVSArgs add;
    AddAll(add, BuildAddFileWords(table, path.GetTextKind(), m_context->GetComment(), path.GetFileName()));
    if (!m_context->RunIn(path.GetString(), add)) {
        SetError("Error while adding file");
        return false;
    }
    if (!settings.GetAutoCommit())
        return true;
    Progress("Commiting file(s) ...");
    CCVSArgs commit;
    commit.Add("commit");
    commit.Add("-m");
    commit.Add(m_context->GetComment());
    bool ok = RunOnGroup(commit, {path.GetString()});
    if (ok) {
        path.MakeReadOnly();
        path.GetBasePath().DeleteFile();
    }
    return ok;
}

bool CCVSController::AddDirectory(const std::string& directory, CCVSStringMap* options) {
    if (CCVSPath(directory).IsCvsDirectory())
        return true;
    if (directory.size() >= kAddDirectoryPathLimit) {
        SetError("Error while adding directory: the path is longer than " +
                 std::to_string(kAddDirectoryPathLimit - 1) + " characters");
        return false;
    }
    CCVSStringMap& table = OptionsOr(options);
    std::string built;
    std::string repository;
    for (const std::string& component : SplitPathComponents(directory, &built)) {
        const std::string parent = built;
        if (!built.empty() && built.back() != '\\')
            built += '\\';
        built += component;
        if (!repository.empty())
            repository += "/" + component;
        CCVSPath level(built);
        if (!level.IsCvsDirectory() && !repository.empty()) {
            Progress("Adding directory ...");
            CCVSArgs add;
            AddAll(add, BuildAddDirectoryWords(table, component));
            if (!m_context->RunIn(parent, add)) {
                SetError("Error while adding directory");
                return false;
            }
        }
        if (repository.empty())
            repository = level.GetRepositoryPath();
    }
    return CCVSPath(directory).IsCvsDirectory();
}

namespace {
// A name beside the file that nothing uses: a safety copy never replaces a file of the user's.
std::string FreeBackupName(const std::string& file) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::string name = file + ".~bak";
        if (attempt > 0)
            name += "." + std::to_string(attempt);
        if (GetFileAttributesA(name.c_str()) == INVALID_FILE_ATTRIBUTES)
            return name;
    }
    return std::string();
}

// Listed as removed (revision "-1.2"), or not listed at all.
bool IsRemovedEntry(const CCVSPath& path) {
    if (!path.IsListed())
        return true;
    const std::string revision = path.GetEntryRevision();
    return !revision.empty() && revision[0] == '-';
}
} // namespace

bool CCVSController::TakeBackRemoval(const std::string& file, const std::string& backup) {
    // cvs brings a removed file back only while it is not on disk ("resurrected"); the
    // user's own content then goes over the repository's.
    if (!backup.empty())
        DeleteFileA(file.c_str());
    CCVSArgs add;
    add.Add("add");
    add.Add(FileNameOf(file));
    m_context->RunIn(file, add);
    bool restored = true;
    if (!backup.empty()) {
        SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
        restored = CopyFileA(backup.c_str(), file.c_str(), FALSE) != 0;
        if (!restored)
            SetError("The file's content is kept in " + backup);
    }
    if (IsRemovedEntry(CCVSPath(file)))
        SetError("The removal of " + file + " could not be taken back; run cvs add on it.");
    else
        SetError("The removal of " + file + " was not committed and has been taken back.");
    return restored;
}

bool CCVSController::RemoveFile(const std::string& file) {
    Progress("Removing file ...");
    const bool listedBefore = CCVSPath(file).IsListed();
    const std::string backup = FreeBackupName(file);
    const bool backedUp = !backup.empty() && CopyFileA(file.c_str(), backup.c_str(), TRUE) != 0;
    bool keepBackup = false; // the only copy of the user's content
    CCVSArgs remove;
    remove.Add("remove");
    remove.Add("-f");
    remove.Add(FileNameOf(file));
    bool ok = m_context->RunIn(file, remove);
    const FileReport report =
        FindFileReport(ReadFileReports(m_context->GetOutput(), m_context->GetErrors()), file);
    if (!ok)
        KeepRunError();
    // The entry decides, not the exit status.
    if (!listedBefore || report.unknown) {
        RecordOutcome(file, FileOutcome::NotControlled);
        ok = false;
    } else if (report.stillThere || !IsRemovedEntry(CCVSPath(file))) {
        // cvs could not delete the file (another program holds it open) and kept its entry.
        RecordOutcome(file, IsCancelled() ? FileOutcome::Cancelled : FileOutcome::Failed);
        SetError("Not removed: " + file);
        ok = false;
    } else {
        ok = true;
    }
    if (ok && GetSettings().GetAutoCommit()) {
        CCVSArgs commit;
        commit.Add("commit");
        commit.Add("-m");
        commit.Add(m_context->GetComment());
        commit.Add(FileNameOf(file));
        m_context->RunIn(file, commit);
        if (CCVSPath(file).IsListed()) {
            // Still listed as removed: the server refused the commit.
            KeepRunError();
            keepBackup = !TakeBackRemoval(file, backedUp ? backup : std::string());
            RecordOutcome(file, FileOutcome::Failed);
            ok = false;
        } else if (backedUp) {
            CopyFileA(backup.c_str(), file.c_str(), FALSE);
        }
    } else if (!ok && backedUp && GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES) {
        // cvs deletes the file before it finds out that it cannot remove it (a file it
        // does not know): the user's copy comes back.
        CopyFileA(backup.c_str(), file.c_str(), FALSE);
    }
    if (backedUp && !keepBackup) {
        SetFileAttributesA(backup.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(backup.c_str());
    }
    if (ok)
        RecordOutcome(file, FileOutcome::Done);
    return ok;
}

bool CCVSController::RenameFile(const std::string& oldPath, const std::string& newPath) {
    Progress("Renaming file ...");
    // The IDE has already renamed the file; cvs renames it itself, so it goes back first.
    // Full paths: the current directory is whatever the last command left.
    if (GetFileAttributesA(newPath.c_str()) != INVALID_FILE_ATTRIBUTES)
        MoveFileExA(newPath.c_str(), oldPath.c_str(), 0);
    CCVSArgs rename;
    rename.Add("rename");
    rename.Add(FileNameOf(oldPath));
    rename.Add(FileNameOf(newPath));
    return m_context->RunIn(oldPath, rename);
}
