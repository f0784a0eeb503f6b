// The portable parsers of the administrative texts, natively under the sanitizers.
#include "workcopy/AdminText.h"
#include "workcopy/AttributeRules.h"
#include "workcopy/PathText.h"
#include "workcopy/RootText.h"

#include <gtest/gtest.h>

#include <random>

using namespace workcopy;

// Fields are counted from 0 at the first slash, and the text before that slash is not a field.
// This way "/Main.cpp/..." and "D/sub////" both have their name in field 0.
TEST(EntryFieldTest, FieldsBetweenSlashes) {
    struct Case {
        const char* line;
        // The expected fields 0 to 4. A field that the line does not reach is empty, and text
        // after the fifth, as in "lead/a/b/c/d/e/f", is not part of it.
        const char* fields[5];
    } cases[] = {
        {"/Main.cpp/1.4/Sun Jan  5 12:34:56 2003/-kb/Trel",
         {"Main.cpp", "1.4", "Sun Jan  5 12:34:56 2003", "-kb", "Trel"}},
        {"D/sub////", {"sub", "", "", "", ""}},
        {"no slash", {"", "", "", "", ""}},
        {"/only", {"only", "", "", "", ""}},
        {"", {"", "", "", "", ""}},
        {"//", {"", "", "", "", ""}},
        {"lead/a/b/c/d/e/f", {"a", "b", "c", "d", "e"}},
    };
    for (const Case& c : cases)
        for (int f = 0; f < 5; ++f)
            EXPECT_EQ(EntryField(c.line, f), c.fields[f]) << c.line << " field " << f;
}

TEST(TextModeTest, CrLfAndCtrlZ) {
    // Only the pair CR LF becomes LF; the CR between b and c stands alone and stays.
    EXPECT_EQ(TextModeBytes("a\r\nb\rc\n"), "a\nb\rc\n");
    EXPECT_EQ(TextModeBytes("a\r"), "a\r");
    // The byte 0x1A ends the text: it is dropped together with everything behind it.
    EXPECT_EQ(TextModeBytes("ab\x1A\r\ncd"), "ab");
    // The explicit length 3 keeps the NUL inside the string, which the conversion must pass
    // through.
    EXPECT_EQ(TextModeBytes(std::string("a\0b", 3)), std::string("a\0b", 3));
    EXPECT_EQ(TextModeBytes(""), "");
}

// The lines are stored whole under their lower-cased name field, and a later line replaces an
// earlier one with the same key.
TEST(ParseEntriesTest, LineEndsCaseAndDuplicates) {
    // Five lines give four entries: A.c and a.C share the key "a.c", where the second wins, and
    // the empty line is kept under the empty key. The last line counts although it has no line
    // feed.
    std::string data = "/A.c/1.1/t//\r\n/a.C/1.2/t//\nD/Sub////\n\n/last/9";
    EntryLines lines = ParseEntries(data);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines["a.c"], "/a.C/1.2/t//");
    EXPECT_EQ(lines["sub"], "D/Sub////");
    EXPECT_EQ(lines["last"], "/last/9");
    EXPECT_EQ(lines[""], "");
    EXPECT_TRUE(ParseEntries("").empty());
}

TEST(ParseEntriesTest, RandomBytesNeverBreakTheParser) {
    // The fixed seed gives the same bytes in each run, so a failing round can be repeated.
    std::mt19937 random(12345);
    for (int round = 0; round < 2000; ++round) {
        std::string data(random() % 600, '\0');
        for (char& c : data) {
            // Three of the eight picks are a slash, a line feed or a carriage return, so that
            // fields and lines are frequent; the others give any byte, NUL included.
            unsigned pick = random() % 8;
            c = pick == 0 ? '/' : pick == 1 ? '\n' : pick == 2 ? '\r' : static_cast<char>(random());
        }
        EntryLines lines = ParseEntries(data);
        for (const auto& kv : lines) {
            // Every key is the lower-cased name field of its own line.
            EXPECT_EQ(kv.first, LowerText(EntryField(kv.second, kEntryName)));
            // Lines are split at each line feed, so none can remain inside a stored line.
            EXPECT_EQ(kv.second.find('\n'), std::string::npos);
        }
        std::string line;
        FirstLine(data, 100, &line);
        // A buffer of 100 leaves room for 99 characters and a terminator. The bound holds whether
        // the line was accepted or refused, so the return value is not looked at.
        EXPECT_LE(line.size(), 99u);
    }
}

// The line must leave one place free in the buffer: with a size of 10, nine characters fit and ten
// are refused, not cut. Empty contents have no first line and fail, while a single line feed is a
// valid empty line.
TEST(FirstLineTest, FitsOrIsRefused) {
    struct Case {
        std::string contents;
        std::size_t buffer;
        bool ok;
        std::string line;
    } cases[] = {
        {"abc\nsecond\n", 10, true, "abc"},
        {"abc\r\n", 10, true, "abc"},
        {"abc", 10, true, "abc"},
        {"\n", 10, true, ""},
        {"", 10, false, ""},
        {"123456789\n", 10, true, "123456789"},
        {"1234567890\n", 10, false, ""},
        {"1234567890", 10, false, ""},
    };
    for (const Case& c : cases) {
        std::string line;
        EXPECT_EQ(FirstLine(c.contents, c.buffer, &line), c.ok) << c.contents;
        // After a refusal the contents of the line are left open, so they are compared only on
        // success.
        if (c.ok) {
            EXPECT_EQ(line, c.line) << c.contents;
        }
    }
}

TEST(TimestampTest, FormatsMatchesAndMarks) {
    // The arguments are year, month from 1, day, weekday from 0 for Sunday, then hour, minute and
    // second. The weekday is taken as given, and the day is padded with a zero.
    EXPECT_EQ(FormatEntriesTime(2003, 1, 5, 0, 12, 34, 56), "Sun Jan 05 12:34:56 2003");
    EXPECT_EQ(FormatEntriesTime(1999, 12, 31, 5, 23, 59, 59), "Fri Dec 31 23:59:59 1999");
    // Month 13 here and weekday 7 below have no name, so the result is empty.
    EXPECT_EQ(FormatEntriesTime(2003, 13, 5, 0, 0, 0, 0), "");
    EXPECT_EQ(FormatEntriesTime(2003, 1, 5, 7, 0, 0, 0), "");

    // The one difference allowed is the padding of the day: " 5" in the entry equals "05" from the
    // file. Letter case, a different second or a merge mark in front prevent a match, and an empty
    // entry matches only an empty file time.
    struct Case {
        const char* entry;
        const char* file;
        bool match;
    } cases[] = {
        {"Sun Jan  5 12:34:56 2003", "Sun Jan 05 12:34:56 2003", true},
        {"Sun Jan 05 12:34:56 2003", "Sun Jan 05 12:34:56 2003", true},
        {"Sun Jan 15 12:34:56 2003", "Sun Jan 15 12:34:56 2003", true},
        {"Sun Jan  5 12:34:57 2003", "Sun Jan 05 12:34:56 2003", false},
        {"sun jan  5 12:34:56 2003", "Sun Jan 05 12:34:56 2003", false},
        {"Result of merge+Sun Jan  5 12:34:56 2003", "Sun Jan 05 12:34:56 2003", false},
        {"", "", true},
        {"", "Sun Jan 05 12:34:56 2003", false},
        {"Sun Jan  5", "Sun Jan 05", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimestampMatches(c.entry, c.file), c.match) << c.entry;

    EXPECT_TRUE(IsMergeTimestamp("Result of merge+Sun Jan  5 12:34:56 2003"));
    EXPECT_TRUE(IsMergeTimestamp("Result of merge"));
    // The mark counts only at the start of the text and only as the complete phrase.
    EXPECT_FALSE(IsMergeTimestamp("Sun Jan  5 12:34:56 2003 Result of merge"));
    EXPECT_FALSE(IsMergeTimestamp("Result of mer"));
    EXPECT_FALSE(IsMergeTimestamp(""));
}

TEST(ProjectRepositoryTest, JoinsConvertsAndStrips) {
    // The relative part begins with its separator. Backslashes become slashes, a doubled separator
    // collapses, and a leading "/" or "./" is taken off, so "." with "\Src" gives "Src". The ".."
    // row shows that a leading dot alone is not stripped.
    struct Case {
        const char* root;
        const char* relative;
        bool ok;
        const char* result;
    } cases[] = {
        {"mod", "\\Src", true, "mod/Src"},
        {"mod", "\\Src\\Deep", true, "mod/Src/Deep"},
        {"mod/", "\\Src", true, "mod/Src"},
        {"", "\\Src", true, "Src"},
        {".", "\\Src", true, "Src"},
        {"/abs/mod", "\\x", true, "abs/mod/x"},
        {"..", "", true, ".."},
        {"", "", true, ""},
    };
    for (const Case& c : cases) {
        std::string result;
        EXPECT_EQ(JoinProjectRepository(c.root, c.relative, 1000, &result), c.ok) << c.root << c.relative;
        EXPECT_EQ(result, c.result) << c.root << c.relative;
    }
    std::string result;
    // 994 characters plus the 5 of "\abcd" make 999, which fits a size of 1000 with its
    // terminator; one more character is refused.
    EXPECT_TRUE(JoinProjectRepository(std::string(994, 'r'), "\\abcd", 1000, &result));
    EXPECT_FALSE(JoinProjectRepository(std::string(994, 'r'), "\\abcde", 1000, &result));
}

TEST(RootTest, PasswordIsNeverStored) {
    // In the second row the password itself holds an at sign and a colon, and ends at the at sign
    // before the host. In ":pserver:host:/path@odd" the at sign belongs to the path, so nothing is
    // removed.
    struct Case {
        const char* root;
        const char* stored;
    } cases[] = {
        {":pserver:me:secret@host:/cvs", ":pserver:me@host:/cvs"},
        {":pserver:me:se@cr:et@host:2401/cvs", ":pserver:me@host:2401/cvs"},
        {":pserver;port=2401:me:secret@host:/cvs", ":pserver;port=2401:me@host:/cvs"},
        {":pserver:me@host:/cvs", ":pserver:me@host:/cvs"},
        {":ext:me@host:/var/cvs", ":ext:me@host:/var/cvs"},
        {"me:secret@host:/cvs", "me@host:/cvs"},
        {":local:/var/cvs", ":local:/var/cvs"},
        {"/var/cvs", "/var/cvs"},
        {":pserver:host:/path@odd", ":pserver:host:/path@odd"},
        {":pserver:me:pa/ss@host:/cvs", ":pserver:me@host:/cvs"},
        {":broken", ":broken"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RootWithoutPassword(c.root), c.stored) << c.root;
}

// One grammar finds the password for storing, showing and the login alike: a password with
// "@", ":" or "/" in it, a repository path with "@" in it, and roots without a user part.
TEST(RootTest, PasswordIsFoundTakenOutAndMaskedByOneGrammar) {
    // An empty password still counts as one: ":pserver:alice:@host:/repo" has the password "",
    // loses its colon when stored and is masked when shown. The mask is six stars whatever the
    // length, so it does not tell how long the password is.
    struct Case {
        const char* root;
        const char* password; // nullptr: the root carries none
        const char* stored;
        const char* shown;
    } cases[] = {
        {":pserver:alice:secret@host:/repo", "secret", ":pserver:alice@host:/repo", ":pserver:alice:******@host:/repo"},
        {":pserver:alice:p@ss:w@host:2401/repo", "p@ss:w", ":pserver:alice@host:2401/repo",
         ":pserver:alice:******@host:2401/repo"},
        {":pserver:alice:pa/ss@host:/repo", "pa/ss", ":pserver:alice@host:/repo", ":pserver:alice:******@host:/repo"},
        {":pserver:alice:pw@host:/srv/x@y", "pw", ":pserver:alice@host:/srv/x@y", ":pserver:alice:******@host:/srv/x@y"},
        {":pserver:alice:pw@host:/srv/x@y/z", "pw", ":pserver:alice@host:/srv/x@y/z",
         ":pserver:alice:******@host:/srv/x@y/z"},
        {":pserver:alice:@host:/repo", "", ":pserver:alice@host:/repo", ":pserver:alice:******@host:/repo"},
        {":pserver;port=2401:alice:pw@host:/repo", "pw", ":pserver;port=2401:alice@host:/repo",
         ":pserver;port=2401:alice:******@host:/repo"},
        {"alice:pw@host:/repo", "pw", "alice@host:/repo", "alice:******@host:/repo"},
        {":pserver:alice@host:/srv/x@y/z", nullptr, ":pserver:alice@host:/srv/x@y/z", ":pserver:alice@host:/srv/x@y/z"},
        {":pserver:alice@host:/repo", nullptr, ":pserver:alice@host:/repo", ":pserver:alice@host:/repo"},
        {":pserver:host:/repo@odd", nullptr, ":pserver:host:/repo@odd", ":pserver:host:/repo@odd"},
        {":ext:bob@host:/repo", nullptr, ":ext:bob@host:/repo", ":ext:bob@host:/repo"},
        {":local:/var/cvs", nullptr, ":local:/var/cvs", ":local:/var/cvs"},
        {"@host:/repo", nullptr, "@host:/repo", "@host:/repo"},
        {":pserver:@", nullptr, ":pserver:@", ":pserver:@"},
        {":broken", nullptr, ":broken", ":broken"},
        {"", nullptr, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RootHasPassword(c.root), c.password != nullptr) << c.root;
        // RootPassword gives an empty string both for no password and for an empty one; the check
        // of RootHasPassword above separates the two.
        EXPECT_EQ(RootPassword(c.root), c.password ? c.password : "") << c.root;
        EXPECT_EQ(RootWithoutPassword(c.root), c.stored) << c.root;
        EXPECT_EQ(RootWithMaskedPassword(c.root), c.shown) << c.root;
    }
}

TEST(TextKindTest, SampleClassification) {
    struct Case {
        // Rows with a NUL pass their length explicitly. The literal "\xFF\xFE" is closed before
        // "a" because a hex escape would otherwise take that letter as another digit.
        std::string bytes;
        // The platform's guess, handed in as an argument. It tips only a sample with NUL bytes:
        // "a\0n\0y\0" with the guess is Unicode, "a\0b" without it is binary. A UTF-16 byte order
        // mark decides without it.
        bool unicode;
        TextKind kind;
    } cases[] = {
        {"plain text\r\n\t", false, kTextKindText},
        {"", false, kTextKindText},
        {"", true, kTextKindText},
        {"\xEF\xBB\xBF\xC3\xA9t\xC3\xA9", false, kTextKindText},
        {"\xEF\xBB\xBF", false, kTextKindText},
        {std::string("\xFE\xFF\0a", 4), false, kTextKindUnicode},
        {"\xFE\xFF", false, kTextKindUnicode},
        {std::string("\xFF\xFE" "a\0", 4), false, kTextKindUnicode},
        // Code-page and UTF-8 letters are text; a NUL or a stray control byte is binary.
        {"int caf\xE9;\r\n", false, kTextKindText},
        {"int caf\xC3\xA9;\n", false, kTextKindText},
        {"\x1B[1mbold\x1B[0m\n", false, kTextKindText},
        {"ab\x01\x02", false, kTextKindBinary},
        {std::string("a\0b", 3), false, kTextKindBinary},
        {"\x7F", false, kTextKindBinary},
        {std::string("a\0n\0y\0", 6), true, kTextKindUnicode},
        // The platform's statistical guess alone never makes an 8-bit text Unicode.
        {"anything", true, kTextKindText},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyTextSample(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size(),
                                     c.unicode),
                  c.kind)
            << c.bytes;
}

TEST(PathTextTest, PartsJoinsAndCase) {
    EXPECT_EQ(PathFileNamePart("C:\\a/b"), "b");
    EXPECT_EQ(PathFileNamePart("C:\\a\\"), "");
    // The directory part comes without its separator. A drive root and a bare name both give an
    // empty string, so a walk up through the parents ends there.
    EXPECT_EQ(PathDirectoryPart("C:\\Projects"), "C:");
    EXPECT_EQ(PathDirectoryPart("C:\\"), "");
    EXPECT_EQ(PathDirectoryPart("C:/"), "");
    EXPECT_EQ(PathDirectoryPart("name"), "");
    // A separator is added only where the left part is not empty and does not already end in one.
    EXPECT_EQ(JoinPath("C:\\", "x"), "C:\\x");
    EXPECT_EQ(JoinPath("C:\\a", "x"), "C:\\a\\x");
    EXPECT_EQ(JoinPath("", "x"), "x");
    // Holds only if letters are compared in lower case: "[" is 0x5B, which lies before "a" (0x61)
    // but after "A" (0x41).
    EXPECT_TRUE(LessNoCase("[", "A"));
    // Bytes are compared as unsigned: 0xE9 is 233 and sorts after "z" (122), while as a signed
    // char it would be negative and sort first.
    EXPECT_FALSE(LessNoCase("\xE9", "z"));
    EXPECT_TRUE(EqualNoCase("AbC", "aBc"));
    EXPECT_FALSE(EqualNoCase("AbC", "aBcd"));
    // Only the letters a to z change; the byte 0xE9 stays, so the result does not depend on a code
    // page.
    EXPECT_EQ(UpperText("a\xE9z"), "A\xE9Z");
    // Only the last part of the path counts, up to its dot, without trailing blanks and in any
    // letter case; "lpt9 .log" is therefore LPT9.
    for (const char* device : {"C:\\x\\NUL", "C:\\x\\con.txt", "aux", "C:/x/COM1.c", "lpt9 .log", "C:\\Prn"})
        EXPECT_TRUE(NamesDevice(device)) << device;
    // A device name as a folder does not count, nor does a longer name that merely begins like
    // one. COM and LPT need exactly one digit, so "COM" and "com10" are ordinary files.
    for (const char* file : {"C:\\x\\null", "C:\\NUL\\x.c", "com10", "COM", "lptx", "C:\\x\\connect.c", ""})
        EXPECT_FALSE(NamesDevice(file)) << file;
}

// The check-out state lives in the read-only and archive attributes; Wine cannot
// clear the archive bit, so the rules are checked here on the values themselves.
TEST(AttributeRulesTest, WritableClearsReadOnlyAndArchiveReadOnlySetsBoth) {
    const unsigned long RO = kAttributeReadOnly, H = kAttributeHidden, S = kAttributeSystem,
                        A = kAttributeArchive, N = kAttributeNormal, D = kAttributeDirectory,
                        NCI = kAttributeNotContentIndexed;
    // Writable takes read-only and archive away, read-only adds both. NORMAL is valid only alone:
    // it stands in when no other bit is left, as for RO | A made writable, and disappears as soon
    // as a bit is set, as for N made read-only.
    struct Case {
        unsigned long current, writable, read_only;
    } cases[] = {
        {A, N, RO | A},                     // a file as the system leaves it after a write
        {RO | A, N, RO | A},                // checked in
        {RO, N, RO | A},                    // checked in, archive bit cleared by a backup
        {N, N, RO | A},                     // no attribute at all is given as NORMAL
        {H | RO | A, H, H | RO | A},        // other attributes are kept
        {S | NCI | A, S | NCI, S | NCI | RO | A},
        {D | A, N, RO | A},                 // attributes the call does not take are dropped
    };
    for (const Case& c : cases) {
        // The streamed std::hex prints the failing attribute value in hexadecimal, where the
        // single bits can be read off.
        EXPECT_EQ(AttributesForWritable(c.current), c.writable) << std::hex << c.current;
        EXPECT_EQ(AttributesForReadOnly(c.current), c.read_only) << std::hex << c.current;
    }
}
