// CVSGlue.h - CCVSGlue: one context's binding to the CVS client library cvs2ntlib.dll.
// The library is loaded once per process, by the first command, and unloaded when the last
// context that used it goes away and no command runs in it any more.
#pragma once

#include "engine/CVSCallBacks.h"

#include <cvs2ntlib.h>

#include <windows.h>

#include <functional>
#include <string>

class CCVSStringMap;

// The system's text for an error code, as FormatMessage gives it (with its line end).
std::string SystemMessage(DWORD code);

class CCVSGlue {
public:
    CCVSGlue() = default;
    ~CCVSGlue();
    CCVSGlue(const CCVSGlue&) = delete;
    CCVSGlue& operator=(const CCVSGlue&) = delete;

    void SetCallBack(CCVSConnectCallBack* target) { m_target = target; }
    CCVSConnectCallBack* GetCallBack() const { return m_target; }
    // An override of the cvs.exe location (at most 259 characters; longer is refused).
    void SetExePath(const std::string& path);

    // Loads the library when needed and registers the hooks; false when it cannot be loaded.
    bool Bind();
    // Runs one command with `table` answering the environment lookups. The library works on
    // a helper thread while this thread waits for it and serves its hooks: console text,
    // lookups and questions reach the callback target on this thread, as if the library ran
    // here. Meanwhile `whileWaiting` is called every few milliseconds, so this thread's windows
    // keep answering (Cancel of the status window) even while the server is silent.
    bool Execute(int argc, char** argv, CCVSStringMap* table,
                 const std::function<void()>& whileWaiting = std::function<void()>());
    void Abort();

    // The library's file: SccServerPath's folder from the registry when set, otherwise
    // the folder of the provider library itself. Never a bare name for the search order.
    static std::string LibraryPath();

    // The hooks the library calls (C calling convention).
    static int DLLGLUE_CALL ConsoleOut(const char* text, int length, void* userData);
    static int DLLGLUE_CALL ConsoleErr(const char* text, int length, void* userData);
    static int DLLGLUE_CALL ConsoleExit(int code);
    static const char* DLLGLUE_CALL GetEnv(const char* name, void* userData);

private:
    static HMODULE AcquireLibrary(DWORD& code);
    static void ReleaseLibrary();
    bool ResolveProgramPath(std::string& path) const;
    struct CommandRun;
    bool RunLibrary(const std::string& program, int argc, char** argv,
                    const std::function<void()>& whileWaiting);
    static DWORD WINAPI LibraryThread(void* run);
    static int RunOnHelperThread(CommandRun& run, const std::function<void()>& whileWaiting);
    const char* AnswerLookup(const char* name);

    std::string m_exePath;
    HMODULE m_library = nullptr; // this glue's use of the shared library, once bound
    CCVSConnectCallBack* m_target = nullptr;
    CCVSStringMap* m_table = nullptr;
    dllglue_abort_fn m_abort = nullptr;
    dllglue_main_fn m_main = nullptr;
    dllglue_sethook_fn m_setConsoleOut = nullptr;
    dllglue_sethook_fn m_setConsoleErr = nullptr;
    dllglue_sethook_fn m_setConsoleExit = nullptr;
    dllglue_sethook_fn m_setGetEnv = nullptr;
};
