// CVSController.h - CCVSController: the cvs work of one request on a context.
// This file holds the core every operation shares: progress and error reporting, login
// and logout, the password and yes/no prompts, and the quiet file comparison.
#pragma once

#include "engine/CVSCallBacks.h"
#include "engine/ContextHold.h"
#include "operations/FileReports.h"
#include "operations/QueryRecords.h"
#include "operations/ModuleListing.h"

#include <map>
#include <string>
#include <vector>

class CCVSArgs;
class CCVSContext;
class CCVSStringMap;

class CCVSController : public CCVSContextCallBack {
public:
    explicit CCVSController(CCVSContext* context);
    virtual ~CCVSController();
    CCVSController(const CCVSController&) = delete;
    CCVSController& operator=(const CCVSController&) = delete;

    // Shows text as the current activity and in the IDE's output.
    void Progress(const std::string& text);
    // Sends text to the IDE's output and keeps it (cut to fit) as the last error.
    void SetError(const std::string& text);
    const char* GetLastErrorText() const { return m_lastError; }
    // Keeps the last command's error text as the last error. Its lines reached the IDE's
    // output while cvs printed them; only a quiet run's text is sent now.
    void KeepRunError();

    // ---- How each file of this request ended ----
    // The working-file operations judge every file by its effect (its Entries line, the
    // file on disk, cvs's per-file lines) and record it here; the exports answer from it.
    // A file recorded twice keeps the worse outcome.
    void RecordOutcome(const std::string& file, FileOutcome outcome);
    FileOutcome GetOutcome(const std::string& file) const;
    // The worst outcome recorded in this request, Done when none was.
    FileOutcome GetWorstOutcome() const;
    // The user stopped this request: Cancel in the status window, a cancelled login, or No
    // to a question that would have let it go on.
    bool IsCancelled() const;
    void SetCancelled() { m_cancelled = true; }

    bool Login(const char* cvsroot) override { return Login(cvsroot, false); }
    // With temporaryRoot the login runs against the given CVSROOT without making it the
    // context's (the connect dialog's connection test).
    // A root that carries a password logs in with it without asking; the password then lives
    // in the context and the user's password file, and the root is used without it.
    bool Login(const std::string& cvsroot, bool temporaryRoot);
    bool Logout();
    // How the last login of this request ended: the user's cancel and a refused login say
    // nothing about the command that asked for it.
    enum class LoginOutcome { None, Succeeded, Cancelled, Failed };
    LoginOutcome GetLoginOutcome() const { return m_loginOutcome; }
    void PromptPassword() override;
    void AskYesNo() override;

    // Runs "cvs diff" on one file quietly; true with the differences in output when cvs
    // reported no error. The revision is not used.
    bool CompareFile(const std::string& path, const std::string& revision, std::string& output);

    CCVSContext* GetContext() const { return m_context; }

    // Repository queries (RepositoryQueries.cpp): tags, history, watchers and editors, and
    // the small changes the property and history windows make.
    // Symbolic names that "log -h" reports for the files of a folder (or a file's folder).
    bool GetTagList(const std::string& path, std::vector<std::string>& tags);
    // The revisions of one file, newest first as cvs prints them.
    std::vector<CCVSRevision> GetFileHistory(const std::string& path);
    bool GetWatchers(const std::vector<std::string>& files, std::vector<CCVSWatcher>& watchers);
    bool GetEditors(const std::vector<std::string>& files, std::vector<CCVSEditor>& editors);
    bool AddWatch(const std::vector<std::string>& files);
    bool RemoveWatch(const std::vector<std::string>& files);
    // Replaces the log message of one revision ("admin -m").
    bool SetRevisionComment(const std::string& path, const std::string& revision, const std::string& text);
    // Fetches a revision (the one a plain update would bring when empty) into CVS\Diff beside
    // the file, or over the working file with replaceLocal. The written path, or "invalid".
    std::string GetRevisionFile(const std::string& path, const std::string& revision, bool replaceLocal);

    // ---- Working files (WorkingFiles.cpp) ----
    // File lists are full paths, processed in runs of neighbours that share a folder.
    // A null options table means the context's own (GetOptions).
    bool UpdateFiles(const std::vector<std::string>& files, bool keepChanges, bool checkOut, bool unedit,
                     CCVSStringMap* options);
    bool GetFiles(const std::vector<std::string>& files, CCVSStringMap* options);
    bool CheckOutFiles(const std::vector<std::string>& files, CCVSStringMap* options);
    bool UndoCheckOut(const std::vector<std::string>& files);
    bool UpdateDirectory(const std::string& directory, bool recursive);
    bool CheckInFiles(const std::vector<std::string>& files, bool keepCheckedOut, CCVSStringMap* options);
    bool AddFile(const std::string& path, CCVSStringMap* options);
    bool AddDirectory(const std::string& directory, CCVSStringMap* options);
    bool RemoveFile(const std::string& path);
    bool RenameFile(const std::string& oldPath, const std::string& newPath);

    // ---- Modules and project connection (ModuleOperations.cpp) ----
    std::vector<CCVSModuleItem> ListModules(const std::string& cvsroot, const std::string& module,
                                            bool directoriesOnly, bool recursive);
    bool TestModule(const std::string& cvsroot, const std::string& module);
    bool InitModuleFolder(const std::string& module, const std::string& folder);
    // How making a folder a working directory of a module ended. Only NoModule lets a
    // caller import the folder: importing over a module that exists would publish the
    // folder's files into it.
    enum class ModuleFolderResult { Ready, NoModule, Failed };
    ModuleFolderResult PrepareModuleFolder(const std::string& module, const std::string& folder);
    bool ImportModule(const std::string& module, const std::string& folder);

    // The question of a yes/no prompt out of the output cvs printed before asking.
    static std::string QuestionFromOutput(const std::string& output);

protected:
    CCVSContext* m_context;

private:
    // The root and password of a login: the password written into the root, else the
    // login window's answer. False when the user cancels.
    bool AskLoginPassword(std::string& root, std::string& password);

    // Working files
    CCVSStringMap& OptionsOr(CCVSStringMap* options);
    bool ProcessUpdateGroup(const std::vector<std::string>& group, bool keepChanges, bool checkOut, bool unedit,
                            CCVSStringMap& options);
    bool CommitGroup(const std::vector<std::string>& group, bool keepCheckedOut, CCVSStringMap& options);
    bool RunOnGroup(CCVSArgs& args, const std::vector<std::string>& group);
    void PrepareGroupFolder(const std::string& directory);
    // Files of a group that cvs cannot be asked about (folders named as files; for an undo,
    // files not listed) are recorded as not controlled and left out.
    std::vector<std::string> FilesToRun(const std::vector<std::string>& group, bool mustBeListed);
    // After an update: every file must be listed; "C" lines and conflict marks are recorded.
    // Returns the files cvs left under control.
    std::vector<std::string> JudgeUpdate(const std::vector<std::string>& group, bool ranOk);
    // A failed run: the files cvs knew nothing of are not controlled, the others failed.
    void RecordRunFailure(const std::vector<std::string>& group);
    // A removal the server refused is taken back: the file and its Entries line as before.
    // False when the user's content could not be put back (the backup must then stay).
    bool TakeBackRemoval(const std::string& file, const std::string& backup);

private:
    static const size_t kLastErrorSize = 1024;
    char m_lastError[kLastErrorSize];
    LoginOutcome m_loginOutcome = LoginOutcome::None;
    std::map<std::string, FileOutcome> m_outcomes; // by lower-cased path
    bool m_cancelled = false;
    // The request itself is the user's answer to cvs's questions (an undo of a modified
    // file): they are answered yes without a window.
    bool m_answerYes = false;
    CCVSContextCallBack* m_previous; // the controller this one stands in for on its thread
    // The context outlives the request even when the host lets it go meanwhile; the last
    // member, so it goes after everything else of the controller.
    CContextHold m_hold;
};
