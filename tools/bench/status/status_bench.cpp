// SccQueryInfo as an IDE calls it on every refresh, against the bare loop of one
// attribute-and-time query per file on the same files, in the same run.
//
//   status_bench ORVIK_DLL WORKING_COPY     (run.sh makes the working copy)
//
// Loads orvik.dll by path and calls only its exports. Prints the figures of:
// the first call (cold Entries cache; every fresh file is made read-only), a
// cold call after that, warm calls with all names in one call and in calls of
// 100 names, SccPopulateList (SCC_COMMAND_GET over the same files), and the
// ratios to the bare loop. Best of alternating rounds, so other work on the
// machine weighs on every figure alike. Not a test: it asserts nothing.
#include "api/SccApi.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const int kRounds = 9;

double Seconds() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::string WindowsPath(std::string path) {
    for (char& c : path)
        if (c == '/')
            c = '\\';
    if (!path.empty() && path[0] == '\\')
        path = "Z:" + path;
    return path;
}

void ListFiles(const std::string& folder, std::vector<std::string>* files) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    std::vector<std::string> folders;
    do {
        std::string name = data.cFileName;
        if (name == "." || name == ".." || name == "CVS")
            continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            folders.push_back(folder + "\\" + name);
        else
            files->push_back(folder + "\\" + name);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    for (const std::string& sub : folders)
        ListFiles(sub, files);
}

struct Provider {
    decltype(&SccInitialize) initialize;
    decltype(&SccUninitialize) uninitialize;
    decltype(&SccQueryInfo) queryInfo;
    decltype(&SccPopulateList) populateList;
    void* context = nullptr;

    bool Load(const std::string& dll) {
        HMODULE module = LoadLibraryA(dll.c_str());
        if (!module)
            return false;
        initialize = reinterpret_cast<decltype(initialize)>(GetProcAddress(module, "SccInitialize"));
        uninitialize = reinterpret_cast<decltype(uninitialize)>(GetProcAddress(module, "SccUninitialize"));
        queryInfo = reinterpret_cast<decltype(queryInfo)>(GetProcAddress(module, "SccQueryInfo"));
        populateList = reinterpret_cast<decltype(populateList)>(GetProcAddress(module, "SccPopulateList"));
        return initialize && uninitialize && queryInfo && populateList;
    }
    void Open() {
        char name[SCC_NAME_LEN + 1], label[SCC_AUXLABEL_LEN + 1];
        LONG caps = 0, checkoutComment = 0, comment = 0;
        initialize(&context, nullptr, "status_bench", name, &caps, label, &checkoutComment, &comment);
    }
    void Close() {
        uninitialize(context);
        context = nullptr;
    }
};

struct Counts {
    int controlled = 0, checkedOut = 0, other = 0;
};

Counts Count(const std::vector<LONG>& status) {
    Counts c;
    for (LONG s : status) {
        if (s == SCC_STATUS_CONTROLLED)
            ++c.controlled;
        else if (s == 0x1003 || s == 3)
            ++c.checkedOut;
        else
            ++c.other;
    }
    return c;
}

double QueryAll(Provider& p, std::vector<LPCSTR>& names, std::vector<LONG>& status, size_t perCall) {
    double start = Seconds();
    for (size_t at = 0; at < names.size(); at += perCall) {
        size_t n = names.size() - at < perCall ? names.size() - at : perCall;
        p.queryInfo(p.context, static_cast<LONG>(n), &names[at], &status[at]);
    }
    return Seconds() - start;
}

double BareLoop(const std::vector<LPCSTR>& names, int* existing) {
    double start = Seconds();
    int found = 0;
    for (LPCSTR name : names) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (GetFileAttributesExA(name, GetFileExInfoStandard, &data) && data.ftLastWriteTime.dwLowDateTime != 1)
            ++found;
    }
    *existing = found;
    return Seconds() - start;
}

BOOL __cdecl IgnoreFile(LPVOID, BOOL, LONG, LPCSTR) {
    return TRUE;
}

void Print(const char* what, double seconds, size_t files, double bare) {
    double perFile = seconds / static_cast<double>(files) * 1e6;
    if (bare > 0)
        std::printf("%-44s %9.2f us per file  %8.1f ms  ratio %5.2f\n", what, perFile, seconds * 1e3,
                    seconds / bare);
    else
        std::printf("%-44s %9.2f us per file  %8.1f ms\n", what, perFile, seconds * 1e3);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: status_bench ORVIK_DLL WORKING_COPY\n");
        return 2;
    }
    std::string dll = WindowsPath(argv[1]);
    std::string wc = WindowsPath(argv[2]);
    Provider provider;
    if (!provider.Load(dll)) {
        std::fprintf(stderr, "cannot load the exports of %s\n", dll.c_str());
        return 1;
    }
    std::vector<std::string> files;
    ListFiles(wc, &files);
    std::vector<LPCSTR> names;
    for (const std::string& file : files)
        names.push_back(file.c_str());
    std::vector<LONG> status(names.size(), 0);
    std::printf("%zu files in %s\n", names.size(), wc.c_str());
    if (names.empty())
        return 1;

    provider.Open();
    double first = QueryAll(provider, names, status, names.size());
    Counts firstCounts = Count(status);
    provider.Close(); // empties the Entries cache
    provider.Open();
    double cold = QueryAll(provider, names, status, names.size());

    double allInOne = 1e30, byHundred = 1e30, bare = 1e30, populate = 1e30;
    int existing = 0;
    for (int r = 0; r < kRounds; ++r) {
        double t = QueryAll(provider, names, status, names.size());
        allInOne = t < allInOne ? t : allInOne;
        t = QueryAll(provider, names, status, 100);
        byHundred = t < byHundred ? t : byHundred;
        t = BareLoop(names, &existing);
        bare = t < bare ? t : bare;
        std::vector<LONG> populated(names.size(), 0);
        double start = Seconds();
        provider.populateList(provider.context, SCC_COMMAND_GET, static_cast<LONG>(names.size()), names.data(),
                              IgnoreFile, nullptr, populated.data(), 0);
        t = Seconds() - start;
        populate = t < populate ? t : populate;
    }
    Counts warmCounts = Count(status);
    provider.Close();

    std::printf("first call: %d controlled, %d checked out, %d other; warm: %d / %d / %d; bare loop found %d\n",
                firstCounts.controlled, firstCounts.checkedOut, firstCounts.other, warmCounts.controlled,
                warmCounts.checkedOut, warmCounts.other, existing);
    Print("bare loop (GetFileAttributesExA per file)", bare, names.size(), 0);
    Print("SccQueryInfo first call (cold, makes read-only)", first, names.size(), bare);
    Print("SccQueryInfo cold Entries cache", cold, names.size(), bare);
    Print("SccQueryInfo warm, all names in one call", allInOne, names.size(), bare);
    Print("SccQueryInfo warm, calls of 100 names", byHundred, names.size(), bare);
    Print("SccPopulateList (GET, all names)", populate, names.size(), bare);
    return 0;
}
