// HostSession.h - one IDE session: a context of the provider, a bound project and the
// commands an IDE runs, each printed with its export, its result name and the provider's
// output-window lines.
#pragma once

#include "HostText.h"
#include "ProviderLibrary.h"
#include "Transcript.h"

#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace scchost {

// Exit statuses of scchost.
enum ExitStatus { kExitOk = 0, kExitCallFailed = 1, kExitUsage = 2, kExitProvider = 3 };

class HostSession {
public:
    HostSession(ProviderLibrary& provider, Transcript& transcript, HWND hostWindow);
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    // SccInitialize; an ExitStatus.
    int Start();
    // Runs one command; an ExitStatus.
    int Run(const HostCommand& command);
    // Closes an open project and ends the context, as an IDE does when it quits.
    void Stop();

private:
    using Names = std::vector<std::string>;

    int Open(const HostCommand& command);
    int Bind(const HostCommand& command);
    int Close(const HostCommand& command);
    int Status(const HostCommand& command);
    int DirStatus(const HostCommand& command);
    int Populate(const HostCommand& command);
    int FileCommand(const HostCommand& command);
    int Rename(const HostCommand& command);
    int Diff(const HostCommand& command);
    int Properties(const HostCommand& command);
    int Options(const HostCommand& command);
    int Settings(const HostCommand& command);
    int Edit(const HostCommand& command);

    // Prints the result and decides success (the expected result, or any non-negative one).
    int Finish(const char* exportName, long result, const HostCommand& command);
    int MissingExport(const std::string& error);

    std::string FullPath(const std::string& path) const;
    Names FullPaths(const std::vector<std::string>& paths) const;
    Names FilesBelow(const std::string& folder) const;
    std::string Shown(const std::string& path) const;
    void PrintStatusTable(const Names& files, const std::vector<long>& status);
    void PumpMessages();

    static LONG __cdecl OnTextOut(LPCSTR text, DWORD kind);
    static BOOL __cdecl OnPopulate(LPVOID callerData, BOOL addKeep, LONG status, LPCSTR fileName);

    ProviderLibrary& m_provider;
    Transcript& m_transcript;
    HWND m_hostWindow;
    void* m_context = nullptr;
    bool m_projectOpen = false;
    std::string m_projectFolder;
    std::map<long, void*> m_commandOptions; // option blocks the provider handed out, by command
};

} // namespace scchost
