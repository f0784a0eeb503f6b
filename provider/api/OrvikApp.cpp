/*
 * Ties the trace log's life to the library's: attaching works out the library folder and, when the
 * setting asks for it, names a new log; detaching deletes that log. An empty trace file name means
 * there is nothing to delete.
 */
#include "api/OrvikApp.h"

#include "api/TraceLog.h"
#include "settings/CVSSettings.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <ctime>

COrvikApp::COrvikApp() {
    SetTraceFile(std::string());
}

COrvikApp& GetApp() {
    // Built on the first call, which is also when the constructor clears the trace file name.
    static COrvikApp app;
    return app;
}

BOOL COrvikApp::InitInstance(HINSTANCE module) {
    char path[MAX_PATH + 1] = {0};
    DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    // A result of MAX_PATH means the path was cut; the folder then stays empty.
    if (length > 0 && length < MAX_PATH) {
        PathRemoveFileSpecA(path);
        m_libraryDirectory = path;
    }

    bool traceLog = false;
    {
        CCVSSettings settings; // a short-lived record: TRACELOG is read once, at load
        traceLog = settings.GetTraceLog();
    }
    if (traceLog) {
        std::string traceFile = MakeTraceFilePath();
        if (!traceFile.empty()) {
            // The name is exact only to the second, so an older file may already bear it.
            DeleteFileA(traceFile.c_str());
            SetTraceFile(traceFile);
        }
    }
    return TRUE;
}

int COrvikApp::ExitInstance() {
    if (!GetTraceFile().empty())
        DeleteFileA(GetTraceFile().c_str());
    SetTraceFile(std::string());
    return 0;
}

std::string COrvikApp::MakeTraceFilePath() {
    char folder[MAX_PATH] = {0};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT,
                                folder)))
        return std::string();
    if (!PathAppendA(folder, "Pendra"))
        return std::string();
    CreateDirectoryA(folder, nullptr); // an existing folder is fine

    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof(stamp), "%y%m%dT%H%M%S", std::localtime(&now));
    std::string path = folder;
    path += "\\Trace";
    path += stamp;
    path += ".log";
    // At most 259 characters, so the terminator still fits in MAX_PATH (260).
    if (path.size() > MAX_PATH - 1)
        return std::string();
    return path;
}
