// The two calls of the product's installer: start the switcher once installed, and
// end every running switcher before the files are removed.
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

namespace {
typedef BOOL(WINAPI* EnumProcessesFn)(DWORD*, DWORD, DWORD*);
typedef BOOL(WINAPI* EnumProcessModulesFn)(HANDLE, HMODULE*, DWORD, DWORD*);
typedef DWORD(WINAPI* GetModuleBaseNameFn)(HANDLE, HMODULE, LPSTR, DWORD);

const char kSwitcherName[] = "hopvane.exe";

// The process-status library from the system folder only: a PSAPI.DLL planted in the
// installer's folder or the current directory must never be loaded.
HMODULE LoadSystemPsapi() {
    char path[MAX_PATH] = {0};
    UINT length = GetSystemDirectoryA(path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || !PathAppendA(path, "PSAPI.DLL"))
        return nullptr;
    return LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

void EndSwitcherProcess(DWORD id, EnumProcessModulesFn enumModules, GetModuleBaseNameFn baseName) {
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_TERMINATE, FALSE, id);
    if (!process)
        return;
    HMODULE first = nullptr;
    DWORD needed = 0;
    char name[MAX_PATH] = {0};
    if (enumModules(process, &first, sizeof(first), &needed) && baseName(process, first, name, MAX_PATH) &&
        lstrcmpiA(name, kSwitcherName) == 0) // the switcher itself, not every name containing it
        TerminateProcess(process, 0);
    CloseHandle(process);
}
} // namespace

extern "C" int __cdecl Commit2(void) {
    char path[MAX_PATH] = {0};
    if (SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, path)) &&
        PathAppendA(path, "Pendra CVS SCC\\hopvane.exe") && PathFileExistsA(path))
        ShellExecuteA(nullptr, "open", path, nullptr, nullptr, SW_SHOWNORMAL);
    return 0;
}

extern "C" int __cdecl Uninstall(void) {
    HMODULE psapi = LoadSystemPsapi();
    if (!psapi)
        return 0;
    auto enumModules = reinterpret_cast<EnumProcessModulesFn>(GetProcAddress(psapi, "EnumProcessModules"));
    auto baseName = reinterpret_cast<GetModuleBaseNameFn>(GetProcAddress(psapi, "GetModuleBaseNameA"));
    auto enumProcesses = reinterpret_cast<EnumProcessesFn>(GetProcAddress(psapi, "EnumProcesses"));
    DWORD ids[1024];
    DWORD bytes = 0;
    if (enumModules && baseName && enumProcesses && enumProcesses(ids, sizeof(ids), &bytes)) {
        for (DWORD i = 0; i < bytes / sizeof(DWORD); ++i)
            EndSwitcherProcess(ids[i], enumModules, baseName);
    }
    FreeLibrary(psapi);
    return 0;
}
