// The parsers of cvs log, watchers and editors output, fed with what the reference cvs
// client printed (tests/fixtures/cvsoutput) and with cut and over-long variants of it.
#include "operations/QueryParsers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Binary mode keeps the line ends as they are stored, since Windows would otherwise turn CR LF
// into LF before the parser sees it. A file that cannot be opened gives an empty text and is
// reported here. The check is an EXPECT because an ASSERT needs a function returning void, so the
// calling test goes on with the empty text.
std::string Fixture(const std::string& name) {
    std::ifstream file(std::string(PENDRA_SOURCE_DIR) + "/tests/fixtures/cvsoutput/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_FALSE(text.str().empty()) << name;
    return text.str();
}

using query::ParseEditors;
using query::ParseFileHistory;
using query::ParseTagList;
using query::ParseWatchers;

// The expected list is not alphabetical: REL_1_1 stands before BRANCH_1, so sorting the result
// would break it.
TEST(TagList, SymbolicNamesOfEveryFileEachOnceInOrderOfFirstAppearance) {
    std::vector<std::string> expected = {"REL_1_1", "BRANCH_1", "REL_1_0", "start", "pendra"};
    EXPECT_EQ(expected, ParseTagList(Fixture("log-h-folder.txt")));
}

// "symbolic names:" starts the reading of tags and "keyword substitution" stops it, once for each
// file in the log. In the third row A appears in both files and is kept once, while B joins from
// the second. Inside the section a line without a colon is skipped, and a last line without its
// line end still counts.
TEST(TagList, OnlyTheLinesBetweenSymbolicNamesAndKeywordSubstitution) {
    struct Case {
        const char* output;
        std::vector<std::string> tags;
    } cases[] = {
        {"symbolic names:\n\tA: 1.2\n\tB: 1.1\nkeyword substitution: kv\nC: 1.1\n", {"A", "B"}},
        {"head: 1.1\n\tX: 1.1\nsymbolic names:\nkeyword substitution: kv\n", {}},
        {"symbolic names:\n\tA: 1.2\nkeyword substitution: kv\nsymbolic names:\n\tA: 1.1\n\tB: 1.1\n", {"A", "B"}},
        {"symbolic names:\n\tA: 1.2\r\n\tB: 1.1", {"A", "B"}}, // cut output, a CR LF line
        {"symbolic names:\n\tno colon here\n\tC: 1.1\n", {"C"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.tags, ParseTagList(c.output)) << c.output;
}

TEST(TagList, AnOverLongLineEndsTheListing) {
    // The long line has 1005 characters: a tab, 999 letters and the five of ": 1.1". Neither its
    // own tag nor B after it is returned, but A, read earlier, stays.
    std::string output = "symbolic names:\n\tA: 1.1\n\t" + std::string(999, 'L') + ": 1.1\n\tB: 1.1\n";
    EXPECT_EQ(std::vector<std::string>{"A"}, ParseTagList(output));
    // Here the line has 993 + 5 = 998 characters and passes, so A, the long name and B are all
    // found. It also has no leading tab, so a tag line need not be indented.
    std::string fits = "symbolic names:\n\tA: 1.1\n" + std::string(993, 'L') + ": 1.1\n\tB: 1.1\n";
    EXPECT_EQ(3u, ParseTagList(fits).size());
}

// The rows below fill these fields by position. Swapping two fields of the same type, such as the
// two flags, still compiles but changes what each row expects.
struct Expected {
    const char* revision;
    const char* date;
    const char* author;
    const char* branches;
    const char* comment;
    bool head;
    bool localBase;
};

void ExpectRevisions(const std::vector<Expected>& expected, const std::vector<CCVSRevision>& got) {
    // Has to come before the loop: a failed ASSERT leaves this function, so the loop does not
    // index past the end of the shorter list.
    ASSERT_EQ(expected.size(), got.size());
    for (size_t i = 0; i < got.size(); ++i) {
        // Adds the revision to each failure message, since the checks below look the same for
        // every entry.
        SCOPED_TRACE(expected[i].revision);
        EXPECT_EQ(expected[i].revision, got[i].GetRevision());
        EXPECT_EQ(expected[i].date, got[i].GetDate());
        EXPECT_EQ(expected[i].author, got[i].GetAuthor());
        EXPECT_EQ(expected[i].branches, got[i].GetBranches());
        EXPECT_EQ(expected[i].comment, got[i].GetComment());
        EXPECT_EQ(expected[i].head, got[i].IsHead());
        EXPECT_EQ(expected[i].localBase, got[i].IsLocalBase());
    }
}

TEST(FileHistory, TagsBranchesAndAMultiLineMessageFromTheReferenceClient) {
    std::vector<CCVSRevision> revisions = ParseFileHistory(Fixture("log-a-tags-branch.txt"), "1.2");
    ExpectRevisions(
        {
            {"1.3", "2026-12-15 11:25:00 +0000", "root", "", "third", true, false},
            {"1.2", "2026-12-15 11:24:57 +0000", "root", "1.2.2;",
             "Second line\n\nwith a blank line above and\n---- a line of dashes inside", false, true},
            {"1.1", "2026-12-15 11:24:56 +0000", "root", "1.1.1;", "Initial revision", false, false},
            {"1.1.1.1", "2026-12-15 11:24:56 +0000", "root", "", "Initial import", false, false},
            {"1.2.2.1", "2026-12-15 11:24:58 +0000", "root", "", "on the branch", false, false},
        },
        revisions);
    // The text is built from revision, date and author, with a word in front that depends on the
    // flags: "head", "ancestor" for a local base that is not the head, or nothing.
    EXPECT_EQ("head 1.3 2026-12-15 11:25:00 +0000 root", revisions[0].GetDisplayText());
    EXPECT_EQ("ancestor 1.2 2026-12-15 11:24:57 +0000 root", revisions[1].GetDisplayText());
    EXPECT_EQ("1.1 2026-12-15 11:24:56 +0000 root", revisions[2].GetDisplayText());
    EXPECT_TRUE(revisions[1].IsAncestor());
    EXPECT_FALSE(revisions[0].IsAncestor());
}

// With 1.3 as the local base both flags are set on one revision. The head then wins: IsAncestor is
// false and the text starts with "head".
TEST(FileHistory, TheLocalBaseThatIsAlsoTheHeadIsNoAncestor) {
    std::vector<CCVSRevision> revisions = ParseFileHistory(Fixture("log-a-tags-branch.txt"), "1.3");
    ASSERT_FALSE(revisions.empty());
    EXPECT_TRUE(revisions[0].IsHead() && revisions[0].IsLocalBase());
    EXPECT_FALSE(revisions[0].IsAncestor());
    EXPECT_EQ("head 1.3 2026-12-15 11:25:00 +0000 root", revisions[0].GetDisplayText());
}

TEST(FileHistory, FiftyRevisionsInTheOrderPrinted) {
    std::vector<CCVSRevision> revisions = ParseFileHistory(Fixture("log-fifty.txt"), "1.50");
    ASSERT_EQ(51u, revisions.size());
    for (int i = 0; i < 50; ++i) {
        // The index counts up while the revision counts down: i = 0 is 1.50 with "change 50", i =
        // 48 is 1.2 with "change 2", and i = 49 is 1.1, whose message is "Initial revision".
        EXPECT_EQ("1." + std::to_string(50 - i), revisions[i].GetRevision());
        EXPECT_EQ(i < 49 ? "change " + std::to_string(50 - i) : std::string("Initial revision"),
                  revisions[i].GetComment());
    }
    EXPECT_EQ("1.1.1.1", revisions[50].GetRevision());
    EXPECT_TRUE(revisions[0].IsHead());
    EXPECT_FALSE(revisions[0].IsAncestor());
}

// A revision counts as soon as its "revision" line is read, and whatever the cut took away stays
// empty. The number ends before the tab of a lock note. A separator right after the date line
// gives an empty message, while cvs's own "*** empty log message ***" is kept as text. The line
// end closing a message is dropped, but in the CR LF row its CR remains.
TEST(FileHistory, CutAndOddOutput) {
    // Most rows begin with this, so 1.2 is the head in them.
    const std::string head = "head: 1.2\nsymbolic names:\ndescription:\n----------------------------\n";
    const std::string date = "date: 2020/01/02 03:04:05;  author: ann;  state: Exp;\n";
    struct Case {
        const char* name;
        std::string output;
        std::vector<Expected> expected;
    } cases[] = {
        {"cut inside a message", head + "revision 1.2\n" + date + "first line\nsecond li",
         {{"1.2", "2020/01/02 03:04:05", "ann", "", "first line\nsecond li", true, false}}},
        {"cut after the revision line", head + "revision 1.2\n", {{"1.2", "", "", "", "", true, false}}},
        {"cut after the date line", head + "revision 1.2\n" + date,
         {{"1.2", "2020/01/02 03:04:05", "ann", "", "", true, false}}},
        {"a locked revision", head + "revision 1.2\tlocked by: ann;\n" + date + "m\n",
         {{"1.2", "2020/01/02 03:04:05", "ann", "", "m", true, false}}},
        {"no author field", head + "revision 1.2\ndate: 2020/01/02;\nm\n",
         {{"1.2", "2020/01/02", "", "", "m", true, false}}},
        {"an empty message", head + "revision 1.2\n" + date + "----------------------------\nrevision 1.1\n" +
                                 date + "*** empty log message ***\n" + std::string(77, '=') + "\n",
         {{"1.2", "2020/01/02 03:04:05", "ann", "", "", true, false},
          {"1.1", "2020/01/02 03:04:05", "ann", "", "*** empty log message ***", false, false}}},
        {"CR LF lines", "head: 1.2\r\nrevision 1.2\r\n" + std::string("date: d;  author: ann;\r\nm\r\n"),
         {{"1.2", "d", "ann", "", "m\r", true, false}}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No row has a revision 1.0, so the local base flag is expected to be false throughout.
        ExpectRevisions(c.expected, ParseFileHistory(c.output, "1.0"));
    }
}

TEST(FileHistory, AnOverLongLineEndsTheParsingAndKeepsWhatCameBefore) {
    const std::string date = "date: d;  author: ann;\n";
    // Message lines may be up to 4999 characters long.
    std::string longMessage(4999, 'm');
    // The first message is exactly at the limit and is kept whole. The second is one character
    // over it and ends the parsing, so 1.1 is not reached.
    std::string output = "head: 1.3\nrevision 1.3\n" + date + longMessage + "\n----------------------------\n" +
                         "revision 1.2\n" + date + std::string(5000, 'x') + "\n----------------------------\n" +
                         "revision 1.1\n" + date + "never read\n";
    std::vector<CCVSRevision> revisions = ParseFileHistory(output, "");
    ASSERT_EQ(2u, revisions.size());
    EXPECT_EQ(longMessage, revisions[0].GetComment());
    // Revision 1.2 was already begun when its message proved too long, so it is returned without a
    // message instead of being dropped.
    EXPECT_EQ("1.2", revisions[1].GetRevision());
    EXPECT_EQ("", revisions[1].GetComment());

    // Header lines are limited to 999.
    std::string header = "head: 1.1\nrevision 1.1\ndate: " + std::string(1000, 'd') + ";\nm\n";
    // The date line has 1007 characters. Parsing stops there, so the revision read before it
    // remains, but without a date and without the message "m".
    revisions = ParseFileHistory(header, "");
    ASSERT_EQ(1u, revisions.size());
    EXPECT_EQ("", revisions[0].GetDate());
    EXPECT_EQ("", revisions[0].GetComment());
    // Here the long line comes before any revision, so there is nothing to keep and the list is
    // empty.
    EXPECT_TRUE(ParseFileHistory("head: 1.1\n" + std::string(1000, 'r') + "\nrevision 1.1\n", "").empty());
}

// There is one entry for each pair of file and user, in the order printed, so a.txt appears twice.
TEST(Watchers, TwoUsersOfOneFileFromTheReferenceClient) {
    std::vector<CCVSWatcher> watchers = ParseWatchers(Fixture("watchers-two-users.txt"));
    ASSERT_EQ(3u, watchers.size());
    struct Row {
        const char* file;
        const char* user;
        bool edit, unedit, commit;
    } rows[] = {{"a.txt", "root", true, true, true}, {"a.txt", "bob", true, true, true}, {"b.bin", "root", false, false, true}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].file, watchers[i].file);
        EXPECT_EQ(rows[i].user, watchers[i].user);
        EXPECT_EQ(rows[i].edit, watchers[i].watchesEdit);
        EXPECT_EQ(rows[i].unedit, watchers[i].watchesUnedit);
        EXPECT_EQ(rows[i].commit, watchers[i].watchesCommit);
    }
}

// The first field is the file, the second the user, and the rest are watches. They are matched as
// whole words: "unedit" does not also set edit, and "editor" and "commits" set nothing. "tedit",
// which cvs prints for a temporary watch, counts as edit. A line with only a file name still gives
// an entry, with an empty user.
TEST(Watchers, FieldsAndFlags) {
    struct Case {
        const char* line;
        const char* file;
        const char* user;
        bool edit, unedit, commit;
    } cases[] = {
        {"a.c\tann\ttedit\n", "a.c", "ann", true, false, false},
        {"a.c\tann\tunedit\tcommit\n", "a.c", "ann", false, true, true},
        {"a.c\t\tann\t\tedit\n", "a.c", "ann", true, false, false}, // runs of tabs are one separator
        {"a.c\tann\n", "a.c", "ann", false, false, false},
        {"a.c\n", "a.c", "", false, false, false},
        {"a.c\tann\teditor\tcommits\n", "a.c", "ann", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<CCVSWatcher> watchers = ParseWatchers(c.line);
        ASSERT_EQ(1u, watchers.size());
        EXPECT_EQ(c.file, watchers[0].file);
        EXPECT_EQ(c.user, watchers[0].user);
        EXPECT_EQ(c.edit, watchers[0].watchesEdit);
        EXPECT_EQ(c.unedit, watchers[0].watchesUnedit);
        EXPECT_EQ(c.commit, watchers[0].watchesCommit);
    }
    EXPECT_TRUE(ParseWatchers("").empty());
    // An over-long line ends the listing; a cut last line still counts.
    std::string output = "a.c\tann\tedit\n" + std::string(1000, 'x') + "\nb.c\tbob\tedit\n";
    // The entry for b.c is lost although its own line is well formed, because nothing after the
    // long line is read.
    EXPECT_EQ(1u, ParseWatchers(output).size());
    EXPECT_EQ(2u, ParseWatchers("a.c\tann\tedit\nb.c\tbo").size());
}

// The fields are file, user, date, host and directory. The date contains blanks, so only tabs may
// separate fields.
TEST(Editors, TwoUsersOfOneFileFromTheReferenceClient) {
    std::vector<CCVSEditor> editors = ParseEditors(Fixture("editors-two-users.txt"));
    ASSERT_EQ(2u, editors.size());
    EXPECT_EQ("a.txt", editors[0].file);
    EXPECT_EQ("root", editors[0].user);
    EXPECT_EQ("a.txt", editors[1].file);
    EXPECT_EQ("bob", editors[1].user);
    EXPECT_EQ("Tue Dec 15 11:30:02 2026 -0000", editors[1].date);
    EXPECT_EQ("bobs-pc", editors[1].host);
    EXPECT_EQ("/home/bob/work/proj", editors[1].directory);
}

TEST(Editors, ShortCutAndOverLongLines) {
    // The second line starts with a tab, so its file name is empty and the one from the line
    // before is carried over: bob gets a.c. The long third line ends the listing, so c.c is
    // missing from the result.
    std::vector<CCVSEditor> editors = ParseEditors("a.c\tann\n\tbob\tMon\n" + std::string(1000, 'e') + "\nc.c\tx\n");
    ASSERT_EQ(2u, editors.size());
    EXPECT_EQ("a.c", editors[0].file);
    // Fields that a short line does not have stay empty.
    EXPECT_EQ("", editors[0].date);
    EXPECT_EQ("a.c", editors[1].file);
    EXPECT_EQ("bob", editors[1].user);
    EXPECT_EQ("Mon", editors[1].date);
}

TEST(RevisionFileBytes, BinaryKeepsEveryByteTextGetsTheWorkingCopysLineEnds) {
    // The length is given because the text holds a zero byte; without it the string would end
    // after "x". The ten bytes include CR LF, a lone LF and CR CR LF, all of which a line end
    // conversion might touch.
    const std::string binary("x\0y\r\nz\n\r\r\n", 10);
    // For binary content the unix flag makes no difference. For text each LF, together with a CR
    // directly before it, becomes the chosen line end, so "a\\r\\nb\\n" does not grow a second CR.
    // A CR on its own and a zero byte stay as they are, and a last line without a line end does
    // not gain one.
    struct Case {
        std::string printed;
        bool binary, unix;
        std::string written;
    } cases[] = {
        {binary, true, false, binary},
        {binary, true, true, binary},
        {"a\nb\n", false, false, "a\r\nb\r\n"},
        {"a\nb\n", false, true, "a\nb\n"},
        {"a\r\nb\n", false, false, "a\r\nb\r\n"}, // no CR CR LF
        {"a\r\nb", false, true, "a\nb"},
        {std::string("n\0ul\n", 5), false, false, std::string("n\0ul\r\n", 6)},
        {"lone\rcr\n", false, false, "lone\rcr\r\n"},
        {"", false, false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.written, query::RevisionFileBytes(c.printed, c.binary, c.unix));
}

} // namespace
