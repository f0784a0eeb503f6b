// The administrative files that the reference Linux cvs client writes, read back.
#include "scratch.h"
#include "workcopy/CVSEntries.h"
#include "workcopy/CVSPath.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Works on one checkout that already exists on disk and is shared by the tests, so nothing here
// resets the files between them. A test that changes a file must put it back, or a later test that
// expects it unmodified fails.
class ReferenceCheckout : public ::testing::Test {
protected:
    void SetUp() override {
        // An unset and an empty variable both skip. GTEST_SKIP returns from SetUp and GoogleTest
        // then leaves out the test body, so no body runs with empty paths.
        const char* linux = std::getenv("WORKCOPY_REFERENCE_CHECKOUT");
        if (!linux || !*linux)
            GTEST_SKIP() << "WORKCOPY_REFERENCE_CHECKOUT is not set (ctest sets it up)";
        // Both spellings are kept: the Windows form opens files, the Linux form is what the
        // administrative files are compared with.
        linuxBase = linux;
        base = ToWindowsPath(linux);
        wc = base + "\\wc";
        ASSERT_TRUE(CCVSPath(wc).IsCvsDirectory()) << wc << " was not checked out";
        ClearEntriesCache();
    }
    std::string linuxBase, base, wc;
};

TEST_F(ReferenceCheckout, FilesAreListedWithRevisionsAndUnmodified) {
    struct Case {
        const char* name;
        const char* revision;
        const char* options;
    } cases[] = {
        {"Main.cpp", "1.2", ""},
        {"ReadMe.txt", "1.1.1.1", ""},
        {"Data.bin", "1.1", "-kb"},
        {"sub\\Deep.h", "1.1.1.1", ""},
    };
    for (const Case& c : cases) {
        CCVSPath file(wc + "\\" + c.name);
        EXPECT_TRUE(file.IsListed()) << c.name;
        EXPECT_EQ(file.GetEntryRevision(), c.revision) << c.name;
        EXPECT_EQ(file.GetEntryOptions(), c.options) << c.name;
        EXPECT_TRUE(file.IsUnmodified())
            << c.name << ": entry " << file.GetEntryTimestamp() << ", file " << file.GetModifiedTime();
    }
    EXPECT_FALSE(CCVSPath(wc + "\\NotThere.c").IsListed());
    EXPECT_EQ(CCVSPath(wc + "\\Data.bin").GetTextKind(), 3);
    EXPECT_EQ(CCVSPath(wc + "\\Main.cpp").GetTextKind(), 1);
}

TEST_F(ReferenceCheckout, ChangedTimeIsModifiedAndTheTimeRestoredIsNot) {
    std::string name = wc + "\\ReadMe.txt";
    WIN32_FILE_ATTRIBUTE_DATA before;
    // Fatal on failure, because the saved time is needed to restore the file at the end.
    ASSERT_TRUE(GetFileAttributesExA(name.c_str(), GetFileExInfoStandard, &before));
    CCVSPath file(name);
    ASSERT_TRUE(file.IsUnmodified());
    ASSERT_TRUE(SetWriteTimeUtc(name, 2001, 2, 3, 4, 5, 6));
    // The same object is asked before the change, after it and after the restore, so its answer
    // has to follow the file's current time on disk.
    EXPECT_FALSE(file.IsUnmodified());
    HANDLE h = CreateFileA(name.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Writes back the saved FILETIME whole, including any fraction of a second, which the
    // whole-second call above could not reproduce. The null arguments leave creation and access
    // times alone.
    SetFileTime(h, nullptr, nullptr, &before.ftLastWriteTime);
    CloseHandle(h);
    EXPECT_TRUE(file.IsUnmodified());
}

TEST_F(ReferenceCheckout, RootRepositoryAndFolders) {
    // The local repository, named as the Linux client saw it.
    std::string repo = linuxBase + "/repo";
    EXPECT_EQ(CCVSPath(wc + "\\Main.cpp").GetCvsRoot(), repo);
    EXPECT_EQ(CCVSPath(wc + "\\sub\\Deep.h").GetCvsRoot(), repo);
    EXPECT_EQ(CCVSPath(wc).GetRepository(), "mod");
    EXPECT_EQ(CCVSPath(wc + "\\sub").GetRepository(), "mod/sub");
    EXPECT_EQ(CCVSPath(wc + "\\sub").GetRepositoryPath(), "mod/sub");
    EXPECT_EQ(CCVSPath(wc + "\\sub").GetProjectRepository(CCVSPath(wc), "mod"), "mod/sub");
    // sub is a CVS directory itself, as the next line checks, so the search for the top has to
    // climb past it to wc.
    EXPECT_EQ(CCVSPath(wc + "\\sub\\Deep.h").GetTopCvsDirectory().GetString(), CCVSPath(wc).GetString());
    EXPECT_TRUE(CCVSPath(wc + "\\sub").IsCvsDirectory());
    // cvs lists the subfolder with a "D/" line in the parent's Entries.
    std::string line;
    EXPECT_TRUE(GetEntries(CCVSPath(wc + "\\CVS\\Entries"))->FindLine("sub", &line));
    // After the D come the name and four slashes around empty fields: a folder has no revision,
    // timestamp, options or tag.
    EXPECT_EQ(line, "D/sub////");
}

} // namespace
