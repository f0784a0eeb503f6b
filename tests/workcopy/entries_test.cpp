// CVS/Entries read through the cache: listed, fields, unmodified, merge, cache.
#include "scratch.h"
#include "workcopy/CVSEntries.h"
#include "workcopy/CVSPath.h"
#include "workcopy/PathText.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class EntriesTest : public ::testing::Test {
protected:
    void SetUp() override { ClearEntriesCache(); }
    void TearDown() override { ClearEntriesCache(); }

    // A working file with the given UTC write time, listed by the given Entries text.
    void MakeWorkingCopy(const std::string& entries) {
        WriteBytes(dir / "wc\\CVS\\Entries", entries);
        WriteBytes(dir / "wc\\CVS\\Root", ":pserver:me@host:/cvs\n");
        WriteBytes(dir / "wc\\CVS\\Repository", "mod\n");
        WriteBytes(dir / "wc\\Main.cpp", "int main;\n");
        ASSERT_TRUE(SetWriteTimeUtc(dir / "wc\\Main.cpp", 2003, 1, 5, 12, 34, 56));
        MakeDirs(dir / "wc\\sub");
    }
    ScratchDir dir;
};

const char kEntries[] = "/Main.cpp/1.4/Sun Jan  5 12:34:56 2003/-kb/Trel1\n"
                        "D/sub////\n"
                        "/merged.c/1.2/Result of merge+Sun Jan  5 12:34:56 2003//\n"
                        "/late.c/1.3/Sun Jan  5 12:34:56 2003 Result of merge//\n";

TEST_F(EntriesTest, ListedFileWithItsFieldsAndTime) {
    MakeWorkingCopy(kEntries);
    CCVSPath file(dir / "wc\\Main.cpp");
    EXPECT_TRUE(file.IsListed());
    EXPECT_EQ(file.GetEntryRevision(), "1.4");
    EXPECT_EQ(file.GetEntryTimestamp(), "Sun Jan  5 12:34:56 2003");
    EXPECT_EQ(file.GetEntryOptions(), "-kb");
    EXPECT_EQ(file.GetEntryTagDate(), "Trel1");
    EXPECT_TRUE(file.IsUnmodified());
    EXPECT_FALSE(file.IsMergeResult());

    // One second later is a modified file; so is one second earlier.
    ASSERT_TRUE(SetWriteTimeUtc(dir / "wc\\Main.cpp", 2003, 1, 5, 12, 34, 57));
    EXPECT_FALSE(file.IsUnmodified());
    ASSERT_TRUE(SetWriteTimeUtc(dir / "wc\\Main.cpp", 2003, 1, 5, 12, 34, 55, 9999999));
    EXPECT_FALSE(file.IsUnmodified());
    // Parts of a second do not count.
    ASSERT_TRUE(SetWriteTimeUtc(dir / "wc\\Main.cpp", 2003, 1, 5, 12, 34, 56, 9999999));
    EXPECT_TRUE(file.IsUnmodified());
}

TEST_F(EntriesTest, EntriesPathIsBesideTheFileOrInsideTheFolder) {
    MakeWorkingCopy(kEntries);
    EXPECT_EQ(CCVSPath(dir / "WC\\main.cpp").GetEntriesPath().GetString(), dir / "wc\\CVS\\Entries");
    EXPECT_EQ(CCVSPath(dir / "WC").GetEntriesPath().GetString(), dir / "wc\\CVS\\Entries");
    EXPECT_EQ(CCVSPath(dir / "wc\\SUB").GetEntriesPath().GetString(), dir / "wc\\sub\\CVS\\Entries");
    EXPECT_TRUE(CCVSPath(dir / "wc").IsCvsDirectory());
    EXPECT_FALSE(CCVSPath(dir / "wc\\sub").IsCvsDirectory());
}

TEST_F(EntriesTest, NamesMatchWithoutRegardToLetterCase) {
    MakeWorkingCopy(kEntries);
    CCVSPath upper(dir / "wc\\MAIN.CPP");
    EXPECT_TRUE(upper.IsListed());
    EXPECT_EQ(upper.GetEntryRevision(), "1.4");
    // Also a name that does not exist on disk, so normalisation cannot help.
    WriteBytes(dir / "wc\\CVS\\Entries", "/Gone.CPP/1.1/dummy timestamp//\n");
    CCVSPath gone(dir / "wc\\gONE.cpp");
    EXPECT_TRUE(gone.IsListed());
    EXPECT_FALSE(gone.IsUnmodified());
}

TEST_F(EntriesTest, DirectoryLineListsTheSubdirectoryWithEmptyFields) {
    MakeWorkingCopy(kEntries);
    CCVSEntriesPtr entries = GetEntries(CCVSPath(dir / "wc\\CVS\\Entries"));
    std::string line;
    ASSERT_TRUE(entries->FindLine("SUB", &line));
    EXPECT_EQ(line, "D/sub////");
    // A name not on disk as a folder is asked of its parent's Entries.
    CCVSPath notYetThere = CCVSPath::FromNormalisedText(dir / "wc\\sub2");
    WriteBytes(dir / "wc\\CVS\\Entries", std::string(kEntries) + "D/sub2////\n");
    EXPECT_TRUE(notYetThere.IsListed());
    EXPECT_EQ(notYetThere.GetEntryRevision(), "");
    EXPECT_EQ(notYetThere.GetEntryTimestamp(), "");
    // A folder is looked up in its own Entries file, under its own name.
    CCVSPath sub(dir / "wc\\sub");
    EXPECT_FALSE(sub.IsListed());
    WriteBytes(dir / "wc\\sub\\CVS\\Entries", "D/sub////\n");
    EXPECT_TRUE(sub.IsListed());
    EXPECT_TRUE(sub.IsCvsDirectory());
    EXPECT_FALSE(CCVSPath(dir / "wc\\Main.cpp").IsCvsDirectory());
    // A folder has no time, and no timestamp: unmodified.
    EXPECT_TRUE(sub.IsUnmodified());
}

TEST_F(EntriesTest, MergeMarkerOnlyAtTheStart) {
    MakeWorkingCopy(kEntries);
    WriteBytes(dir / "wc\\merged.c", "x");
    ASSERT_TRUE(SetWriteTimeUtc(dir / "wc\\merged.c", 2003, 1, 5, 12, 34, 56));
    CCVSPath merged(dir / "wc\\merged.c");
    EXPECT_TRUE(merged.IsMergeResult());
    EXPECT_FALSE(merged.IsUnmodified());
    EXPECT_FALSE(CCVSPath(dir / "wc\\late.c").IsMergeResult());
    EXPECT_FALSE(CCVSPath(dir / "wc\\unlisted.c").IsMergeResult());
}

TEST_F(EntriesTest, UnlistedFileHasEmptyFields) {
    MakeWorkingCopy(kEntries);
    WriteBytes(dir / "wc\\new.c", "x");
    CCVSPath file(dir / "wc\\new.c");
    EXPECT_FALSE(file.IsListed());
    EXPECT_EQ(file.GetEntryRevision(), "");
    EXPECT_EQ(file.GetEntryTimestamp(), "");
    EXPECT_EQ(file.GetEntryOptions(), "");
    EXPECT_EQ(file.GetEntryTagDate(), "");
    EXPECT_FALSE(file.IsUnmodified());
    // A folder without CVS folder: nothing is listed, nothing is cached.
    WriteBytes(dir / "plain\\x.c", "x");
    EXPECT_FALSE(CCVSPath(dir / "plain\\x.c").IsListed());
    EXPECT_EQ(GetEntries(CCVSPath(dir / "plain\\CVS\\Entries"))->GetCount(), 0u);
}

TEST_F(EntriesTest, HostileEntriesFilesAnswerWithoutCrashing) {
    std::string longName(100000, 'n');
    std::string hostile = std::string("no slash at all\r\n") + "/" + longName + "/9.9/x//\n" +
                          std::string("\x01\x02\xFF/bin\xFE/\0/\n", 12) +
                          "/Dup.c/1.1/first//\n"
                          "/dup.C/1.2/second//\r\n"
                          "\r\n"
                          "/crlf.c/2.1/t/o/tag\r\n"
                          "/last.c/3.1";
    MakeWorkingCopy(hostile);
    EXPECT_TRUE(CCVSPath::FromNormalisedText(dir / "wc\\dup.c").IsListed());
    // The later of two lines for one name wins.
    EXPECT_EQ(CCVSPath::FromNormalisedText(dir / "wc\\DUP.c").GetEntryRevision(), "1.2");
    // CR LF line ends are not part of the last field.
    EXPECT_EQ(CCVSPath::FromNormalisedText(dir / "wc\\crlf.c").GetEntryTagDate(), "tag");
    // A last line without line end still counts; missing fields are empty.
    EXPECT_EQ(CCVSPath::FromNormalisedText(dir / "wc\\last.c").GetEntryRevision(), "3.1");
    EXPECT_EQ(CCVSPath::FromNormalisedText(dir / "wc\\last.c").GetEntryTimestamp(), "");
    EXPECT_EQ(GetEntries(CCVSPath(dir / "wc\\CVS\\Entries"))->GetCount(), 6u);
    // A name far too long for any system buffer is still found, whole.
    EXPECT_EQ(CCVSPath::FromNormalisedText(dir / ("wc\\" + longName)).GetEntryRevision(), "9.9");

    // An Entries "file" that is a folder reads as no entries.
    ForceRemoveTree(dir / "wc\\CVS\\Entries");
    MakeDirs(dir / "wc\\CVS\\Entries");
    EXPECT_FALSE(CCVSPath(dir / "wc\\Main.cpp").IsListed());
}

TEST_F(EntriesTest, FolderVanishingBetweenCalls) {
    MakeWorkingCopy(kEntries);
    CCVSPath file(dir / "wc\\Main.cpp");
    EXPECT_TRUE(file.IsListed());
    CCVSEntriesPtr held = GetEntries(CCVSPath(dir / "wc\\CVS\\Entries"));
    ForceRemoveTree(dir / "wc");
    EXPECT_FALSE(file.IsListed());
    EXPECT_EQ(file.GetEntryRevision(), "");
    EXPECT_FALSE(file.IsCvsDirectory());
    EXPECT_FALSE(CCVSPath(dir / "wc\\sub").IsCvsDirectory());
    // What a caller already holds stays usable.
    EXPECT_TRUE(held->HasLine("main.cpp"));
}

// Rewrites the Entries file with new text and restores the previous write time.
void RewriteKeepingTime(const std::string& path, const std::string& text) {
    WIN32_FILE_ATTRIBUTE_DATA before;
    ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &before));
    WriteBytes(path, text);
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &before.ftLastWriteTime));
    CloseHandle(h);
}

TEST_F(EntriesTest, CacheSeesRewritesWithinOneSecondExceptIdenticalStamps) {
    MakeWorkingCopy("/Main.cpp/1.4/x//\n");
    std::string entries = dir / "wc\\CVS\\Entries";
    // All versions carry the same whole second, the blind spot of a cache
    // keyed by the time text alone.
    ASSERT_TRUE(SetWriteTimeUtc(entries, 2020, 6, 1, 10, 0, 0, 1000));
    CCVSPath file(dir / "wc\\Main.cpp");
    EXPECT_EQ(file.GetEntryRevision(), "1.4");
    CCVSEntriesPtr first = GetEntries(CCVSPath(entries));

    // Same second, a later moment within it: seen.
    WriteBytes(entries, "/Main.cpp/1.5/x//\n");
    ASSERT_TRUE(SetWriteTimeUtc(entries, 2020, 6, 1, 10, 0, 0, 2000));
    EXPECT_EQ(GetEntries(CCVSPath(entries))->GetModifiedTime(), first->GetModifiedTime());
    EXPECT_EQ(file.GetEntryRevision(), "1.5");

    // Same second and moment but a different size: seen.
    RewriteKeepingTime(entries, "/Main.cpp/1.16/x//\n");
    EXPECT_EQ(file.GetEntryRevision(), "1.16");

    // Same size and the very same write time: this one is not seen until
    // the file's time changes.
    RewriteKeepingTime(entries, "/Main.cpp/1.17/x//\n");
    EXPECT_EQ(file.GetEntryRevision(), "1.16");
    ASSERT_TRUE(SetWriteTimeUtc(entries, 2020, 6, 1, 10, 0, 1));
    EXPECT_EQ(file.GetEntryRevision(), "1.17");

    // The object handed out first is unchanged by all the replacements.
    EXPECT_EQ(first->GetCount(), 1u);
    std::string line;
    ASSERT_TRUE(first->FindLine("main.cpp", &line));
    EXPECT_EQ(line, "/Main.cpp/1.4/x//");
    EXPECT_EQ(first->GetModifiedTime(), "Mon Jun 01 10:00:00 2020");
}

TEST_F(EntriesTest, CacheKeysIgnoreLetterCaseAndClearEmptiesIt) {
    MakeWorkingCopy("/Main.cpp/1.4/x//\n");
    std::string entries = dir / "wc\\CVS\\Entries";
    CCVSEntriesPtr a = GetEntries(CCVSPath::FromNormalisedText(entries));
    CCVSEntriesPtr b = GetEntries(CCVSPath::FromNormalisedText(workcopy::UpperText(entries)));
    EXPECT_EQ(a.get(), b.get());
    ClearEntriesCache();
    CCVSEntriesPtr c = GetEntries(CCVSPath::FromNormalisedText(entries));
    EXPECT_NE(a.get(), c.get());
    EXPECT_TRUE(a->HasLine("MAIN.cpp"));
}

TEST_F(EntriesTest, ConcurrentReadersWhileTheFileChanges) {
    MakeWorkingCopy("/Main.cpp/1.1/x//\n");
    std::string entries = dir / "wc\\CVS\\Entries";
    std::atomic<bool> stop{false};
    std::atomic<int> wrongAnswers{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&, t] {
            CCVSPath file(dir / "wc\\Main.cpp");
            while (!stop) {
                std::string revision = file.GetEntryRevision();
                // Every version lists Main.cpp with a revision 1.n.
                if (revision.compare(0, 2, "1.") != 0)
                    ++wrongAnswers;
                if (t == 0)
                    ClearEntriesCache();
            }
        });
    for (int i = 2; i < 60; ++i) {
        std::string text = "/Main.cpp/1." + std::to_string(i) + "/x//\n/Other.c/1.1/x//\n";
        std::string temp = entries + ".tmp";
        WriteBytes(temp, text);
        // Replace as cvs does: the new file is moved over the old one (which
        // the system may refuse for a moment while a reader has it open).
        bool moved = false;
        for (int attempt = 0; attempt < 1000 && !moved; ++attempt) {
            moved = MoveFileExA(temp.c_str(), entries.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
            if (!moved)
                Sleep(1);
        }
        EXPECT_TRUE(moved) << "version " << i;
    }
    stop = true;
    for (auto& r : readers)
        r.join();
    EXPECT_EQ(wrongAnswers, 0);
    EXPECT_EQ(CCVSPath(dir / "wc\\Main.cpp").GetEntryRevision(), "1.59");
}

} // namespace
