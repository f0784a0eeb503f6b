// Root, Repository, repository paths, and the creation and removal of CVS folders.
#include "scratch.h"
#include "workcopy/CVSEntries.h"
#include "workcopy/CVSPath.h"

#include <windows.h>

#include <cstdio>

#include <gtest/gtest.h>

namespace {

class AdminTest : public ::testing::Test {
protected:
    void SetUp() override { ClearEntriesCache(); }
    void TearDown() override { ClearEntriesCache(); }

    // A controlled folder: Entries, Root and Repository as given.
    void Controlled(const std::string& relative, const std::string& repository,
                    const std::string& root = ":pserver:me@host:/cvs\n", const std::string& entries = "") {
        WriteBytes(dir / (relative + "\\CVS\\Entries"), entries);
        if (!root.empty())
            WriteBytes(dir / (relative + "\\CVS\\Root"), root);
        WriteBytes(dir / (relative + "\\CVS\\Repository"), repository);
    }
    ScratchDir dir;
};

TEST_F(AdminTest, RepositoryPathOfNewFoldersBelowAWorkingCopy) {
    Controlled("wc", "mod/sub\r\n");
    MakeDirs(dir / "wc\\New\\Deeper");
    EXPECT_EQ(CCVSPath(dir / "WC\\new\\DEEPER").GetRepositoryPath(), "mod/sub/New/Deeper");
    EXPECT_EQ(CCVSPath(dir / "wc\\new").GetRepositoryPath(), "mod/sub/New");
    EXPECT_EQ(CCVSPath(dir / "wc").GetRepositoryPath(), "mod/sub");
    // A file's repository path is its folder's.
    WriteBytes(dir / "wc\\New\\file.c", "x");
    EXPECT_EQ(CCVSPath(dir / "wc\\New\\file.c").GetRepositoryPath(), "mod/sub/New");
    // Absolute repository paths are returned as written.
    Controlled("abs", "/var/cvs/mod\n");
    MakeDirs(dir / "abs\\x");
    EXPECT_EQ(CCVSPath(dir / "abs\\x").GetRepositoryPath(), "/var/cvs/mod/x");
    EXPECT_EQ(CCVSPath(dir / "abs").GetRepository(), "/var/cvs/mod");
    // No controlled ancestor up to the drive root: empty.
    MakeDirs(dir / "loose\\y");
    EXPECT_EQ(CCVSPath(dir / "loose\\y").GetRepositoryPath(), "");
    EXPECT_EQ(CCVSPath("Q:\\").GetRepositoryPath(), "");
}

TEST_F(AdminTest, RepositoryIsTheFoldersOwnFirstLine) {
    Controlled("wc", "mod\nsecond line\n");
    MakeDirs(dir / "wc\\Src");
    EXPECT_EQ(CCVSPath(dir / "wc").GetRepository(), "mod");
    WriteBytes(dir / "wc\\a.c", "x");
    EXPECT_EQ(CCVSPath(dir / "wc\\a.c").GetRepository(), "mod");
    EXPECT_EQ(CCVSPath(dir / "wc\\Src").GetRepository(), "");
    EXPECT_EQ(CCVSPath("Q:\\").GetRepository(), "");
}

TEST_F(AdminTest, ProjectRepository) {
    Controlled("wc", "mod\n");
    MakeDirs(dir / "wc\\Src\\Deep");
    CCVSPath root(dir / "wc");
    // A folder below the root without its own Repository file.
    EXPECT_EQ(CCVSPath(dir / "wc\\Src").GetProjectRepository(root, "mod"), "mod/Src");
    EXPECT_EQ(CCVSPath(dir / "wc\\Src\\Deep").GetProjectRepository(root, "mod"), "mod/Src/Deep");
    // The root itself is the module.
    EXPECT_EQ(CCVSPath(dir / "WC").GetProjectRepository(root, "MOD"), "mod");
    EXPECT_EQ(root.GetProjectRepository(root, "other"), "other");
    // A folder whose own repository is the module, ignoring letter case, keeps its spelling.
    Controlled("wc\\Src", "Mod\n");
    EXPECT_EQ(CCVSPath(dir / "wc\\Src").GetProjectRepository(root, "mod"), "Mod");
    // A root without Repository: the relative path alone, without leading separators.
    Controlled("bare", "", "", "");
    ForceRemoveTree(dir / "bare\\CVS\\Repository");
    MakeDirs(dir / "bare\\Sub");
    EXPECT_EQ(CCVSPath(dir / "bare\\Sub").GetProjectRepository(CCVSPath(dir / "bare"), "m"), "Sub");
    // Repository "." (the whole repository checked out): no leading "./".
    Controlled("dot", ".\n");
    MakeDirs(dir / "dot\\Sub");
    EXPECT_EQ(CCVSPath(dir / "dot\\Sub").GetProjectRepository(CCVSPath(dir / "dot"), "m"), "Sub");
}

TEST_F(AdminTest, ProjectRepositoryLongerThanItsBufferIsRefused) {
    Controlled("wc", std::string(990, 'r') + "\n");
    MakeDirs(dir / "wc\\abcdefgh");
    MakeDirs(dir / "wc\\abcdefghi");
    CCVSPath root(dir / "wc");
    // 990 + "\" + 8 = 999 characters fit a buffer of 1000; one more does not.
    EXPECT_EQ(CCVSPath(dir / "wc\\abcdefgh").GetProjectRepository(root, "m"),
              std::string(990, 'r') + "/abcdefgh");
    EXPECT_EQ(CCVSPath(dir / "wc\\abcdefghi").GetProjectRepository(root, "m"), "");
}

TEST_F(AdminTest, CvsRootComesFromTheNearestReadableRootFile) {
    Controlled("wc", "mod\n", ":ext:me@host:/cvs\r\n");
    WriteBytes(dir / "wc\\a\\b\\file.c", "x");
    EXPECT_EQ(CCVSPath(dir / "wc\\a\\b\\file.c").GetCvsRoot(), ":ext:me@host:/cvs");
    EXPECT_EQ(CCVSPath(dir / "wc\\a\\b").GetCvsRoot(), ":ext:me@host:/cvs");
    // A nearer Root file wins.
    WriteBytes(dir / "wc\\a\\CVS\\Root", ":local:/other\n");
    EXPECT_EQ(CCVSPath(dir / "wc\\a\\b\\file.c").GetCvsRoot(), ":local:/other");
    // An empty nearer Root file cannot be read: the search goes on upwards...
    WriteBytes(dir / "wc\\a\\CVS\\Root", "");
    EXPECT_EQ(CCVSPath(dir / "wc\\a\\b\\file.c").GetCvsRoot(), ":ext:me@host:/cvs");
    // ...but a folder's own Root file is its answer, readable or not.
    EXPECT_EQ(CCVSPath(dir / "wc\\a").GetCvsRoot(), "");
    MakeDirs(dir / "lone");
    EXPECT_EQ(CCVSPath(dir / "lone").GetCvsRoot(), "");
}

TEST_F(AdminTest, OverlongOrHugeRootAndRepositoryFiles) {
    // A first line of 1999 characters fits the Root buffer of 2000; 2000 do not.
    Controlled("fits", "mod\n", std::string(1999, 'r') + "\n");
    EXPECT_EQ(CCVSPath(dir / "fits").GetCvsRoot(), std::string(1999, 'r'));
    Controlled("cut", "mod\n", std::string(2000, 'r') + "\n");
    EXPECT_EQ(CCVSPath(dir / "cut").GetCvsRoot(), "");
    // A huge file with a short first line reads as usual.
    Controlled("huge", "mod\n" + std::string(3000000, 'x'), ":local:/r\n" + std::string(3000000, 'y'));
    EXPECT_EQ(CCVSPath(dir / "huge").GetCvsRoot(), ":local:/r");
    EXPECT_EQ(CCVSPath(dir / "huge").GetRepository(), "mod");
    // Repository: 9999 characters fit its buffer of 10000, 10000 do not.
    Controlled("repo", std::string(9999, 'p'));
    EXPECT_EQ(CCVSPath(dir / "repo").GetRepository(), std::string(9999, 'p'));
    Controlled("repo2", std::string(10000, 'p') + "\n");
    EXPECT_EQ(CCVSPath(dir / "repo2").GetRepository(), "");
    // Binary bytes and an unreadable (folder) Repository.
    Controlled("bin", std::string("m\x01\xFFod\n", 6));
    EXPECT_EQ(CCVSPath(dir / "bin").GetRepository(), "m\x01\xFFod");
    ForceRemoveTree(dir / "bin\\CVS\\Repository");
    MakeDirs(dir / "bin\\CVS\\Repository");
    EXPECT_EQ(CCVSPath(dir / "bin").GetRepository(), "");
    EXPECT_EQ(CCVSPath(dir / "bin").GetRepositoryPath(), "");
}

TEST_F(AdminTest, TopCvsDirectoryOfAnUnbrokenChain) {
    Controlled("wc", "mod\n");
    Controlled("wc\\a", "mod/a\n");
    Controlled("wc\\a\\b", "mod/a/b\n");
    WriteBytes(dir / "wc\\a\\b\\plain\\x.c", "x");
    EXPECT_EQ(CCVSPath(dir / "wc\\a\\b\\plain\\x.c").GetTopCvsDirectory().GetString(), dir / "wc");
    EXPECT_EQ(CCVSPath(dir / "wc\\a").GetTopCvsDirectory().GetString(), dir / "wc");
    // A gap in the chain ends it.
    Controlled("gap\\mid\\low", "m/mid/low\n");
    Controlled("gap", "m\n");
    EXPECT_EQ(CCVSPath(dir / "gap\\mid\\low").GetTopCvsDirectory().GetString(), dir / "gap\\mid\\low");
    MakeDirs(dir / "none");
    EXPECT_FALSE(CCVSPath(dir / "none").GetTopCvsDirectory().IsValid());
}

TEST_F(AdminTest, CreateCvsAdminWritesTheLayout) {
    MakeDirs(dir / "fresh");
    CCVSPath fresh(dir / "fresh");
    ASSERT_TRUE(fresh.CreateCvsAdmin(":pserver:me@host:/cvs", "mod/fresh"));
    EXPECT_EQ(ReadBytes(dir / "fresh\\CVS\\Root"), ":pserver:me@host:/cvs\r\n");
    EXPECT_EQ(ReadBytes(dir / "fresh\\CVS\\Repository"), "mod/fresh\r\n");
    EXPECT_EQ(ReadBytes(dir / "fresh\\CVS\\Entries"), "");
    EXPECT_TRUE(CCVSPath(dir / "fresh\\CVS\\Base").IsDirectory());
    EXPECT_TRUE(fresh.IsCvsDirectory());
    EXPECT_EQ(fresh.GetCvsRoot(), ":pserver:me@host:/cvs");
    EXPECT_EQ(fresh.GetRepository(), "mod/fresh");
    // A password in the root never reaches the file.
    ASSERT_TRUE(fresh.CreateCvsAdmin(":pserver:me:secret@host:/cvs", "mod/fresh"));
    EXPECT_EQ(ReadBytes(dir / "fresh\\CVS\\Root"), ":pserver:me@host:/cvs\r\n");
    // No temporary file is left behind.
    EXPECT_FALSE(CCVSPath(dir / "fresh\\CVS\\Root.new").Exists());
}

TEST_F(AdminTest, CreateCvsAdminOnAControlledFolderEmptiesEntries) {
    Controlled("wc", "old\n", ":local:/old\n", "/a.c/1.1/x//\n");
    WriteBytes(dir / "wc\\a.c", "x");
    EXPECT_TRUE(CCVSPath(dir / "wc\\a.c").IsListed());
    ASSERT_TRUE(CCVSPath(dir / "wc\\a.c").CreateCvsAdmin(":local:/new", "new"));
    EXPECT_EQ(ReadBytes(dir / "wc\\CVS\\Entries"), "");
    EXPECT_EQ(CCVSPath(dir / "wc").GetRepository(), "new");
    EXPECT_EQ(CCVSPath(dir / "wc").GetCvsRoot(), ":local:/new");
    EXPECT_FALSE(CCVSPath(dir / "wc\\a.c").IsListed());
}

TEST_F(AdminTest, CreateCvsAdminRefusesWhatWouldDamageOtherFolders) {
    Controlled("wc", "mod\n", ":local:/r\n", "/a.c/1.1/x//\n");
    // A folder that does not exist is not taken for its parent.
    EXPECT_FALSE(CCVSPath(dir / "wc\\missing").CreateCvsAdmin(":local:/r", "mod/missing"));
    EXPECT_EQ(ReadBytes(dir / "wc\\CVS\\Entries"), "/a.c/1.1/x//\n");
    EXPECT_FALSE(CCVSPath(dir / "wc\\missing").Exists());
    // A line end inside a text would add a line to a one-line file.
    MakeDirs(dir / "wc\\sub");
    EXPECT_FALSE(CCVSPath(dir / "wc\\sub").CreateCvsAdmin(":local:/r\n:ext:evil", "m"));
    EXPECT_FALSE(CCVSPath(dir / "wc\\sub").CreateCvsAdmin(":local:/r", "m\r"));
    EXPECT_FALSE(CCVSPath(dir / "wc\\sub\\CVS").Exists());
    EXPECT_FALSE(CCVSPath().CreateCvsAdmin("r", "m"));
}

TEST_F(AdminTest, CreateCvsAdminStopsAtAFileItCannotWrite) {
    MakeDirs(dir / "ro");
    WriteBytes(dir / "ro\\CVS\\Root", ":local:/keep\r\n");
    SetFileAttributesA((dir / "ro\\CVS\\Root").c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(CCVSPath(dir / "ro").CreateCvsAdmin(":local:/new", "m"));
    EXPECT_EQ(ReadBytes(dir / "ro\\CVS\\Root"), ":local:/keep\r\n");
    EXPECT_FALSE(CCVSPath(dir / "ro\\CVS\\Repository").Exists());
    // A CVS name taken by a file: nothing can be made.
    WriteBytes(dir / "blocked\\CVS", "a file");
    EXPECT_FALSE(CCVSPath(dir / "blocked").CreateCvsAdmin(":local:/r", "m"));
    EXPECT_EQ(ReadBytes(dir / "blocked\\CVS"), "a file");
}

TEST_F(AdminTest, BasePathIsCreatedBesideTheFile) {
    Controlled("wc", "mod\n");
    WriteBytes(dir / "wc\\Main.cpp", "x");
    CCVSPath base = CCVSPath(dir / "wc\\main.CPP").GetBasePath();
    EXPECT_EQ(base.GetString(), dir / "wc\\CVS\\Base\\Main.cpp");
    EXPECT_TRUE(CCVSPath(dir / "wc\\CVS\\Base").IsDirectory());
    EXPECT_FALSE(base.Exists());
    WriteBytes(base.GetString(), "pristine");
    EXPECT_TRUE(CCVSPath(dir / "wc\\Main.cpp").GetBasePath().Exists());
    // Without a folder part there is no Base folder to make.
    EXPECT_TRUE(CCVSPath::FromNormalisedText("Main.cpp").GetBasePath().IsEmpty());
}

TEST_F(AdminTest, RemoveCvsAdmin) {
    Controlled("wc", "mod\n", ":local:/r\n", "/a.c/1.1/x//\n");
    WriteBytes(dir / "wc\\CVS\\Base\\a.c", "pristine");
    WriteBytes(dir / "wc\\a.c", "work");
    CCVSPath wc(dir / "wc");
    EXPECT_TRUE(wc.RemoveCvsAdmin());
    EXPECT_FALSE(CCVSPath(dir / "wc\\CVS").Exists());
    EXPECT_EQ(ReadBytes(dir / "wc\\a.c"), "work");
    EXPECT_FALSE(CCVSPath(dir / "wc\\a.c").IsListed());
    EXPECT_FALSE(wc.RemoveCvsAdmin());
    CCVSPath::GetTempDirectoryPath().SetAsCurrentDirectory();
}

TEST_F(AdminTest, RemoveCvsAdminTreeStripsOnlyCvsFoldersAndStaysInTheTree) {
    Controlled("moved", "mod\n", ":local:/r\n", "/a.c/1.1/x//\n");
    Controlled("moved\\sub", "mod/sub\n");
    Controlled("moved\\sub\\deeper", "mod/sub/deeper\n");
    WriteBytes(dir / "moved\\a.c", "a");
    WriteBytes(dir / "moved\\sub\\notes\\CVSfile.txt", "keep");
    WriteBytes(dir / "moved\\sub\\deeper\\d.c", "d");
    // Outside the tree, reached through a link inside it.
    Controlled("elsewhere", "other\n");
    ASSERT_TRUE(MakeLinuxSymlink(dir / "elsewhere", dir / "moved\\sub\\link"));
    ASSERT_TRUE(PathIsReparsePoint(dir / "moved\\sub\\link")) << "links do not show as links here";

    CCVSPath(dir / "moved\\a.c").RemoveCvsAdminTree();
    EXPECT_FALSE(CCVSPath(dir / "moved\\CVS").Exists());
    EXPECT_FALSE(CCVSPath(dir / "moved\\sub\\CVS").Exists());
    EXPECT_FALSE(CCVSPath(dir / "moved\\sub\\deeper\\CVS").Exists());
    EXPECT_EQ(ReadBytes(dir / "moved\\a.c"), "a");
    EXPECT_EQ(ReadBytes(dir / "moved\\sub\\notes\\CVSfile.txt"), "keep");
    EXPECT_EQ(ReadBytes(dir / "moved\\sub\\deeper\\d.c"), "d");
    EXPECT_TRUE(CCVSPath(dir / "elsewhere").IsCvsDirectory());
    EXPECT_EQ(CCVSPath(dir / "elsewhere").GetRepository(), "other");
    CCVSPath::GetTempDirectoryPath().SetAsCurrentDirectory();
}

TEST_F(AdminTest, RemoveCvsAdminRemovesACvsLinkButNotItsTarget) {
    Controlled("target", "other\n", ":local:/r\n", "/t.c/1.1/x//\n");
    MakeDirs(dir / "wc");
    ASSERT_TRUE(MakeLinuxSymlink(dir / "target\\CVS", dir / "wc\\CVS"));
    ASSERT_TRUE(PathIsReparsePoint(dir / "wc\\CVS")) << "links do not show as links here";
    // Windows removes a folder link with RemoveDirectory; Wine 8 cannot remove a
    // Linux link to a folder through any Win32 call. Where it can, the link must go.
    MakeDirs(dir / "probe-target");
    WriteBytes(dir / "probe-target\\keep", "x"); // Wine would remove an empty target instead
    ASSERT_TRUE(MakeLinuxSymlink(dir / "probe-target", dir / "probe"));
    bool linksCanGo = RemoveDirectoryA((dir / "probe").c_str()) &&
                      GetFileAttributesA((dir / "probe").c_str()) == INVALID_FILE_ATTRIBUTES;
    bool removed = CCVSPath(dir / "wc").RemoveCvsAdmin();
    bool linkGone = GetFileAttributesA((dir / "wc\\CVS").c_str()) == INVALID_FILE_ATTRIBUTES;
    // Success only when the link is gone: the folder is then no longer controlled.
    EXPECT_EQ(removed, linkGone);
    EXPECT_EQ(removed, !CCVSPath(dir / "wc").IsCvsDirectory());
    if (linksCanGo)
        EXPECT_TRUE(removed) << "the CVS link was left";
    else
        std::printf("note: this system cannot remove a link to a folder; only consistency is checked\n");
    // What it pointed at is whole either way.
    EXPECT_EQ(ReadBytes(dir / "target\\CVS\\Entries"), "/t.c/1.1/x//\n");
    EXPECT_EQ(ReadBytes(dir / "target\\CVS\\Repository"), "other\n");
    CCVSPath::GetTempDirectoryPath().SetAsCurrentDirectory();
}

} // namespace
