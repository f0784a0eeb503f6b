#include "engine/CVSContext.h"

#include "engine/CVSGlue.h"
#include "engine/CvsHome.h"
#include "engine/DlgStatus.h"
#include "engine/MsgWnd.h"
#include "engine/RunText.h"
#include "settings/CVSSettings.h"
#include "windowkit/ModuleState.h"

#include <cstring>

CCVSContext::CCVSContext(HWND ideWindow) {
    if (ideWindow && !IsWindowVisible(ideWindow))
        ideWindow = nullptr;
    m_glue = new CCVSGlue;
    m_parentWindow = ideWindow ? ideWindow : GetDesktopWindow();
    m_glue->SetCallBack(this);
    InitEnvironment();
    m_msgWnd = new CMsgWnd(this);
    m_msgWnd->Create(m_parentWindow);
}

CCVSContext::~CCVSContext() {
    ShowStatus(false);
    m_glue->SetCallBack(nullptr);
    m_ownerWindow = nullptr;
    // The last request may end, and destroy the context, on a thread other than the one that
    // made these windows: only their own thread may destroy them.
    if (m_status)
        m_status->Dispose();
    if (m_msgWnd)
        m_msgWnd->Dispose();
    m_status = nullptr;
    m_msgWnd = nullptr;
    m_textOut = nullptr;
    m_cvsRoot.clear();
    {
        std::lock_guard<std::mutex> lock(m_controllerLock);
        m_controllers.clear();
    }
    m_parentWindow = nullptr;
    m_environment.RemoveAll();
    delete m_glue; // unloads the CVS client library for the whole process
}

void CCVSContext::InitEnvironment() {
    m_environment.Set("CVS_PSERVER_PORT", "2401");
    m_environment.Set("DIRTY_MCP", "yes");
    char rsh[256] = {0};
    DWORD length = GetEnvironmentVariableA("CVS_RSH", rsh, sizeof(rsh));
    if (length == 0 || length >= sizeof(rsh))
        m_environment.Set("CVS_RSH", "ssh");
    char temp[2050] = {0};
    GetTempPathA(2049, temp);
    m_environment.Set("CVS_CLIENT_LOG", temp);
    for (const char* name : {"VISUAL", "CVSREAD", "CVSEDITOR", "HOME", "CVSROOT", "CVS_GETPASS"})
        m_environment.Set(name, "");
}

void CCVSContext::SetComment(const std::string& text) {
    m_comment = TrimText(text);
}

void CCVSContext::SetController(CCVSContextCallBack* controller) {
    std::lock_guard<std::mutex> lock(m_controllerLock);
    if (controller)
        m_controllers[GetCurrentThreadId()] = controller;
    else
        m_controllers.erase(GetCurrentThreadId());
}

CCVSContextCallBack* CCVSContext::GetController() const {
    std::lock_guard<std::mutex> lock(m_controllerLock);
    auto found = m_controllers.find(GetCurrentThreadId());
    return found == m_controllers.end() ? nullptr : found->second;
}

void CCVSContext::SendText(const char* text, int kind) {
    if (m_msgWnd && m_msgWnd->m_hWnd)
        m_msgWnd->SendText(text, kind);
}

void CCVSContext::OnTextOut(const char* text, int kind) {
    std::string trimmed = TrimText(text ? text : "");
    if (!trimmed.empty() && m_textOut)
        m_textOut(trimmed.c_str(), static_cast<DWORD>(kind));
}

void CCVSContext::ShowStatus(bool show) {
    if (m_quiet)
        return;
    const bool hidden = GetSettings().GetHideStatusUI();
    if (show) {
        if (m_status || !CDlgStatus::NoStatusWindow() || hidden)
            return;
        CModuleStateGuard guard;
        m_status = new CDlgStatus(this);
        if (!m_status->Create()) {
            delete m_status;
            m_status = nullptr;
        }
        return;
    }
    if (!m_status || hidden || CDlgStatus::NoStatusWindow())
        return;
    // A request ending on another thread (a property page's worker) cannot destroy this
    // window, and forgetting it would leave it open and no status window possible again:
    // the thread that made it closes it when its own request ends.
    if (IsWindow(m_status->m_hWnd) &&
        GetWindowThreadProcessId(m_status->m_hWnd, nullptr) != GetCurrentThreadId())
        return;
    if (IsWindow(m_status->m_hWnd)) {
        HWND parent = GetParent(m_status->m_hWnd);
        if (parent)
            SetFocus(parent);
        DestroyWindow(m_status->m_hWnd); // the window deletes its object
    } else {
        delete m_status;
    }
    m_status = nullptr;
}

void CCVSContext::SetActivity(const std::string& text) {
    ShowStatus(true);
    if (!GetSettings().GetHideStatusUI() && m_status && IsWindow(m_status->m_hWnd))
        m_status->SetActivity(text);
    m_activity = text;
}

void CCVSContext::SetDetails(const std::string& text) {
    ShowStatus(true);
    if (!GetSettings().GetHideStatusUI() && m_status && IsWindow(m_status->m_hWnd))
        m_status->SetDetails(text);
    m_activity = text;
}

void CCVSContext::Abort() {
    m_abortRequested = true;
    m_glue->Abort();
}

void CCVSContext::AddGlobalOptions(CCVSArgs& args) {
    CCVSSettings& settings = GetSettings();
    if (!settings.GetUseCompression())
        return;
    const std::string& level = settings.GetCompressLevel();
    // Levels are single digits; anything else would reach cvs as a malformed option.
    if (level != "0" && level.size() == 1 && level[0] >= '1' && level[0] <= '9')
        args.Insert(0, ("-z" + level).c_str());
    if (settings.GetUseCvsTrace())
        args.Insert(0, "-t");
}

bool CCVSContext::Execute(CCVSArgs& args) {
    // The host has let the context go inside a request (a modal loop of it): whatever that
    // request still wants to run is no longer the host's wish.
    if (m_released) {
        m_errors = "The project was closed; the command did not run.\n";
        return false;
    }
    // While the library waits for a silent server, a click on Cancel must still abort it.
    bool ok =
        m_glue->Execute(args.GetArgc(), args.GetArgv(), &m_environment, [this] { ProcessStatusInput(); });
    EndRunTexts();
    return ok;
}

void CCVSContext::EndRunTexts() {
    if (!GetErrorText().empty())
        OnConsoleText("\n", 1);
    // A last line without a line feed belongs to this command: left in the buffer it would
    // be glued to the first line of the next one.
    if (!m_lineBuffer.empty()) {
        if (!m_quiet)
            SendText(m_lineBuffer.c_str(), SCC_MSG_INFO);
        m_lineBuffer.clear();
    }
}

bool CCVSContext::WantsLogin(bool ok) const {
    if (ok || m_loggingIn)
        return false; // the login command itself never logs in again
    std::string errors = GetErrorText();
    size_t inErrors = errors.find("cvs login", 1);
    size_t inOutput = m_output.find("cvs login", 1);
    return inErrors != std::string::npos || inOutput != std::string::npos;
}

bool CCVSContext::Run(CCVSArgs& args) {
    AddGlobalOptions(args);
    CCVSSettings& settings = GetSettings();
    if (settings.GetUseUnixLF())
        m_environment.Set("CVSUSEUNIXLF", "1");
    else
        m_environment.Remove("CVSUSEUNIXLF");
    m_environment.Set("CVSROOT", m_cvsRoot);
    m_environment.Set("HOME", GetCvsHomeFolder());

    std::vector<const char*> argv(args.GetArgv(), args.GetArgv() + args.GetArgc());
    const std::string echo = FormatCommandEcho(argv);
    SendText(echo.c_str(), SCC_MSG_INFO);
    ShowStatus(true);
    SetDetails(echo);

    m_errors.clear();
    m_output.clear();
    m_glue->SetExePath(settings.GetCvsExePath());
    bool ok = Execute(args);

    CCVSContextCallBack* controller = GetController();
    if (WantsLogin(ok) && controller) {
        std::string activity, details;
        if (m_status) {
            activity = m_status->GetActivity();
            details = m_status->GetDetails();
        }
        ShowStatus(false);
        m_loggingIn = true;
        ok = controller->Login(m_environment.Lookup("CVSROOT"));
        m_loggingIn = false;
        if (ok) {
            m_errors.clear();
            m_output.clear();
            ShowStatus(true);
            SetActivity(activity);
            SetDetails(details);
            ok = Execute(args);
        }
    }
    return ok;
}

bool CCVSContext::EnterFolder(const std::string& folder) {
    // A command meant for one folder must never run in whatever folder happens to be current:
    // "remove -f main.c" would delete another project's main.c.
    DWORD code = ERROR_PATH_NOT_FOUND;
    if (!folder.empty() && folder.size() < MAX_PATH) {
        if (SetCurrentDirectoryA(folder.c_str()))
            return true;
        code = GetLastError();
    }
    m_errors = "Cannot enter the folder \"" + folder + "\": " + TrimText(SystemMessage(code)) + "\n";
    return false;
}

bool CCVSContext::RunIn(const std::string& path, CCVSArgs& args) {
    m_errors.clear();
    m_output.clear();
    std::string folder = path;
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        size_t slash = path.find_last_of("\\/");
        folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    }
    if (!EnterFolder(folder))
        return false;
    std::string line = "Current Directory: " + folder + "\n";
    SendText(line.c_str(), SCC_MSG_INFO);
    bool ok = Run(args);
    SetCurrentDirectoryA(folder.c_str());
    return ok;
}

bool CCVSContext::RunOnFiles(CCVSArgs& args, const std::vector<std::string>& files) {
    m_errors.clear();
    m_output.clear();
    if (files.empty())
        return false;
    for (const std::string& file : files)
        args.Add(FileNameOf(file));
    return RunIn(files.front(), args);
}

std::string CCVSContext::GetErrorText() const {
    return ExtractErrorText(m_output, m_errors);
}

void CCVSContext::OnConsoleText(const char* text, std::size_t length, int channel) {
    // Every byte goes into the captured text (a binary file printed by "update -p" keeps
    // its NUL bytes); the IDE's lines are texts and end at a NUL anyway.
    (channel == 1 ? m_errors : m_output).append(text, length);
    m_lineBuffer.append(text, length);
    if (length > 0 && std::memchr(text, '\n', length) == nullptr)
        return;
    if (!m_quiet)
        SendText(m_lineBuffer.c_str(), SCC_MSG_INFO);
    m_lineBuffer.clear();
    ProcessStatusInput();
}

void CCVSContext::ProcessStatusInput() {
    // This thread is busy with a command: let a click on Cancel through now.
    if (m_status && IsWindow(m_status->m_hWnd))
        m_status->ProcessPendingInput();
}

void CCVSContext::OnPasswordRequest() {
    if (CCVSContextCallBack* controller = GetController())
        controller->PromptPassword();
}

void CCVSContext::OnYesNoRequest() {
    if (CCVSContextCallBack* controller = GetController())
        controller->AskYesNo();
}
