// CVSContext.h - CCVSContext: what the IDE holds between SccInitialize and SccUninitialize.
// It owns the binding to the CVS client library, the run environment and the command
// options, the texts of the last command, the project's data and a hidden message window,
// and it runs cvs commands: Run, RunIn, RunOnFiles.
#pragma once

#include "api/SccApi.h"
#include "engine/CVSArgs.h"
#include "engine/CVSCallBacks.h"
#include "engine/CVSStringMap.h"
#include "engine/WindowOwners.h"
#include "windowkit/ModalHost.h"

#include <windows.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class CCVSGlue;
class CDlgStatus;
class CMsgWnd;

class CCVSContext final : public CCVSConnectCallBack,
                          public IStatusOwner,
                          public ITextSink,
                          public IModalHost {
public:
    explicit CCVSContext(HWND ideWindow);
    ~CCVSContext();
    CCVSContext(const CCVSContext&) = delete;
    CCVSContext& operator=(const CCVSContext&) = delete;

    // Runs one command; global options are inserted at the front of `args`.
    bool Run(CCVSArgs& args);
    // Runs in `path` (a folder, or the folder of a file); fails without running when that
    // folder cannot be entered. HOME is the provider's per-user folder (GetCvsHomeFolder).
    bool RunIn(const std::string& path, CCVSArgs& args);
    // Appends the file names of `files` and runs in the folder of the first one.
    bool RunOnFiles(CCVSArgs& args, const std::vector<std::string>& files);

    std::string GetErrorText() const;
    // Everything the last command printed on standard error, for its per-file lines.
    const std::string& GetErrors() const { return m_errors; }
    std::string GetOutput() const { return m_output; }
    void ClearOutput() { m_output.clear(); }

    void SendText(const char* text, int kind);
    void OnTextOut(const char* text, int kind) override;

    void ShowStatus(bool show);
    void SetActivity(const std::string& text);
    void SetDetails(const std::string& text);
    const std::string& GetActivityText() const { return m_activity; }
    CDlgStatus* GetStatusWindow() const { return m_status; }
    void Abort() override;
    // The user asked the running request to stop; cleared when a new request starts.
    bool IsAbortRequested() const { return m_abortRequested; }
    void ClearAbortRequest() { m_abortRequested = false; }

    void SetQuiet(bool on) { m_quiet = on; }
    bool IsQuiet() const { return m_quiet; }

    // The controller working on this context for the calling thread. Controllers on other
    // threads keep their own attachment, so each stays reachable while its operation runs.
    void SetController(CCVSContextCallBack* controller);
    CCVSContextCallBack* GetController() const;

    CCVSStringMap& GetEnvironment() { return m_environment; }
    CCVSStringMap& GetOptions() { return m_options; }
    void SetPassword(const std::string& password) { m_environment.Set("CVS_GETPASS", password); }

    // Keeps the first callback it is given for the context's whole life.
    void SetTextOutProc(LPTEXTOUTPROC callback) {
        if (!m_textOut)
            m_textOut = callback;
    }
    // False until the IDE opened a project: before that nothing the provider says is seen
    // unless it shows it itself.
    bool HasTextOut() const { return m_textOut != nullptr; }
    void SetParentWindow(HWND window) { m_parentWindow = window; }
    HWND GetParentWindow() const { return m_parentWindow; }
    void SetOwnerWindow(HWND window) { m_ownerWindow = window; }
    HWND GetOwnerWindow() const { return m_ownerWindow ? m_ownerWindow : GetDesktopWindow(); }

    void SetComment(const std::string& text);
    const std::string& GetComment() const { return m_comment; }
    void SetProjectName(const std::string& text) { m_projectName = text; }
    const std::string& GetProjectName() const { return m_projectName; }
    void SetLocalPath(const std::string& text) { m_localPath = text; }
    const std::string& GetLocalPath() const { return m_localPath; }
    void SetCvsRoot(const std::string& text) { m_cvsRoot = text; }
    const std::string& GetCvsRoot() const { return m_cvsRoot; }

    // CCVSConnectCallBack: called by the library's hooks on the thread running the command.
    void OnConsoleText(const char* text, std::size_t length, int channel) override;
    using CCVSConnectCallBack::OnConsoleText;
    void OnPasswordRequest() override;
    void OnYesNoRequest() override;

    // IModalHost: the IDE window that the provider's modal windows keep disabled.
    HWND GetModalHostWindow() const override { return m_parentWindow; }
    // True once the host has let the context go (ReleaseContext) while a request held it.
    bool IsReleased() const { return m_released; }

private:
    friend class CContextHold;
    friend void ReleaseContext(CCVSContext* context);
    void InitEnvironment();
    void AddGlobalOptions(CCVSArgs& args);
    bool Execute(CCVSArgs& args);
    bool WantsLogin(bool ok) const;
    // Makes `folder` current; false, with the reason as the error text, when it cannot be.
    bool EnterFolder(const std::string& folder);
    void EndRunTexts();
    // Runs the status window's waiting input (Cancel) while this thread waits for a command.
    void ProcessStatusInput();

    bool m_quiet = false;
    HWND m_ownerWindow = nullptr;
    CCVSGlue* m_glue = nullptr;
    CCVSStringMap m_environment;
    CCVSStringMap m_options;
    LPTEXTOUTPROC m_textOut = nullptr;
    std::string m_errors;
    std::string m_activity;
    std::string m_output;
    std::string m_lineBuffer;
    std::string m_comment;
    std::string m_projectName;
    std::string m_localPath;
    std::string m_cvsRoot;
    HWND m_parentWindow = nullptr;
    CDlgStatus* m_status = nullptr;
    CMsgWnd* m_msgWnd = nullptr;
    bool m_loggingIn = false;

    // Requests holding the context (CContextHold), and whether the host has let it go.
    std::mutex m_holdLock;
    int m_holds = 0;
    std::atomic<bool> m_released{false};
    std::atomic<bool> m_abortRequested{false};

    mutable std::mutex m_controllerLock;
    std::map<DWORD, CCVSContextCallBack*> m_controllers; // by thread
};
