// CCVSPath on real files: normalisation, taking apart, questions and changes.
// windows.h first on purpose: CVSPath.h must hold up after its DeleteFile macro.
#include <windows.h>

#include "scratch.h"
#include "workcopy/CVSPath.h"
#include "workcopy/PathText.h"

#include <gtest/gtest.h>

namespace {

// The scratch folder with its drive letter in the other case and every other
// letter upper-cased: what an IDE that ignores letter case might pass.
std::string Shouted(const std::string& path, char drive) {
    // The first character is swapped for the given drive letter and only the rest is upper-cased:
    // "c:\tmp\x" with 'C' gives "C:\TMP\X". The path must not be empty, since substr(1) throws on
    // an empty string.
    return std::string(1, drive) + workcopy::UpperText(path.substr(1));
}

char OtherCase(char c) {
    // Meant for letters only. 'c' (99) becomes 'C' (67) and back again, but a character outside a
    // to z just gets 32 added, whatever it is.
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : static_cast<char>(c + 32);
}

class PathTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteBytes(dir / "Projects\\App\\Main.cpp", "int main;\n");
        // Flipping the letter makes it differ from the one ScratchDir reports, so code that put
        // the system's own drive letter in its place would fail the comparisons with stored.
        drive = OtherCase(dir.Path()[0]);
        // The on-disk form of the scratch folder with the caller's drive letter.
        stored = std::string(1, drive) + dir.Path().substr(1);
    }
    ScratchDir dir;
    // Holds only until SetUp has read the scratch path. Everything built from it, stored included,
    // has to come after that.
    char drive = 'z';
    std::string stored;
};

TEST_F(PathTest, NormalisesToOnDiskCaseKeepingTheDriveLetter) {
    std::string shouted = Shouted(dir.Path(), drive);
    struct Case {
        std::string input, expected;
    } cases[] = {
        {shouted + "\\PROJECTS\\app\\main.CPP", stored + "\\Projects\\App\\Main.cpp"},
        // A missing file keeps its own spelling; the folders above it are corrected.
        {shouted + "\\projects\\app\\New.cpp", stored + "\\Projects\\App\\New.cpp"},
        // Below a missing folder nothing can be asked of the file system.
        {shouted + "\\projects\\Gone\\New.cpp", shouted + "\\projects\\Gone\\New.cpp"},
        // One trailing separator goes; "/" counts as a separator and becomes "\".
        {shouted + "\\PROJECTS\\", stored + "\\Projects"},
        {shouted + "/projects/app/main.cpp", stored + "\\Projects\\App\\Main.cpp"},
        // A wildcard names no file; it must not be replaced by a file that matches it.
        {shouted + "\\projects\\app\\*.cpp", stored + "\\Projects\\App\\*.cpp"},
        {shouted + "\\projects\\app\\M?in.cpp", stored + "\\Projects\\App\\M?in.cpp"},
        {"C:", "C:\\"},
        {"c:", "c:\\"},
        {"C:\\", "C:\\"},
        {"c:/", "c:/"},
        {"", ""},
        {"\\", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CCVSPath(c.input).GetString(), c.expected) << c.input;
    // A null pointer is taken as empty text, the same answer as the "" row above.
    EXPECT_EQ(CCVSPath(static_cast<const char*>(nullptr)).GetString(), "");
    CCVSPath assigned;
    // Assigning plain text normalises just as constructing from it does.
    assigned = shouted + "\\PROJECTS";
    EXPECT_EQ(assigned.GetString(), stored + "\\Projects");
}

TEST_F(PathTest, ALinkKeepsItsOwnNameWhenNormalised) {
    // The link points at Projects but is called Linked, so the expected texts tell apart a name
    // read from the folder listing and one resolved to the link's target. Names below the link are
    // still corrected through it.
    ASSERT_TRUE(MakeLinuxSymlink(dir / "Projects", dir / "Linked"));
    std::string shouted = Shouted(dir.Path(), drive);
    EXPECT_EQ(CCVSPath(shouted + "\\LINKED\\app\\main.CPP").GetString(), stored + "\\Linked\\App\\Main.cpp");
    EXPECT_EQ(CCVSPath(shouted + "\\LINKED").GetString(), stored + "\\Linked");
    // Above a doubled separator the file system finds no entry ("...\\PROJECTS\\"
    // names none), so that part stays as written.
    EXPECT_EQ(CCVSPath(shouted + "\\PROJECTS\\\\app").GetString(), shouted + "\\PROJECTS\\\\App");
}

TEST_F(PathTest, TakesApartAndBuilds) {
    struct Case {
        const char* text;
        const char* fileName;
        const char* directory;
    } cases[] = {
        {"Q:\\Projects", "Projects", "Q:"},
        {"Q:\\", "", ""},
        {"Q:\\a/b", "b", "Q:\\a"},
        {"name", "name", ""},
        {"Q:\\Projects\\App", "App", "Q:\\Projects"},
    };
    for (const Case& c : cases) {
        // These texts skip normalisation, so the rows with "/" or a bare root reach the splitting
        // code as written. Either separator splits: "Q:\a/b" gives "b" and "Q:\a".
        CCVSPath p = CCVSPath::FromNormalisedText(c.text);
        EXPECT_EQ(p.GetFileName(), c.fileName) << c.text;
        EXPECT_EQ(p.GetDirectory(), c.directory) << c.text;
    }
    // GetParent keeps the backslash of a root, where GetDirectory answers "Q:" for the same path.
    // The bare "Q:" would mean the current folder on that drive, not its root.
    EXPECT_EQ(CCVSPath("Q:\\Projects").GetParent().GetString(), "Q:\\");
    EXPECT_EQ(CCVSPath("Q:\\").GetParent().GetString(), "");

    CCVSPath file(dir / "Projects\\App\\Main.cpp");
    // GetFolder depends on what is on disk: a file answers with the folder holding it, an existing
    // folder with itself.
    EXPECT_EQ(file.GetFolder().GetString(), dir / "Projects\\App");
    CCVSPath folder(dir / "Projects");
    EXPECT_EQ(folder.GetFolder().GetString(), folder.GetString());
    EXPECT_EQ(CCVSPath::FromNormalisedText("Q:\\a.c").GetFolder().GetString(), "Q:\\");
    EXPECT_EQ(CCVSPath::FromNormalisedText("\\a.c").GetFolder().GetString(), "\\");
    EXPECT_EQ(CCVSPath::FromNormalisedText("a.c").GetFolder().GetString(), "");

    CCVSPath built(dir.Path());
    // Each Append returns the path, so calls can be chained, and the result is normalised again:
    // "PROJECTS" ends up as "Projects".
    built.Append("PROJECTS").Append("app\\main.cpp");
    EXPECT_EQ(built.GetString(), dir / "Projects\\App\\Main.cpp");
    CCVSPath root("Q:\\");
    // The root already ends in a separator, so none is added. In the next case the final "/" is
    // replaced by "\" rather than doubled.
    root.Append("x");
    EXPECT_EQ(root.GetString(), "Q:\\x");
    CCVSPath trailing = CCVSPath::FromNormalisedText("Q:\\a/");
    trailing.Append("b");
    EXPECT_EQ(trailing.GetString(), "Q:\\a\\b");
}

TEST(PathOrder, IsLessNoCaseComparesLowerCasedUnsignedBytes) {
    struct Case {
        const char* a;
        const char* b;
        bool less;
    } cases[] = {
        {"Q:\\abc", "q:\\ABD", true},
        {"q:\\ABD", "Q:\\abc", false},
        {"Q:\\Same", "q:\\sAME", false},
        // Lower-cased, "[" (0x5B) sorts before "a" (0x61); upper-cased it would not.
        {"Q:\\[", "Q:\\A", true},
        {"Q:\\A", "Q:\\[", false},
        // Bytes above 0x7F sort after ASCII letters.
        {"Q:\\\xE9", "Q:\\z", false},
        {"Q:\\z", "Q:\\\xE9", true},
        {"Q:\\ab", "Q:\\AB\\c", true},
    };
    // The byte rows need an unsigned comparison: 0xE9 is 233 and sorts after "z" (122), but as a
    // signed char it would be -23 and sort before it. When one text is the start of the other, the
    // shorter is less.
    for (const Case& c : cases)
        EXPECT_EQ(CCVSPath::FromNormalisedText(c.a).IsLessNoCase(CCVSPath::FromNormalisedText(c.b)), c.less)
            << c.a << " < " << c.b;
    // Only ASCII letters change case. 0xE9 and 0xC9 are a lower and upper case pair in Latin-1,
    // yet both pass through untouched, so the result does not hang on a code page.
    EXPECT_EQ(UpperCaseText("aBc1\xE9_z"), "ABC1\xE9_Z");
    EXPECT_EQ(LowerCaseText("aBc1\xC9_Z"), "abc1\xC9_z");
    EXPECT_FALSE(CCVSPath::Invalid().IsValid());
    // An invalid path still carries text, so a check for an empty string will not catch it; ask
    // IsValid.
    EXPECT_EQ(CCVSPath::Invalid().GetString(), "invalid");
    EXPECT_TRUE(CCVSPath("Q:\\invalid").IsValid());
}

TEST_F(PathTest, AnswersFileSystemQuestions) {
    CCVSPath file(dir / "Projects\\App\\Main.cpp");
    CCVSPath folder(dir / "Projects");
    CCVSPath missing(dir / "Projects\\Nothing.cpp");
    EXPECT_TRUE(file.Exists());
    EXPECT_FALSE(file.IsDirectory());
    EXPECT_TRUE(folder.Exists());
    EXPECT_TRUE(folder.IsDirectory());
    EXPECT_FALSE(missing.Exists());
    EXPECT_FALSE(missing.IsDirectory());
    // A trailing separator alone makes the answer true, although no such folder exists. The text
    // must come in through FromNormalisedText, because the normalising constructor would drop that
    // separator.
    EXPECT_TRUE(CCVSPath::FromNormalisedText(dir / "Projects\\NoSuchFolder\\").IsDirectory());
    EXPECT_FALSE(CCVSPath().IsDirectory());
    EXPECT_FALSE(CCVSPath().Exists());
    // What cannot be read counts as not writable and archived.
    EXPECT_FALSE(missing.IsWritable());
    EXPECT_TRUE(missing.IsArchive());
}

TEST_F(PathTest, ModifiedTimeIsTheUtcSecondInEntriesForm) {
    TIME_ZONE_INFORMATION zone;
    GetTimeZoneInformation(&zone);
    // Run with a zone away from UTC, so a local-time conversion would show.
    EXPECT_NE(zone.Bias, 0) << "the test is meant to run with TZ away from UTC";

    std::string name = dir / "Projects\\App\\Main.cpp";
    // The last argument is one tick of 100 ns short of the next second, so rounding instead of
    // cutting off would show 12:34:57.
    ASSERT_TRUE(SetWriteTimeUtc(name, 2003, 1, 5, 12, 34, 56, 9999999));
    // The day is padded with a zero here, while the Entries text in entries_test.cpp has "Jan  5"
    // with a space. IsUnmodified is expected to treat the two as equal, so a plain comparison of
    // the texts would not do.
    EXPECT_EQ(CCVSPath(name).GetModifiedTime(), "Sun Jan 05 12:34:56 2003");
    ASSERT_TRUE(SetWriteTimeUtc(name, 2026, 12, 31, 23, 59, 7));
    EXPECT_EQ(CCVSPath(name).GetModifiedTime(), "Thu Dec 31 23:59:07 2026");
    EXPECT_EQ(CCVSPath(dir / "Projects").GetModifiedTime(), "");
    EXPECT_EQ(CCVSPath(dir / "Projects\\Nothing.cpp").GetModifiedTime(), "");
}

TEST_F(PathTest, ClassifiesTextKinds) {
    struct Case {
        const char* name;
        // A std::string rather than a char pointer, because some rows contain zero bytes. Those
        // rows pass their length, such as 5 for "ab\0cd", or the text would end at the first zero.
        std::string bytes;
        int kind;
    } cases[] = {
        {"bom.txt", "\xEF\xBB\xBFplain text\r\n", 1},
        {"latin1.txt", "caf\xE9 au lait\n", 1},
        {"utf8.txt", "int caf\xC3\xA9;\n", 1},
        {"empty.txt", "", 1},
        {"ascii.txt", "int main() { return 0; }\r\n\tx\f\v\n", 1},
        {"zero.bin", std::string("ab\0cd", 5), 3},
        {"utf16le.txt", std::string("\xFF\xFEh\0e\0l\0l\0o\0\r\0\n\0", 16), 2},
        {"utf16be.txt", std::string("\xFE\xFF\0h\0i", 6), 2},
        // Text-mode reading stops at Ctrl-Z: what follows is never looked at.
        {"ctrlz.txt", std::string("text\x1A\x01\x02\xFF", 8), 1},
        // Only the first 255 bytes count.
        {"late.txt", std::string(255, 'a') + "\x01\x02", 1},
        {"bomonly.txt", "\xEF\xBB\xBF", 1},
    };
    for (const Case& c : cases) {
        WriteBytes(dir / c.name, c.bytes);
        EXPECT_EQ(CCVSPath(dir / c.name).GetTextKind(), c.kind) << c.name;
    }
    // 0 is the answer when no content is read: for a folder, a device name or a missing file. An
    // empty file is different and gives 1.
    EXPECT_EQ(CCVSPath(dir / "Projects").GetTextKind(), 0);
    // A device name is never opened (reading a console or port could wait forever).
    EXPECT_EQ(CCVSPath(dir / "con.txt").GetTextKind(), 0);
    // Together with "con.txt" this shows that a device name is recognised in either letter case,
    // with or without an extension, and even behind a real folder.
    EXPECT_EQ(CCVSPath(dir / "AUX").GetTextKind(), 0);
    EXPECT_EQ(CCVSPath(dir / "missing.txt").GetTextKind(), 0);
}

TEST_F(PathTest, ReadOnlyAndArchiveAttributes) {
    CCVSPath file(dir / "Projects\\App\\Main.cpp");
    EXPECT_TRUE(file.MakeReadOnly());
    EXPECT_FALSE(file.IsWritable());
    EXPECT_TRUE(file.IsArchive());
    EXPECT_TRUE(file.MakeWritable());
    EXPECT_TRUE(file.IsWritable());

    CCVSPath missing(dir / "nothing.txt");
    // Both changes report success when there is no file, and neither creates one, so a true result
    // does not prove that the file exists.
    EXPECT_TRUE(missing.MakeWritable());
    EXPECT_TRUE(missing.MakeReadOnly());
    EXPECT_FALSE(missing.Exists());
}

TEST_F(PathTest, MakeWritableClearsTheArchiveAttribute) {
    std::string name = dir / "Projects\\App\\Main.cpp";
    // Setting FILE_ATTRIBUTE_NORMAL clears the other attributes. If the archive bit still shows
    // afterwards, the last expectation could never hold, hence the skip.
    SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (GetFileAttributesA(name.c_str()) & FILE_ATTRIBUTE_ARCHIVE)
        GTEST_SKIP() << "this file system cannot clear the archive attribute (Wine reports it on every file)";
    CCVSPath file(name);
    file.MakeReadOnly();
    file.MakeWritable();
    EXPECT_TRUE(file.IsWritable());
    EXPECT_FALSE(file.IsArchive());
}

TEST_F(PathTest, DeleteFileMakesWritableFirst) {
    CCVSPath file(dir / "Projects\\App\\Main.cpp");
    // Windows refuses to delete a read-only file, so the deletion below succeeds only if the
    // attribute is cleared first.
    file.MakeReadOnly();
    EXPECT_TRUE(file.DeleteFile());
    EXPECT_FALSE(file.Exists());
    EXPECT_FALSE(file.DeleteFile());
}

TEST_F(PathTest, EnsuresDirectoriesWithTheirParents) {
    CCVSPath deep(dir / "a\\b\\c");
    EXPECT_TRUE(deep.EnsureDirectory());
    EXPECT_TRUE(deep.IsDirectory());
    // A folder that is already there counts as success, so callers need not check beforehand.
    EXPECT_TRUE(deep.EnsureDirectory());
    // Nothing can be made below a file.
    EXPECT_FALSE(CCVSPath(dir / "Projects\\App\\Main.cpp\\sub").EnsureDirectory());
    EXPECT_FALSE(CCVSPath().EnsureDirectory());
}

TEST_F(PathTest, CurrentAndTemporaryDirectories) {
    // The current directory belongs to the whole process, so it is saved here and put back below.
    // Windows also will not remove a folder that is some process's current directory, which would
    // leave the scratch folder behind.
    CCVSPath before = CCVSPath::GetCurrentDirectoryPath();
    ASSERT_FALSE(before.IsEmpty());
    // Given a file, the folder that holds it becomes current; given a folder, that folder itself
    // does.
    EXPECT_TRUE(CCVSPath(dir / "Projects\\App\\Main.cpp").SetAsCurrentDirectory());
    EXPECT_EQ(CCVSPath::GetCurrentDirectoryPath().GetString(), dir / "Projects\\App");
    EXPECT_TRUE(CCVSPath(dir / "Projects").SetAsCurrentDirectory());
    EXPECT_EQ(CCVSPath::GetCurrentDirectoryPath().GetString(), dir / "Projects");
    // Relative to the drive's current folder: the drive name stays in front.
    std::string driveRelative = std::string(1, drive) + ":APP\\main.CPP";
    // This works only while Projects is the current folder, as set just above: "APP" is looked up
    // there and corrected to "App". It must stay ahead of the restoring call.
    EXPECT_EQ(CCVSPath(driveRelative).GetString(), std::string(1, drive) + ":App\\Main.cpp");
    before.SetAsCurrentDirectory();

    CCVSPath temp = CCVSPath::GetTempDirectoryPath();
    ASSERT_FALSE(temp.IsEmpty());
    // Windows hands out its temporary path with a backslash at the end; here it is expected to be
    // gone, as with other normalised folders.
    EXPECT_NE(temp.GetString().back(), '\\');
    EXPECT_TRUE(temp.IsDirectory());
}

TEST_F(PathTest, DeleteTreeKeepsReadOnlyFilesAndNeverFollowsLinks) {
    WriteBytes(dir / "tree\\a.txt", "a");
    WriteBytes(dir / "tree\\sub\\b.txt", "b");
    WriteBytes(dir / "tree\\sub\\deeper\\c.txt", "c");
    WriteBytes(dir / "tree\\locked.txt", "keep");
    SetFileAttributesA((dir / "tree\\locked.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    WriteBytes(dir / "outside\\precious.txt", "precious");
    bool linked = MakeLinuxSymlink(dir / "outside", dir / "tree\\link");

    // True does not mean that the folder is gone: the read-only file stays, and so does the tree
    // folder that holds it.
    EXPECT_TRUE(CCVSPath::DeleteTree(CCVSPath(dir / "tree")));
    EXPECT_FALSE(CCVSPath(dir / "tree\\a.txt").Exists());
    EXPECT_FALSE(CCVSPath(dir / "tree\\sub").Exists());
    EXPECT_TRUE(CCVSPath(dir / "tree\\locked.txt").Exists());
    EXPECT_TRUE(CCVSPath(dir / "tree").Exists());
    EXPECT_EQ(ReadBytes(dir / "outside\\precious.txt"), "precious");
    // Checked last and without ASSERT, so the other expectations run even if no link could be
    // made. Without the link, the check on precious.txt would pass for no reason.
    EXPECT_TRUE(linked) << "the link case was not exercised";

    EXPECT_FALSE(CCVSPath::DeleteTree(CCVSPath(dir / "no such folder")));
    EXPECT_FALSE(CCVSPath::DeleteTree(CCVSPath()));
}

TEST_F(PathTest, OverlongTextsAreKeptNotOverrun) {
    // The 6000 letters form a single name, far beyond the 255 characters a Windows file name may
    // have and the usual MAX_PATH of 260.
    std::string longName = dir.Path() + "\\" + std::string(6000, 'x') + "\\File.TXT";
    CCVSPath p(longName);
    EXPECT_EQ(p.GetString(), longName);
    // From here on each question about the disk gives its "nothing there" answer, while taking the
    // text apart still works.
    EXPECT_FALSE(p.Exists());
    EXPECT_EQ(p.GetModifiedTime(), "");
    EXPECT_EQ(p.GetTextKind(), 0);
    EXPECT_FALSE(p.EnsureDirectory());
    EXPECT_FALSE(p.IsListed());
    EXPECT_EQ(p.GetFileName(), "File.TXT");
}

} // namespace
