// CVSController.h - CCVSController: the cvs work of one request on a context.
// This file holds the core every operation shares: progress and error reporting, login
// and logout, the password and yes/no prompts, and the quiet file comparison.
#pragma once

#include "engine/CVSCallBacks.h"
#include "engine/ContextHold.h"
#include "operations/QueryRecords.h"

#include <string>
#include <vector>

class CCVSContext;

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

    bool Login(const char* cvsroot) override { return Login(cvsroot, false); }
    // With temporaryRoot the login runs against the given CVSROOT without making it the
    // context's (the connect dialog's connection test).
    bool Login(const std::string& cvsroot, bool temporaryRoot);
    bool Logout();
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

    // The question of a yes/no prompt out of the output cvs printed before asking.
    static std::string QuestionFromOutput(const std::string& output);

protected:
    CCVSContext* m_context;

private:
    static const size_t kLastErrorSize = 1024;
    char m_lastError[kLastErrorSize];
    CCVSContextCallBack* m_previous; // the controller this one stands in for on its thread
    // The context outlives the request even when the host lets it go meanwhile; the last
    // member, so it goes after everything else of the controller.
    CContextHold m_hold;
};
