// The update file as the maker's server publishes it, and as a broken page may look.
#include "ui/UpdateReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One question to the parsed text and its expected answer; a null value and an empty one are
// different expectations.
struct Lookup {
    const char* section;
    const char* key;
    const char* value; // nullptr: not there at all
};

struct Case {
    const char* name;
    // A std::string and not a char pointer, because one of the texts contains a NUL byte.
    std::string text;
    std::vector<Lookup> lookups;
};

// The NUL in the second line would end a C string early. The table therefore takes the length from
// sizeof, less 1 for the literal's own terminator, and expects the version after the binary line
// to be found.
const char kBinary[] = "[Pendra]\n\0\xff=\x01\nversion=6\n";

TEST(UpdateReader, ReadsSectionsAndKeysAsPublished) {
    // Two rules meet in the row with the lone bracket: "[" opens the section with the empty name
    // just as "[]" does, and a repeated section starts afresh. So k=v is dropped and k gives "w".
    const std::vector<Case> cases = {
        {"plain", "[Pendra]\nversion=1.0.0.0\n", {{"Pendra", "version", "1.0.0.0"}}},
        {"CR LF and blank lines",
         "\r\n[Pendra]\r\n\r\n   \r\nversion=1.2.3.4\r\nurl=http://x/\r\n",
         {{"Pendra", "version", "1.2.3.4"}, {"Pendra", "url", "http://x/"}}},
        {"comments anywhere",
         "# top\n; also\n[Pendra]\n# version=9\n;version=8\nversion=2.0.0.0\n#end",
         {{"Pendra", "version", "2.0.0.0"}, {"Pendra", "# version", nullptr}}},
        {"blanks around = keep the key apart",
         "[Pendra]\nversion = 1.0.0.0\n",
         {{"Pendra", "version", nullptr}, {"Pendra", "version ", " 1.0.0.0"}}},
        {"the line is trimmed, the parts are not",
         "  [Pendra]  \n\t version=1.0 \t\n",
         {{"Pendra", "version", "1.0"}}},
        {"keys before the first section are ignored",
         "version=0.0.0.1\n[Pendra]\nother=1\n",
         {{"Pendra", "version", nullptr}, {"", "version", nullptr}, {"Pendra", "other", "1"}}},
        {"a repeated section starts afresh",
         "[Pendra]\nversion=1\nold=x\n[Other]\nversion=7\n[Pendra]\nversion=2\n",
         {{"Pendra", "version", "2"}, {"Pendra", "old", nullptr}, {"Other", "version", "7"}}},
        {"a later key wins", "[Pendra]\nversion=1\nversion=3\n", {{"Pendra", "version", "3"}}},
        {"names are case-sensitive",
         "[pendra]\nversion=1\n[Pendra]\nVersion=2\n",
         {{"Pendra", "version", nullptr}, {"pendra", "version", "1"}, {"Pendra", "Version", "2"}}},
        {"a line without = has an empty key", "[Pendra]\njust text\n", {{"Pendra", "", "just text"}}},
        {"the first = splits", "[Pendra]\nversion=a=b\n", {{"Pendra", "version", "a=b"}}},
        {"an HTML page is no update file",
         "<html><body>[Pendra] version=1</body></html>\n",
         {{"Pendra", "version", nullptr}}},
        {"an empty section name and a lone bracket", "[]\nk=v\n[\nk=w\n", {{"", "k", "w"}}},
        {"no final line feed", "[Pendra]\nversion=5", {{"Pendra", "version", "5"}}},
        {"empty text", "", {{"Pendra", "version", nullptr}}},
        {"binary bytes", std::string(kBinary, sizeof(kBinary) - 1), {{"Pendra", "version", "6"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUpdateReader reader;
        reader.Parse(c.text);
        for (const Lookup& l : c.lookups) {
            SCOPED_TRACE(std::string(l.section) + " / " + l.key);
            // GetValue returns an empty string for a missing key, so only HasValue can tell a
            // missing key from an empty value.
            EXPECT_EQ(l.value != nullptr, reader.HasValue(l.section, l.key));
            EXPECT_EQ(l.value ? l.value : "", reader.GetValue(l.section, l.key));
        }
    }
}

// Parse replaces the former contents and does not merge into them, so one reader can be used for
// several texts.
TEST(UpdateReader, ParsingAgainForgetsTheFormerText) {
    CUpdateReader reader;
    reader.Parse("[Pendra]\nversion=1\n");
    reader.Parse("[Other]\nx=1\n");
    EXPECT_FALSE(reader.HasValue("Pendra", "version"));
}

TEST(UpdateReader, AVeryLongLineIsKeptWhole) {
    // 1 << 20 is 1048576 characters, so a reader that cut lines at some fixed buffer size would
    // return a shorter value.
    std::string value(1 << 20, 'v');
    CUpdateReader reader;
    reader.Parse("[Pendra]\nversion=" + value + "\n");
    EXPECT_EQ(value, reader.GetValue("Pendra", "version"));
}

} // namespace
