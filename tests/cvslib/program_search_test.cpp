// Where the library looks for the programs it starts (the :ext: transport's ssh, the local
// server): a full path, or the full-path folders of PATH, never the current folder.
#include <gtest/gtest.h>

#include "base.h"
#include "commands.h"
#include "program_search.h"
#include "test_support.h"

#ifdef _WIN32
#include <windows.h>

#include "WinTestUtil.h"
#endif

using namespace cvstest;

namespace {

TEST(ProgramSearch, OnlyFullPathsAndFullPathFoldersOfPathAreTried) {
    struct Case {
        const char* what;
        bool windows;
        const char* name;
        const char* path;
        std::vector<std::string> candidates;
        bool refused;
    } cases[] = {
        {"a bare name, relative entries passed over", true, "ssh", ".;C:\\bin;;bin;\"D:\\x;y\\\";\\\\srv\\tools\\",
         {"C:\\bin\\ssh.exe", "C:\\bin\\ssh.com", "D:\\x;y\\ssh.exe", "D:\\x;y\\ssh.com", "\\\\srv\\tools\\ssh.exe",
          "\\\\srv\\tools\\ssh.com"},
         false},
        {"a name with its extension", true, "plink.exe", "C:\\tools;c:/putty/", {"C:\\tools\\plink.exe", "c:/putty\\plink.exe"},
         false},
        {"a drive root on PATH", true, "ssh.exe", "C:\\", {"C:\\ssh.exe"}, false},
        {"only relative entries", true, "ssh", ".;.\\bin;C:bin", {}, false},
        {"a full path", true, "C:\\Program Files\\PuTTY\\plink.exe", "C:\\bin", {"C:\\Program Files\\PuTTY\\plink.exe"},
         false},
        {"a full path without extension", true, "C:/putty/plink", "", {"C:/putty/plink", "C:/putty/plink.exe"}, false},
        {"a UNC path", true, "\\\\srv\\tools\\ssh.exe", "", {"\\\\srv\\tools\\ssh.exe"}, false},
        {"a relative folder", true, "tools\\ssh.exe", "C:\\bin", {}, true},
        {"the current folder spelled out", true, ".\\ssh.exe", "C:\\bin", {}, true},
        {"a rooted path without drive", true, "\\tools\\ssh.exe", "C:\\bin", {}, true},
        {"a drive-relative path", true, "C:ssh.exe", "C:\\bin", {}, true},
        {"nothing", true, "", "C:\\bin", {}, true},
        {"posix bare name", false, "ssh", ".:/usr/bin::bin:/bin/", {"/usr/bin/ssh", "/bin/ssh"}, false},
        {"posix full path", false, "/opt/ssh", "/usr/bin", {"/opt/ssh"}, false},
        {"posix relative path", false, "./ssh", "/usr/bin", {}, true},
    };
    for (const Case& c : cases) {
        cvs::ProgramSearch search = cvs::search_program(c.name, c.path, c.windows);
        EXPECT_EQ(search.candidates, c.candidates) << c.what;
        EXPECT_EQ(!search.refusal.empty(), c.refused) << c.what << ": " << search.refusal;
    }
}

#ifdef _WIN32

// The folder of the module holding these tests (the program, or its DLL in the x86 lane),
// where the marker program is built.
std::string own_folder() {
    char buf[MAX_PATH];
    DWORD n = GetModuleFileNameA(TestModule(), buf, sizeof buf);
    std::string path(buf, n);
    return path.substr(0, path.find_last_of("\\/"));
}

std::string read_all(const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            text.append(buf, n);
        std::fclose(f);
    }
    return text;
}

// Sets a process environment variable for one scope and puts the old value back.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        char old[32767];
        DWORD n = GetEnvironmentVariableA(name, old, sizeof old);
        had_ = n > 0 && n < sizeof old;
        if (had_)
            old_.assign(old, n);
        SetEnvironmentVariableA(name, value.c_str());
    }
    ~ScopedVariable() { SetEnvironmentVariableA(name_, had_ ? old_.c_str() : nullptr); }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

// Any module can carry an ssh.exe: after a checkout it sits in the folder the next command
// runs in. The library starts the ssh of PATH, never that one, whether CVS_RSH is unset or a
// bare name; a relative CVS_RSH is refused without starting anything.
TEST(ProgramSearch, AnSshPlantedInTheWorkingFolderIsNeverStarted) {
    ScratchDir dir; // the current folder: the working copy
    char current[MAX_PATH] = {0};
    GetCurrentDirectoryA(MAX_PATH, current);
    const std::string work = current;
    const std::string marker = own_folder() + "\\" + CVSLIB_SPAWN_MARKER;
    const std::string planted = work + "\\ssh.exe", plantedPlink = work + "\\plink.exe";
    const std::string bin = work + "\\..\\" + "pathbin" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(bin.c_str(), nullptr);
    char binFull[MAX_PATH] = {0};
    GetFullPathNameA(bin.c_str(), MAX_PATH, binFull, nullptr);
    const std::string onPath = std::string(binFull) + "\\ssh.exe", plinkOnPath = std::string(binFull) + "\\plink.exe";
    ASSERT_TRUE(CopyFileA(marker.c_str(), planted.c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(marker.c_str(), plantedPlink.c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(marker.c_str(), onPath.c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(marker.c_str(), plinkOnPath.c_str(), FALSE));
    write_text("CVS/Root", ":ext:alice@buildhost:/repo\n");
    write_text("CVS/Repository", "mod\n");
    write_text("CVS/Entries", "D\n");
    const std::string log = work + "\\..\\marker" + std::to_string(GetCurrentProcessId()) + ".log";
    ScopedVariable logVariable("SPAWN_MARKER_LOG", log);
    // "." first: a relative PATH entry is the current folder by another name.
    ScopedVariable pathVariable("PATH", ".;" + std::string(binFull));

    struct Case {
        const char* what;
        const char* rsh; // nullptr: CVS_RSH unset
        std::string started;
        const char* message;
    } cases[] = {
        {"no CVS_RSH", nullptr, onPath, nullptr},
        {"a bare CVS_RSH", "plink", plinkOnPath, nullptr},
        {"a relative CVS_RSH", ".\\plink.exe", "", "is neither a full path nor a program name"},
    };
    for (const Case& c : cases) {
        DeleteFileA(log.c_str());
        TestHost host;
        host.real_connections = true;
        if (c.rsh)
            host.vars["CVS_RSH"] = c.rsh;
        EXPECT_NE(cvs::run_cvs(host, "cvs", {"-d", ":ext:alice@buildhost:/repo", "update"}), 0) << c.what;
        std::string started = read_all(log);
        EXPECT_EQ(started, c.started.empty() ? std::string() : c.started + "\n") << c.what;
        EXPECT_EQ(started.find(work + "\\ssh.exe"), std::string::npos) << c.what;
        EXPECT_EQ(started.find(work + "\\plink.exe"), std::string::npos) << c.what;
        if (c.message) {
            EXPECT_NE(host.err_text.find(c.message), std::string::npos) << c.what << ": " << host.err_text;
        }
    }
    DeleteFileA(log.c_str());
    DeleteFileA(onPath.c_str());
    DeleteFileA(plinkOnPath.c_str());
    RemoveDirectoryA(binFull);
}

#endif

} // namespace
