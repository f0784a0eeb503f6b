// OrvikApp.h - COrvikApp, the provider library's application object: what happens
// when the library is attached to and detached from a process, and the little
// process-wide state of the entry layer.
#pragma once

#include <windows.h>

#include <string>

class CCVSStringMap;

class COrvikApp {
public:
    COrvikApp();

    // Library attach: records the library folder and prepares the trace log.
    BOOL InitInstance(HINSTANCE module);
    // Library detach: deletes the trace log.
    int ExitInstance();

    // The folder that holds the provider library (no trailing backslash).
    const std::string& GetLibraryDirectory() const { return m_libraryDirectory; }

    // Set by the first SccGetCommandOptions and never cleared.
    bool OptionsRequested() const { return m_optionsRequested; }
    void SetOptionsRequested() { m_optionsRequested = true; }

    // The options table of the context where SccGetCommandOptions ran last.
    CCVSStringMap* GetLastCommandOptions() const { return m_lastCommandOptions; }
    void SetLastCommandOptions(CCVSStringMap* options) { m_lastCommandOptions = options; }
    // A context that goes away drops its table from here.
    void ForgetCommandOptions(const CCVSStringMap* options) {
        if (m_lastCommandOptions == options)
            m_lastCommandOptions = nullptr;
    }

    // "<application data>\Pendra\Trace<yymmddTHHMMSS>.log"; empty when the folder is unknown.
    static std::string MakeTraceFilePath();

private:
    std::string m_libraryDirectory;
    bool m_optionsRequested = false;
    CCVSStringMap* m_lastCommandOptions = nullptr;
};

COrvikApp& GetApp();
