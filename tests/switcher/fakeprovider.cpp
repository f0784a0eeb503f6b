// fakeprovider.dll: a source-control provider that only records how it is called, for
// the switcher's tests. Each call appends one line to fakeprovider.log beside the library.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {
// Set when the library is loaded; with a null handle, GetModuleFileNameA would name the host
// program and the log would land beside that.
HMODULE g_self = nullptr;
// Only the address matters: SccInitialize hands it out, and the later calls log "own" when the
// same pointer comes back.
int g_context = 0;

void Record(const std::string& line) {
    char path[MAX_PATH] = {0};
    GetModuleFileNameA(g_self, path, MAX_PATH);
    std::string log = path;
    log = log.substr(0, log.find_last_of('\\') + 1) + "fakeprovider.log";
    // Opened for appending and closed again on each call, so earlier lines stay and a reader finds
    // the finished line at once. If opening fails, the call goes unrecorded but its result is the
    // same.
    if (FILE* file = std::fopen(log.c_str(), "ab")) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}
} // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        g_self = instance;
    return TRUE;
}

extern "C" __declspec(dllexport) LONG __cdecl SccInitialize(LPVOID* context, HWND window, LPCSTR caller,
                                                            LPSTR name, LPLONG caps, LPSTR auxLabel,
                                                            LPLONG checkoutCommentLength, LPLONG commentLength) {
    *context = &g_context;
    lstrcpyA(name, "Fake");
    *caps = 0;
    lstrcpyA(auxLabel, "Fake:");
    *checkoutCommentLength = *commentLength = 100;
    // The caller's name may be null, and adding a null pointer to a std::string is undefined.
    Record(std::string("SccInitialize caller=") + (caller ? caller : "(null)") +
           (window ? " window" : " nowindow"));
    return 0;
}

extern "C" __declspec(dllexport) LONG __cdecl SccRunScc(LPVOID context, HWND window, LONG files, LPCSTR* names) {
    char line[200];
    // The list is told apart as no array, an array starting with null, or one starting with a
    // name; names[0] is read only when names is not null.
    std::snprintf(line, sizeof(line), "SccRunScc context=%s %s files=%ld list=%s",
                  context == &g_context ? "own" : "foreign", window ? "window" : "nowindow", files,
                  !names ? "null" : names[0] ? "name" : "nullname");
    Record(line);
    return 0;
}

extern "C" __declspec(dllexport) LONG __cdecl SccUninitialize(LPVOID context) {
    Record(std::string("SccUninitialize context=") + (context == &g_context ? "own" : "foreign"));
    return 0;
}
