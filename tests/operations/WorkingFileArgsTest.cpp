// The argument words of the working-file commands and the file-list helpers.
#include "operations/WorkingFileArgs.h"

#include <gtest/gtest.h>

#include <map>

namespace {
using Words = std::vector<std::string>;

// std::map hands its entries over sorted by key, so the order in which a case writes its options
// has no influence on the words expected from it.
CCVSStringMap Table(const std::map<std::string, std::string>& entries) {
    CCVSStringMap table;
    for (const auto& entry : entries)
        table.Set(entry.first, entry.second);
    return table;
}

// Most settings come as a switch and a value, and the value counts only while its switch is "1":
// "-kb" with CHECKOUT_USEKEYWORDSUB at "0" gives nothing. A revision, date or merge tag becomes
// two words, the option and then its value, while the keyword setting already is the whole word.
// CHECKOUT_DONTMERGE and CHECKOUT_USEDEFAULTVER add no word even when they are on. The last row
// switches on everything else and so fixes the full order.
TEST(WorkingFileArgs, UpdateOptionsComeInTheTablesOrderAndOnlyForExactlyOne) {
    struct Case {
        std::map<std::string, std::string> options;
        Words expected;
    } cases[] = {
        {{}, {}},
        {{{"CHECKOUT_RESETSTICKY", "1"}, {"CHECKOUT_PRUNEEMPTY", "1"}, {"CHECKOUT_GETCLEANCOPY", "0"},
          {"CHECKOUT_CREATENEWDIR", "0"}},
         {"-A", "-P"}},
        // Only "1" switches on: "true", " 1" and "01" do not.
        {{{"CHECKOUT_RESETSTICKY", "true"}, {"CHECKOUT_PRUNEEMPTY", " 1"}, {"CHECKOUT_CREATENEWDIR", "01"}}, {}},
        {{{"CHECKOUT_USEKEYWORDSUB", "1"}, {"CHECKOUT_USEKEYWORD", "-kb"}}, {"-kb"}},
        {{{"CHECKOUT_USEKEYWORDSUB", "0"}, {"CHECKOUT_USEKEYWORD", "-kb"}}, {}},
        {{{"CHECKOUT_DONTMERGE", "1"}, {"CHECKOUT_USEDEFAULTVER", "1"}}, {}},
        {{{"CHECKOUT_USEREVVER", "1"}, {"CHECKOUT_GETREVVER", "REL_1"}}, {"-r", "REL_1"}},
        {{{"CHECKOUT_USEDATEVER", "1"}, {"CHECKOUT_GETDATEVER", "12/01/2025"}}, {"-D", "12/01/2025"}},
        {{{"CHECKOUT_MERGEBRANCH1", "1"}, {"CHECKOUT_MERGETAG1", "T1"}, {"CHECKOUT_MERGETAG2", "T2"}},
         {"-j", "T1"}},
        // "Merge two branches" switches on the second pair alone: both tags go.
        {{{"CHECKOUT_MERGEBRANCH2", "1"}, {"CHECKOUT_MERGETAG1", "T1"}, {"CHECKOUT_MERGETAG2", "T2"}},
         {"-j", "T1", "-j", "T2"}},
        {{{"CHECKOUT_MERGEBRANCH1", "1"}, {"CHECKOUT_MERGEBRANCH2", "1"}, {"CHECKOUT_MERGETAG1", "T1"},
          {"CHECKOUT_MERGETAG2", "T2"}},
         {"-j", "T1", "-j", "T2"}},
        {{{"CHECKOUT_MERGEBRANCH2", "1"}, {"CHECKOUT_MERGETAG2", "T2"}}, {"-j", "T2"}},
        {{{"CHECKOUT_RESETSTICKY", "1"}, {"CHECKOUT_PRUNEEMPTY", "1"}, {"CHECKOUT_USEKEYWORDSUB", "1"},
          {"CHECKOUT_USEKEYWORD", "-ko"}, {"CHECKOUT_GETCLEANCOPY", "1"}, {"CHECKOUT_CREATENEWDIR", "1"},
          {"CHECKOUT_MERGEBRANCH1", "1"}, {"CHECKOUT_MERGETAG1", "A"}, {"CHECKOUT_MERGEBRANCH2", "1"},
          {"CHECKOUT_MERGETAG2", "B"}, {"CHECKOUT_USEREVVER", "1"}, {"CHECKOUT_GETREVVER", "R"},
          {"CHECKOUT_USEDATEVER", "1"}, {"CHECKOUT_GETDATEVER", "D"}},
         {"-A", "-P", "-ko", "-C", "-d", "-j", "A", "-j", "B", "-r", "R", "-D", "D"}},
    };
    // Whole lists are compared, so a missing, extra or moved word fails the row.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, BuildUpdateOptions(Table(c.options)));
}

TEST(WorkingFileArgs, CommitAndAddWords) {
    EXPECT_EQ((Words{"commit", "-m", "msg"}), BuildCommitWords(Table({}), "msg"));
    // The empty message must stay as a word of its own. Without it cvs would take the following
    // "-f" for the text of "-m".
    EXPECT_EQ((Words{"commit", "-m", "", "-f", "-c"}),
              BuildCommitWords(Table({{"COMMIT_FORCED", "1"}, {"COMMIT_CHECKEDITS", "1"}}), ""));
    // "on" is not "1", so "-f" is left out while "-c" still appears.
    EXPECT_EQ((Words{"commit", "-m", "m", "-c"}),
              BuildCommitWords(Table({{"COMMIT_FORCED", "on"}, {"COMMIT_CHECKEDITS", "1"}}), "m"));

    // Both entries are needed before "-r B1" appears. The last check of this test gives the name
    // without the switch and gets no branch.
    const CCVSStringMap branch = Table({{"COMMIT_BRANCH", "1"}, {"COMMIT_BRANCHNAME", "B1"}});
    // The kind picks the keyword option: 0 and 1 add none, 2 adds "-ku" and 3 adds "-kb", in front
    // of the message. For a file the branch goes between the message and the name.
    struct Case {
        int kind;
        bool onBranch;
        Words expected;
    } cases[] = {
        {1, false, {"add", "-m", "c", "f.x"}},
        {0, false, {"add", "-m", "c", "f.x"}},
        {2, false, {"add", "-ku", "-m", "c", "f.x"}},
        {3, true, {"add", "-kb", "-m", "c", "-r", "B1", "f.x"}},
        {1, true, {"add", "-m", "c", "-r", "B1", "f.x"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, BuildAddFileWords(c.onBranch ? branch : Table({}), c.kind, "c", "f.x"));
    // The branch of a folder comes after its name.
    EXPECT_EQ((Words{"add", "sub", "-r", "B1"}), BuildAddDirectoryWords(branch, "sub"));
    EXPECT_EQ((Words{"add", "sub"}), BuildAddDirectoryWords(Table({{"COMMIT_BRANCHNAME", "B1"}}), "sub"));
}

// A file is compared only with the group just before it and nothing is sorted, so the folders w,
// x, w give three groups, not two. Joining the groups in order gives back the input with its
// spelling unchanged. A subfolder does not belong to its parent's group, and names without a
// folder share the empty one.
TEST(WorkingFileArgs, GroupsAreRunsOfNeighboursInTheSameFolderIgnoringCase) {
    using Groups = std::vector<Words>;
    struct Case {
        Words files;
        Groups expected;
    } cases[] = {
        {{}, {}},
        {{"C:\\w\\a.c", "C:\\w\\b.c", "C:\\x\\c.c"}, {{"C:\\w\\a.c", "C:\\w\\b.c"}, {"C:\\x\\c.c"}}},
        {{"C:\\w\\a.c", "C:\\W\\b.c"}, {{"C:\\w\\a.c", "C:\\W\\b.c"}}},
        {{"C:\\w\\a.c", "C:\\x\\c.c", "C:\\w\\b.c"}, {{"C:\\w\\a.c"}, {"C:\\x\\c.c"}, {"C:\\w\\b.c"}}},
        {{"C:\\w\\a.c", "C:/w/b.c"}, {{"C:\\w\\a.c"}, {"C:/w/b.c"}}}, // the texts differ
        {{"C:\\w\\sub\\a.c", "C:\\w\\b.c"}, {{"C:\\w\\sub\\a.c"}, {"C:\\w\\b.c"}}},
        {{"a.c", "b.c"}, {{"a.c", "b.c"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, GroupByDirectory(c.files));
}

// Only leading backslashes form the root: two for a server path, one for a path from the top of
// the drive. A drive such as "C:" is the first component and leaves the root empty. Doubled and
// trailing separators add no empty components.
TEST(WorkingFileArgs, PathComponentsKeepTheirRoot) {
    struct Case {
        const char* path;
        const char* root;
        Words components;
    } cases[] = {
        {"C:\\w\\new\\sub", "", {"C:", "w", "new", "sub"}},
        {"C:/w//new/", "", {"C:", "w", "new"}},
        {"\\\\server\\share\\w", "\\\\", {"server", "share", "w"}},
        {"\\w\\x", "\\", {"w", "x"}},
        {"", "", {}},
    };
    for (const Case& c : cases) {
        // Starts with a text no row expects, so a root left unwritten fails even where the
        // expected root is empty.
        std::string root = "unset";
        EXPECT_EQ(c.components, SplitPathComponents(c.path, &root)) << c.path;
        EXPECT_EQ(c.root, root) << c.path;
    }
    // The cut is at the last separator, of either kind, and drops it. A bare name has no folder
    // and gives "".
    EXPECT_EQ("C:\\w", DirectoryOfPath("C:\\w\\a.c"));
    EXPECT_EQ("C:/w", DirectoryOfPath("C:/w/a.c"));
    EXPECT_EQ("", DirectoryOfPath("a.c"));
    // Number 0 adds the bare suffix and a higher one is appended to it, so different numbers give
    // different names for the same file.
    EXPECT_EQ("C:\\w\\a.c.in-the-way", MovedAsideName("C:\\w\\a.c", 0));
    EXPECT_EQ("C:\\w\\a.c.in-the-way.2", MovedAsideName("C:\\w\\a.c", 2));
}
} // namespace
