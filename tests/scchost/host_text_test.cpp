// scchost's portable part: the command language, the names it prints and the PNG writer.
#include "HostText.h"
#include "PngWriter.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>

using namespace scchost;

// Quotes may open and close inside a word and only keep its blanks together, so a"b c"d is the one
// word ab cd. Inside quotes a doubled quote stands for one quote character, and a backslash is an
// ordinary character. An empty pair still makes a word. "#" starts a comment only where a word
// would begin, so a#b stays whole.
TEST(HostText, SplitsWordsWithQuotesAndComments) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    } cases[] = {
        {"", {}},
        {"   # only a comment", {}},
        {"checkin a.c b.c", {"checkin", "a.c", "b.c"}},
        {"  checkin\t\"C:\\My Files\\a.c\"  ", {"checkin", "C:\\My Files\\a.c"}},
        {"checkin a.c -m \"say \"\"hi\"\"\" # why", {"checkin", "a.c", "-m", "say \"hi\""}},
        {"echo a\"b c\"d", {"echo", "ab cd"}},
        {"echo \"\"", {"echo", ""}},
        {"echo a#b", {"echo", "a#b"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words;
        std::string error;
        EXPECT_TRUE(SplitWords(c.line, words, error)) << c.line;
        EXPECT_EQ(c.words, words) << c.line;
    }
    std::vector<std::string> words;
    std::string error;
    // The quote is still open at the end of the line, which is an error and not a word that ends
    // there.
    EXPECT_FALSE(SplitWords("checkin \"a.c", words, error));
    EXPECT_EQ("unterminated quote", error);
}

// Each command has its own number of arguments and its own options, while echo accepts any words.
// The first argument of populate must name a command of the API. The result after --expect is
// checked while parsing, in either case and without needing its SCC_ prefix.
TEST(HostText, ParsesCommandsAgainstTheTable) {
    struct Case {
        std::vector<std::string> words;
        bool ok;
        // Only a part of the message, looked for when ok is false, so the rest of the wording may
        // change without breaking a row.
        const char* errorPart;
    } cases[] = {
        {{"checkin", "a.c", "-m", "fix", "--keep"}, true, ""},
        {{"get", "src", "--recursive", "--all"}, true, ""},
        {{"status"}, true, ""},
        {{"echo", "-m", "--whatever"}, true, ""},
        {{"populate", "uncheckout", "dir", "--dir"}, true, ""},
        {{"options", "checkin", "--ask"}, true, ""},
        {{"checkout", "x", "--expect", "e_nonspecificerror"}, true, ""},
        {{}, false, "no command"},
        {{"fetch", "a"}, false, "unknown command \"fetch\""},
        {{"rename", "a"}, false, "usage: rename OLD NEW"},
        {{"rename", "a", "b", "c"}, false, "wrong number of arguments"},
        {{"properties", "a", "--keep"}, false, "unknown option --keep of properties"},
        {{"checkin", "a", "-m"}, false, "-m needs a value"},
        {{"diff", "a", "--expect", "SCC_MAYBE"}, false, "--expect names no result"},
        {{"populate", "frob", "a"}, false, "is not a command of the API"},
    };
    for (const Case& c : cases) {
        HostCommand command;
        std::string error;
        // The row without words has no words[0] to print, hence the test for empty.
        EXPECT_EQ(c.ok, ParseCommand(c.words, command, error)) << (c.words.empty() ? "" : c.words[0]) << ": " << error;
        if (!c.ok) {
            EXPECT_NE(std::string::npos, error.find(c.errorPart)) << error;
        }
    }
    HostCommand command;
    std::string error;
    // "-m" takes the next word as its value, so "the fix" is not an argument. The arguments before
    // and after it are collected in order, and --keep takes no value.
    ASSERT_TRUE(ParseCommand({"checkin", "a.c", "-m", "the fix", "b.c", "--keep"}, command, error));
    EXPECT_EQ((std::vector<std::string>{"a.c", "b.c"}), command.args);
    EXPECT_EQ("the fix", command.Option("-m"));
    EXPECT_TRUE(command.Has("--keep"));
}

TEST(HostText, NamesResultsAndStatusBits) {
    EXPECT_EQ("SCC_OK", ResultName(0));
    EXPECT_EQ("SCC_I_OPERATIONCANCELED", ResultName(2));
    EXPECT_EQ("SCC_E_CONNECTIONFAILURE", ResultName(-29));
    // A code without a name is printed as eight hex digits. The cast through int makes it
    // negative, -2147467259, just as a 32-bit result arrives, even where long is wider.
    EXPECT_EQ("0x80004005", ResultName(static_cast<long>(static_cast<int>(0x80004005u))));
    long code = 1;
    // Case does not matter, and the prefix may be missing, as "OK" shows next.
    EXPECT_TRUE(ResultFromName("scc_e_filenotexist", code));
    EXPECT_EQ(-28, code);
    EXPECT_TRUE(ResultFromName("OK", code));
    EXPECT_EQ(0, code);
    // A prefix with nothing after it names no result.
    EXPECT_FALSE(ResultFromName("SCC_E_", code));

    // The names list the bits from the lowest up: 0x1003 is 0x0001, 0x0002 and 0x1000, so
    // controlled, checked-out and out-by-user. A bit without a name is printed as hex and does not
    // change the glyph. -1 has all bits set and must be recognised before they are looked at, or
    // it would list every name.
    struct Case {
        long status;
        const char* names;
        const char* glyph;
    } cases[] = {
        {-1, "invalid", "?"},
        {0, "not-controlled", "-"},
        {0x0001, "controlled", "checked in"},
        {0x1003, "controlled checked-out out-by-user", "checked out"},
        {0x0005, "controlled out-other", "checked out by another"},
        {0x1007, "controlled checked-out out-other out-by-user", "checked out (me and others)"},
        {0x0041, "controlled deleted", "deleted"},
        {0x10000 | 0x0001, "controlled 0x10000", "checked in"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.names, StatusNames(c.status)) << c.status;
        EXPECT_EQ(c.glyph, GlyphName(c.status)) << c.status;
    }
}

// An answer reads caption|id=value;id=value|button. The id and the button must be numbers, the "="
// is required, and an id of 70000, more than 16 bits can hold, is refused. The field list may be
// empty, but both "|" must be there.
TEST(HostText, WindowAnswersAndTheirValues) {
    DialogAnswer answer;
    std::string error;
    ASSERT_TRUE(ParseDialogAnswer("Connect to Repository/Module ...|1007={cvsroot};1040=mod|1", answer, error));
    EXPECT_EQ("Connect to Repository/Module ...", answer.caption);
    ASSERT_EQ(2u, answer.fields.size());
    EXPECT_EQ(1007, answer.fields[0].first);
    // Parsing leaves the braces alone; ExpandAnswerText replaces them in a separate step.
    EXPECT_EQ("{cvsroot}", answer.fields[0].second);
    EXPECT_EQ(1, answer.button);
    ASSERT_TRUE(ParseDialogAnswer("Checkin Comments||2", answer, error));
    // The same answer object is used again, so this also shows that parsing clears the two fields
    // of the call before.
    EXPECT_TRUE(answer.fields.empty());
    EXPECT_EQ(2, answer.button);
    // A caption may itself hold a "|" only before the fields; the button is last.
    for (const char* bad : {"caption only", "|1008=x|1", "c|1008=x|OK", "c|x=1|1", "c|1008|1", "c|=x|1", "c|70000=x|1"})
        EXPECT_FALSE(ParseDialogAnswer(bad, answer, error)) << bad;

    std::map<std::string, std::string> values = {{"password", "pw"}, {"module", "top/sub"}};
    std::string out, missing;
    EXPECT_TRUE(ExpandAnswerText("{module}-{password}", values, out, missing));
    EXPECT_EQ("top/sub-pw", out);
    // A brace that is not closed is ordinary text and no error.
    EXPECT_TRUE(ExpandAnswerText("no braces {here", values, out, missing));
    EXPECT_EQ("no braces {here", out);
    // An unknown name makes the call fail and is returned without its braces.
    EXPECT_FALSE(ExpandAnswerText("{comment}", values, out, missing));
    EXPECT_EQ("comment", missing);
}

// A source names the place to read the password from. Plain words such as "secret123" are refused,
// and so is a prefix with nothing after it. Only the first colon splits the text, so the drive
// colon in file:C:\\pw.txt stays in the name.
TEST(HostText, PasswordSourcesAndMaskedRoots) {
    PasswordSource source;
    std::string error;
    EXPECT_TRUE(ParsePasswordSource("env:CVS_PW", source, error));
    EXPECT_EQ(PasswordSource::Kind::Env, source.kind);
    EXPECT_EQ("CVS_PW", source.name);
    EXPECT_TRUE(ParsePasswordSource("file:C:\\pw.txt", source, error));
    EXPECT_EQ("C:\\pw.txt", source.name);
    EXPECT_TRUE(ParsePasswordSource("stdin", source, error));
    for (const char* bad : {"", "env:", "file:", "pw", "secret123"})
        EXPECT_FALSE(ParsePasswordSource(bad, source, error)) << bad;
    // The CR goes together with the LF, so neither ends up in the password.
    EXPECT_EQ("pw", FirstLine("pw\r\nrest"));
    EXPECT_EQ("pw", FirstLine("pw"));

    // Only the text between the user's colon and the "@" is hidden, always as four stars, so its
    // length does not show either. An "@" inside the path, as in /cvs/we@ird, hides nothing.
    struct Case {
        const char* root;
        const char* shown;
    } cases[] = {
        {":pserver:alice:s3cret@host:/cvs", ":pserver:alice:****@host:/cvs"},
        {":pserver:alice@host:/cvs", ":pserver:alice@host:/cvs"},
        {":pserver:host:/cvs/we@ird", ":pserver:host:/cvs/we@ird"},
        {"alice:pw@host:/cvs", "alice:****@host:/cvs"},
        {":local:/var/cvs", ":local:/var/cvs"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.shown, MaskCvsRoot(c.root)) << c.root;
}

TEST(PngWriter, WritesAPictureThatInflatesToItsRows) {
    std::string path = std::string(PENDRA_BINARY_DIR) + "/host_text_test.png";
    std::vector<uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30}; // 2 x 2
    ASSERT_TRUE(WritePng(path, 2, 2, rgb));
    // 3 x 2 pixels need 18 bytes but only 12 are given, so the sizes do not match and the writer
    // must refuse.
    EXPECT_FALSE(WritePng(path + ".bad", 3, 2, rgb));
    std::ifstream in(path, std::ios::binary);
    std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The signature takes 8 bytes, the IHDR chunk 25 (length 4, name 4, data 13, checksum 4) and
    // an empty chunk 12.
    ASSERT_GT(png.size(), 8u + 25 + 12);
    EXPECT_EQ(std::string("\x89PNG\r\n\x1a\n", 8), png.substr(0, 8));
    // The name follows the signature and the four length bytes, 8 + 4 = 12.
    EXPECT_EQ("IHDR", png.substr(12, 4));
    size_t idat = png.find("IDAT");
    ASSERT_NE(std::string::npos, idat);
    // The four bytes before the name hold the length of the data, highest byte first. The casts to
    // uint8_t matter where char is signed: a byte above 127 would otherwise set all the higher
    // bits.
    uint32_t length = (uint8_t)png[idat - 4] << 24 | (uint8_t)png[idat - 3] << 16 | (uint8_t)png[idat - 2] << 8 |
                      (uint8_t)png[idat - 1];
    // Each of the two rows has one filter byte and 2 x 3 colour bytes.
    std::vector<uint8_t> raw(2 * 7);
    uLongf rawSize = raw.size();
    ASSERT_EQ(Z_OK, uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(&png[idat + 4]), length));
    // The 0 at the start of each row is its filter byte, meaning that the pixels follow unchanged.
    EXPECT_EQ((std::vector<uint8_t>{0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 255, 10, 20, 30}), raw);
    // The checksum covers the four bytes of the name and the data but not the length field, hence
    // length + 4. The stored value comes right after the data.
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(&png[idat]), length + 4);
    uint32_t stored = (uint8_t)png[idat + 4 + length] << 24 | (uint8_t)png[idat + 5 + length] << 16 |
                      (uint8_t)png[idat + 6 + length] << 8 | (uint8_t)png[idat + 7 + length];
    EXPECT_EQ(crc, stored);
    std::remove(path.c_str());
}
