// SccQueryInfo as an IDE calls it on every refresh, against the bare loop of one
// attribute-and-time query per file on the same files, in the same run.
//
//   status_bench ORVIK_DLL WORKING_COPY [ROUNDS]    (run.sh makes the working copy)
//
// Loads orvik.dll by path and calls only its exports. Prints, each as a ratio to
// the bare loop:
//   - the very first call on the fresh checkout, once;
//   - first calls again in every round: the files are made fresh again (writable,
//     archived: as cvs leaves them) and the provider is opened anew, so its caches
//     are empty; how long after such a call until every fresh file is read-only
//     (the provider may mark them after it has answered);
//   - the stages of that cost on their own: the marking as a loop of one
//     SetFileAttributesA per file, the reading of every CVS/Entries file, one
//     listing of every folder, and a call with an empty Entries cache on files
//     that are read-only already;
//   - warm calls with all names in one call and in calls of 100 names, and
//     SccPopulateList (SCC_COMMAND_GET over the same files).
// Rounds alternate, so other work on the machine weighs on every figure alike;
// each figure is given as the minimum and the median of the rounds. Not a test:
// it asserts nothing.
#include "api/SccApi.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const int kDefaultRounds = 7;
// How long the provider may take to mark the fresh files after answering.
const double kMarkingPatience = 300.0;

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

// The files of the working copy, and the CVS/Entries file of each folder.
void ListFiles(const std::string& folder, std::vector<std::string>* files, std::vector<std::string>* entries) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    std::vector<std::string> folders;
    do {
        std::string name = data.cFileName;
        if (name == "." || name == "..")
            continue;
        if (name == "CVS")
            entries->push_back(folder + "\\CVS\\Entries");
        else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            folders.push_back(folder + "\\" + name);
        else
            files->push_back(folder + "\\" + name);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    for (const std::string& sub : folders)
        ListFiles(sub, files, entries);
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
    // Closing empties the provider's caches.
    void Reopen() {
        Close();
        Open();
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

// One SetFileAttributesA per file: what making every fresh file read-only costs
// by itself. Writable and archived is the state cvs leaves a fresh file in.
double SetAttributesLoop(const std::vector<LPCSTR>& names, DWORD attributes) {
    double start = Seconds();
    for (LPCSTR name : names)
        SetFileAttributesA(name, attributes);
    return Seconds() - start;
}

// Opening, reading and closing every CVS/Entries file, as a cold cache does.
double ReadEntriesLoop(const std::vector<std::string>& entries) {
    double start = Seconds();
    std::vector<char> buffer(1 << 16);
    for (const std::string& path : entries) {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            continue;
        DWORD got = 0;
        while (ReadFile(h, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got > 0) {
        }
        CloseHandle(h);
    }
    return Seconds() - start;
}

// One listing of every folder, as a status query reads a folder of many
// asked-for files: attributes, times and sizes of all its files at once.
double ListFoldersLoop(const std::vector<std::string>& entries) {
    double start = Seconds();
    for (const std::string& path : entries) {
        std::string pattern = path.substr(0, path.size() - std::string("CVS\\Entries").size()) + "*";
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileExA(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                       FIND_FIRST_EX_LARGE_FETCH);
        if (find == INVALID_HANDLE_VALUE)
            continue;
        while (FindNextFileA(find, &data)) {
        }
        FindClose(find);
    }
    return Seconds() - start;
}

bool IsReadOnly(LPCSTR name) {
    DWORD attributes = GetFileAttributesA(name);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

// Seconds from now until every file is read-only, or a negative figure when
// that does not happen within kMarkingPatience. Files are asked one at a
// time, in order, so the waiting costs the machine next to nothing.
double WaitUntilReadOnly(const std::vector<LPCSTR>& names) {
    double start = Seconds();
    for (LPCSTR name : names) {
        while (!IsReadOnly(name)) {
            if (Seconds() - start > kMarkingPatience)
                return -1;
            Sleep(2);
        }
    }
    return Seconds() - start;
}

BOOL __cdecl IgnoreFile(LPVOID, BOOL, LONG, LPCSTR) {
    return TRUE;
}

struct Figure {
    explicit Figure(const char* what) : what(what) {}
    const char* what;
    std::vector<double> seconds;
    void Add(double s) { seconds.push_back(s); }
    double Min() const { return *std::min_element(seconds.begin(), seconds.end()); }
    double Median() const {
        std::vector<double> sorted = seconds;
        std::sort(sorted.begin(), sorted.end());
        size_t n = sorted.size();
        return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
};

void PrintHeader() {
    std::printf("%-52s %10s %10s %9s %9s\n", "", "us/file", "us/file", "ratio", "ratio");
    std::printf("%-52s %10s %10s %9s %9s\n", "", "min", "median", "min", "median");
}

// Ratios are min to min and median to median of the bare loop.
void Print(const Figure& f, size_t files, const Figure* bare) {
    double n = static_cast<double>(files);
    if (f.seconds.empty() || f.Min() < 0) {
        std::printf("%-52s (did not finish)\n", f.what);
        return;
    }
    std::printf("%-52s %10.2f %10.2f", f.what, f.Min() / n * 1e6, f.Median() / n * 1e6);
    if (bare)
        std::printf(" %9.2f %9.2f", f.Min() / bare->Min(), f.Median() / bare->Median());
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: status_bench ORVIK_DLL WORKING_COPY [ROUNDS]\n");
        return 2;
    }
    int rounds = argc > 3 ? std::atoi(argv[3]) : kDefaultRounds;
    if (rounds < 1)
        rounds = 1;
    std::string dll = WindowsPath(argv[1]);
    std::string wc = WindowsPath(argv[2]);
    Provider provider;
    if (!provider.Load(dll)) {
        std::fprintf(stderr, "cannot load the exports of %s\n", dll.c_str());
        return 1;
    }
    std::vector<std::string> files, entries;
    ListFiles(wc, &files, &entries);
    std::vector<LPCSTR> names;
    for (const std::string& file : files)
        names.push_back(file.c_str());
    std::vector<LONG> status(names.size(), 0);
    std::printf("%zu files, %zu Entries files in %s\n", names.size(), entries.size(), wc.c_str());
    if (names.empty())
        return 1;

    provider.Open();
    Figure veryFirst{"SccQueryInfo, the very first call"};
    veryFirst.Add(QueryAll(provider, names, status, names.size()));
    Counts firstCounts = Count(status);
    Figure veryFirstMarked{"  until every file was read-only after it"};
    veryFirstMarked.Add(WaitUntilReadOnly(names));

    Figure bare{"bare loop (GetFileAttributesExA per file)"};
    Figure marking{"stage: SetFileAttributesA per file (the marking)"};
    Figure reading{"stage: open, read, close every CVS/Entries"};
    Figure listing{"stage: one listing of every folder"};
    Figure first{"SccQueryInfo first call on fresh files, empty caches"};
    Figure firstMarked{"  until every file was read-only after it"};
    Figure cold{"SccQueryInfo, empty caches, files read-only already"};
    Figure allInOne{"SccQueryInfo warm, all names in one call"};
    Figure byHundred{"SccQueryInfo warm, calls of 100 names"};
    Figure populate{"SccPopulateList (GET, all names)"};
    int existing = 0;
    for (int r = 0; r < rounds; ++r) {
        bare.Add(BareLoop(names, &existing));
        // Back to the state cvs leaves: writable and archived.
        SetAttributesLoop(names, FILE_ATTRIBUTE_ARCHIVE);
        provider.Reopen();
        first.Add(QueryAll(provider, names, status, names.size()));
        firstMarked.Add(WaitUntilReadOnly(names));
        reading.Add(ReadEntriesLoop(entries));
        listing.Add(ListFoldersLoop(entries));
        provider.Reopen();
        cold.Add(QueryAll(provider, names, status, names.size()));
        allInOne.Add(QueryAll(provider, names, status, names.size()));
        byHundred.Add(QueryAll(provider, names, status, 100));
        std::vector<LONG> populated(names.size(), 0);
        double start = Seconds();
        provider.populateList(provider.context, SCC_COMMAND_GET, static_cast<LONG>(names.size()), names.data(),
                              IgnoreFile, nullptr, populated.data(), 0);
        populate.Add(Seconds() - start);
        // The marking by itself, on files the provider has marked already: the
        // same system call on the same files, the files end as they were.
        marking.Add(SetAttributesLoop(names, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
    }
    Counts warmCounts = Count(status);
    provider.Close();

    std::printf("first call: %d controlled, %d checked out, %d other; warm: %d / %d / %d; bare loop found %d\n",
                firstCounts.controlled, firstCounts.checkedOut, firstCounts.other, warmCounts.controlled,
                warmCounts.checkedOut, warmCounts.other, existing);
    std::printf("%d alternating rounds (the very first call: once)\n", rounds);
    PrintHeader();
    Print(bare, names.size(), nullptr);
    Print(veryFirst, names.size(), &bare);
    Print(veryFirstMarked, names.size(), &bare);
    Print(first, names.size(), &bare);
    Print(firstMarked, names.size(), &bare);
    Print(marking, names.size(), &bare);
    Print(reading, names.size(), &bare);
    Print(listing, names.size(), &bare);
    Print(cold, names.size(), &bare);
    Print(allInOne, names.size(), &bare);
    Print(byHundred, names.size(), &bare);
    Print(populate, names.size(), &bare);
    return 0;
}
