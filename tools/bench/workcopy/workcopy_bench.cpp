// Per-file cost of the status questions (IsListed, IsUnmodified, IsWritable,
// IsArchive) with a warm Entries cache, against a bare loop making the same
// attribute and file-time system calls on the same files.
//
//   workcopy_bench [folder]      default: a scratch folder under the temp folder
//
// Builds a working copy of 100 folders x 100 files, each listed in its
// folder's CVS/Entries with the file's own time, then prints both figures and
// their ratio.
#include "workcopy/CVSEntries.h"
#include "workcopy/CVSPath.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The two counts multiply to 10,000 files, enough to make a per-file figure in microseconds out of
// one pass. The names are printed with three digits, so a count of up to 1000 keeps them all the
// same length.
const int kFolders = 100;
const int kFilesPerFolder = 100;
const int kRounds = 9;

// Only the difference of two readings means anything. At 10,000,000 ticks per second, readings
// 25,000 ticks apart give 0.0025 seconds.
double Seconds() {
    // The frequency does not change while the system runs, so the static asks for it once, on the
    // first call.
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// cvs writes the day of month space-padded.
std::string EntriesTimestamp(const std::string& fileTime) {
    std::string t = fileTime;
    // Index 8 is the tens digit of the day: "Mon Jan 05 10:00:00" becomes "Mon Jan  5 10:00:00",
    // while "Mon Jan 15" stays as it is. The size test keeps a short or empty time from being
    // indexed past its end.
    if (t.size() > 8 && t[8] == '0')
        t[8] = ' ';
    return t;
}

// Appends to files in folder order and stops at the first failure with false, leaving on disk what
// was made so far.
bool BuildWorkingCopy(const std::string& root, std::vector<CCVSPath>* files) {
    for (int d = 0; d < kFolders; ++d) {
        char folderName[32];
        std::snprintf(folderName, sizeof folderName, "Folder%03d", d);
        std::string folder = root + "\\" + folderName;
        if (!CCVSPath(folder + "\\CVS").EnsureDirectory())
            return false;
        std::string entries;
        for (int f = 0; f < kFilesPerFolder; ++f) {
            char fileName[32];
            std::snprintf(fileName, sizeof fileName, "File%03d.cpp", f);
            std::string path = folder + "\\" + fileName;
            // CREATE_ALWAYS lets a folder named on the command line be used again: files of an
            // earlier run are overwritten.
            HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
            if (h == INVALID_HANDLE_VALUE)
                return false;
            DWORD written;
            WriteFile(h, "int x;\r\n", 8, &written, nullptr);
            // The handle has to be closed before the time is read below, so that the time that
            // goes into Entries is the file's final one.
            CloseHandle(h);
            // The names are built here in their stored case already.
            CCVSPath file = CCVSPath::FromNormalisedText(path);
            // The first file of a folder gives "/File000.cpp/1.1/", its time and "//"; the last
            // one has revision 1.100. The time must match the file's own, or IsUnmodified would
            // not hold.
            entries += "/" + std::string(fileName) + "/1." + std::to_string(f + 1) + "/" +
                       EntriesTimestamp(file.GetModifiedTime()) + "//\n";
            files->push_back(file);
        }
        entries += "D\n";
        // Entries is written after the folder's files because each line carries a file's time.
        // Binary mode keeps the line ends as a bare \n.
        FILE* out = std::fopen((folder + "\\CVS\\Entries").c_str(), "wb");
        if (!out)
            return false;
        std::fwrite(entries.data(), 1, entries.size(), out);
        std::fclose(out);
    }
    return true;
}

struct Answers {
    int listed = 0, unmodified = 0, writable = 0, archive = 0;
};

// Each true answer adds one, so the sums can be compared with the number of files afterwards.
Answers AskProvider(const std::vector<CCVSPath>& files) {
    Answers a;
    for (const CCVSPath& file : files) {
        a.listed += file.IsListed();
        a.unmodified += file.IsUnmodified();
        a.writable += file.IsWritable();
        a.archive += file.IsArchive();
    }
    return a;
}

// The system calls those questions make on the file itself: its attributes
// (whether it is a folder, then read-only and archive) and its time.
Answers AskSystem(const std::vector<CCVSPath>& files) {
    // The attributes are fetched three times on purpose: one call per question that needs them.
    // Folding them into one would make the bare loop cheaper and raise the ratio.
    Answers a;
    for (const CCVSPath& file : files) {
        DWORD isFolder = GetFileAttributesA(file.GetText());
        WIN32_FILE_ATTRIBUTE_DATA data;
        BOOL timed = GetFileAttributesExA(file.GetText(), GetFileExInfoStandard, &data);
        DWORD readOnly = GetFileAttributesA(file.GetText());
        DWORD archive = GetFileAttributesA(file.GetText());
        a.listed += !(isFolder & FILE_ATTRIBUTE_DIRECTORY);
        // Nothing is compared with Entries here. The test on timed comes first because data is not
        // filled in when the call fails.
        a.unmodified += timed && data.ftLastWriteTime.dwLowDateTime != 0;
        a.writable += !(readOnly & FILE_ATTRIBUTE_READONLY);
        a.archive += (archive & FILE_ATTRIBUTE_ARCHIVE) != 0;
    }
    return a;
}

// One question alone over all files, for the breakdown.
template <class Question> Answers AskOne(const std::vector<CCVSPath>& files, Question question) {
    // Whatever the question is, its true answers are counted in listed; the other three counts
    // stay zero.
    Answers a;
    for (const CCVSPath& file : files)
        a.listed += question(file);
    return a;
}

template <class Loop>
double BestPerFile(const std::vector<CCVSPath>& files, Loop loop, Answers* answers, int rounds = kRounds) {
    // The start value is larger than any real time, so the first round always replaces it. Needs
    // at least one round and one file; answers holds the last round's result, not the fastest
    // one's.
    double best = 1e30;
    for (int r = 0; r < rounds; ++r) {
        double start = Seconds();
        *answers = loop(files);
        double elapsed = Seconds() - start;
        if (elapsed < best)
            best = elapsed;
    }
    return best / static_cast<double>(files.size());
}

} // namespace

int main(int argc, char** argv) {
    std::string root;
    if (argc > 1) {
        root = argv[1];
    } else {
        char name[64];
        // The process id keeps two runs at the same time out of each other's folder.
        std::snprintf(name, sizeof name, "wcbench-%lu", GetCurrentProcessId());
        CCVSPath temp = CCVSPath::GetTempDirectoryPath();
        temp.Append(name);
        root = temp.GetString();
    }
    std::vector<CCVSPath> files;
    std::printf("building %d folders x %d files in %s\n", kFolders, kFilesPerFolder, root.c_str());
    double buildStart = Seconds();
    if (!BuildWorkingCopy(root, &files)) {
        std::fprintf(stderr, "cannot build the working copy in %s\n", root.c_str());
        return 1;
    }
    std::printf("built in %.1f s\n", Seconds() - buildStart);

    ClearEntriesCache();
    // The cold figure comes from a single pass, since that pass itself fills the cache. It also
    // leaves the cache warm for the rounds below, so it has to come first.
    double coldStart = Seconds();
    Answers cold = AskProvider(files);
    double coldPerFile = (Seconds() - coldStart) / static_cast<double>(files.size());

    // Alternate the two loops, best of each: other work on the machine then
    // weighs on both alike.
    Answers provider, system;
    double providerPerFile = 1e30, systemPerFile = 1e30;
    // The two minima are kept apart and may come from different rounds. With 6 us for the provider
    // and 4 us for the bare loop, the ratio printed is 1.50.
    for (int r = 0; r < kRounds; ++r) {
        double p = BestPerFile(files, AskProvider, &provider, 1);
        double s = BestPerFile(files, AskSystem, &system, 1);
        providerPerFile = p < providerPerFile ? p : providerPerFile;
        systemPerFile = s < systemPerFile ? s : systemPerFile;
    }

    std::printf("files: %zu  listed %d  unmodified %d  writable %d  archive %d\n", files.size(),
                provider.listed, provider.unmodified, provider.writable, provider.archive);
    std::printf("cold cache, first pass:        %8.2f us per file\n", coldPerFile * 1e6);
    std::printf("warm cache, provider questions: %8.2f us per file\n", providerPerFile * 1e6);
    std::printf("bare system calls:              %8.2f us per file\n", systemPerFile * 1e6);
    std::printf("ratio provider / bare:          %8.2f\n", providerPerFile / systemPerFile);

    // The lambdas capture nothing and so convert to plain function pointers, which lets one table
    // hold them all.
    struct Part {
        const char* name;
        Answers (*loop)(const std::vector<CCVSPath>&);
    } parts[] = {
        {"IsListed",
         [](const std::vector<CCVSPath>& f) {
             return AskOne(f, [](const CCVSPath& p) { return p.IsListed(); });
         }},
        {"IsUnmodified",
         [](const std::vector<CCVSPath>& f) {
             return AskOne(f, [](const CCVSPath& p) { return p.IsUnmodified(); });
         }},
        {"normalise (construct)",
         [](const std::vector<CCVSPath>& f) {
             // Builds the path again from its text; asking for IsEmpty puts the result to use.
             return AskOne(f, [](const CCVSPath& p) { return !CCVSPath(p.GetString()).IsEmpty(); });
         }},
        {"GetBasePath + Exists",
         [](const std::vector<CCVSPath>& f) {
             return AskOne(f, [](const CCVSPath& p) { return p.GetBasePath().Exists(); });
         }},
        {"IsWritable",
         [](const std::vector<CCVSPath>& f) {
             return AskOne(f, [](const CCVSPath& p) { return p.IsWritable(); });
         }},
        {"GetFileAttributesA",
         [](const std::vector<CCVSPath>& f) {
             return AskOne(f, [](const CCVSPath& p) {
                 return GetFileAttributesA(p.GetText()) != INVALID_FILE_ATTRIBUTES;
             });
         }},
        {"Entries file time",
         [](const std::vector<CCVSPath>& f) {
             return AskOne(f, [](const CCVSPath& p) {
                 WIN32_FILE_ATTRIBUTE_DATA d;
                 // Building the path of the Entries file is part of this figure, not just the
                 // system call.
                 return GetFileAttributesExA((p.GetDirectory() + "\\CVS\\Entries").c_str(),
                                             GetFileExInfoStandard, &d) != 0;
             });
         }},
    };
    std::printf("breakdown, each alone:\n");
    // Each part runs its kRounds passes in a row, without alternating with the others.
    for (const Part& part : parts) {
        Answers ignored;
        std::printf("  %-28s %8.2f us per file\n", part.name, BestPerFile(files, part.loop, &ignored) * 1e6);
    }

    // One file of the 10,000 answering otherwise, in the cold pass for listed or in the last warm
    // pass for either, is enough for the warning and exit code 1.
    bool exact = cold.listed == static_cast<int>(files.size()) && provider.listed == cold.listed &&
                 provider.unmodified == cold.listed;
    if (!exact)
        std::printf("warning: not every file answered listed and unmodified\n");

    // Only the scratch folder is removed; one named by the caller stays.
    if (argc <= 1) {
        CCVSPath folder(root);
        for (int d = 0; d < kFolders; ++d) {
            char folderName[32];
            std::snprintf(folderName, sizeof folderName, "\\Folder%03d", d);
            CCVSPath sub(root + folderName);
            CCVSPath::DeleteTree(sub);
            RemoveDirectoryA(sub.GetText());
        }
        // RemoveDirectoryA takes only an empty folder, so the root goes last.
        RemoveDirectoryA(root.c_str());
    }
    return exact ? 0 : 1;
}
