// The x86 lane's one process. Under Wine's 32-bit loader every process start costs about a
// minute of emulation, so the test programs that prove the 32-bit build are built as DLLs
// and run here one after another:
//   x86lane --member <name> <dll> <gtest filter> [--member ...]
// Each member keeps its own GoogleTest instance (its own cases, fixtures and flags); the
// exit status is non-zero when any member fails or cannot be loaded.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Member {
    std::string name;
    std::string dll;
    std::string filter;
};

using LaneRun = int (*)(int, char**);

bool ParseMembers(int argc, char** argv, std::vector<Member>& members) {
    for (int i = 1; i < argc; i += 4) {
        if (std::strcmp(argv[i], "--member") != 0 || i + 3 >= argc)
            return false;
        // Absolute now: a member's cases may change the current folder.
        char full[MAX_PATH] = {0};
        DWORD length = GetFullPathNameA(argv[i + 2], MAX_PATH, full, nullptr);
        members.push_back({argv[i + 1], length > 0 && length < MAX_PATH ? full : argv[i + 2], argv[i + 3]});
    }
    return !members.empty();
}

// Members share the one thread, and with it its message queue: a quit left there ends the
// next modal loop, whoever runs it. Taken out here, so only the member that left it fails.
bool LeftAQuitMessage() {
    MSG quit;
    return PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
}

// The registry's root keys are opened once per process and cached; a member that closes a
// handle it does not own can close that cache, and every later member then fails on keys.
LONG CurrentUserProblem() {
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key);
    if (rc == ERROR_SUCCESS)
        RegCloseKey(key);
    return rc;
}

// A member's cases in this process; 0 when all passed.
int RunMember(const Member& member) {
    std::printf("[x86 lane] %s: %s\n", member.name.c_str(), member.dll.c_str());
    std::fflush(stdout);
    // The member's own folder first, as for a program started there (libraries beside it).
    HMODULE module = LoadLibraryExA(member.dll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) {
        std::printf("[x86 lane] %s: cannot load %s (error %lu)\n", member.name.c_str(), member.dll.c_str(),
                    GetLastError());
        return 1;
    }
    auto run = reinterpret_cast<LaneRun>(reinterpret_cast<void*>(GetProcAddress(module, "pendra_lane_run")));
    if (!run) {
        std::printf("[x86 lane] %s: %s has no pendra_lane_run entry\n", member.name.c_str(), member.dll.c_str());
        return 1;
    }
    std::string program = member.name, brief = "--gtest_brief=1", filter = "--gtest_filter=" + member.filter;
    char* args[] = {&program[0], &brief[0], &filter[0], nullptr};
    int result = run(3, args);
    std::fflush(stdout);
    if (LeftAQuitMessage()) {
        std::printf("[x86 lane] %s: left a quit message on the lane's thread (the next member's first modal "
                    "window would close at once)\n",
                    member.name.c_str());
        result = 1;
    }
    if (LONG rc = CurrentUserProblem()) {
        std::printf("[x86 lane] %s: left HKEY_CURRENT_USER unusable (error %ld)\n", member.name.c_str(), rc);
        result = 1;
    }
    // The member stays loaded: threads or hooks its cases left behind must not run unmapped code.
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<Member> members;
    if (!ParseMembers(argc, argv, members)) {
        std::fprintf(stderr, "usage: x86lane --member <name> <dll> <gtest filter> [--member ...]\n");
        return 2;
    }
    // Each member starts in the folder the lane started in, as its own program would.
    char start[MAX_PATH] = {0};
    GetCurrentDirectoryA(MAX_PATH, start);
    std::vector<std::string> failed;
    for (const Member& member : members) {
        SetCurrentDirectoryA(start);
        if (RunMember(member) != 0)
            failed.push_back(member.name);
    }
    for (const Member& member : members) {
        bool bad = false;
        for (const std::string& name : failed)
            bad = bad || name == member.name;
        std::printf("[x86 lane] %-24s %s\n", member.name.c_str(), bad ? "FAILED" : "passed");
    }
    // The lane passes on this line only: a process that Wine or the emulator ends early may
    // still exit with 0.
    if (failed.empty())
        std::printf("[x86 lane] all %u members passed\n", static_cast<unsigned>(members.size()));
    return failed.empty() ? 0 : 1;
}
