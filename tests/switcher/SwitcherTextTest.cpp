// The switcher's text rules, natively under the sanitizers: IconDll values and cut names.
#include "SwitcherText.h"

#include <gtest/gtest.h>

namespace {
TEST(SwitcherText, IconDllValues) {
    // The flag ok is false only where no library is left, and both outputs are checked even then:
    // ",5" gives an empty library with 5. The number falls back to 1 when it is missing, zero or
    // too large.
    struct Case {
        const char* value;
        const char* library;
        int number;
        bool ok;
    } cases[] = {
        {"C:\\p\\icons.dll,5", "C:\\p\\icons.dll", 5, true},
        {"C:\\p\\icons.dll;5", "C:\\p\\icons.dll", 5, true},
        {"C:\\p\\icons.dll", "C:\\p\\icons.dll", 1, true},         // no number: the first icon
        {"C:\\p\\icons.dll,", "C:\\p\\icons.dll", 1, true},
        {"C:\\p\\icons.dll , 12 ", "C:\\p\\icons.dll", 12, true},
        {"C:\\a,b\\icons.dll", "C:\\a,b\\icons.dll", 1, true},     // a comma inside the path
        {"C:\\p\\icons.dll,-3", "C:\\p\\icons.dll,-3", 1, true},   // not a number: part of the path
        {"C:\\p\\icons.dll,0", "C:\\p\\icons.dll", 1, true},
        {"C:\\p\\icons.dll,70000", "C:\\p\\icons.dll", 1, true},   // beyond 16 bits
        {"C:\\p\\icons.dll,99999999999999999999", "C:\\p\\icons.dll", 1, true},
        {",5", "", 5, false},
        {"", "", 1, false},
    };
    for (const Case& c : cases) {
        // Fresh for each row, so that values left by the row before cannot pass for a result.
        IconLocation location;
        EXPECT_EQ(ParseIconDll(c.value, location), c.ok) << c.value;
        EXPECT_EQ(location.library, c.library) << c.value;
        EXPECT_EQ(location.number, c.number) << c.value;
    }
}

// Takes each byte from 0x80 up as the first half of a pair, so the result does not hang on the
// machine's code page. The parameter must be unsigned: as a signed char, 0x81 would be negative
// and fail the test.
bool EveryHighByteLeads(unsigned char c) { return c >= 0x80; }

TEST(SwitcherText, FitTextCutsWithAMarkAndNeverSplitsACharacter) {
    EXPECT_EQ(FitText("short", 10), "short");
    EXPECT_EQ(FitText("exactly10!", 10), "exactly10!");
    // Eleven bytes against a limit of 10: the mark takes 3, so 7 bytes of text stay, the space
    // included.
    EXPECT_EQ(FitText("eleven char", 10), "eleven ...");
    EXPECT_EQ(FitText(std::string(1000, 'x'), 127).size(), 127u);
    // The mark alone fills a limit of 3; at 0 even the mark is left out.
    EXPECT_EQ(FitText("abcdef", 3), "...");
    EXPECT_EQ(FitText("abcdef", 0), "");
    // "ab" then double-byte characters: the cut falls before a lead byte, never after it.
    std::string wide = "ab\x81\x41\x82\x42\x83\x43";
    // Of 7 bytes the mark takes 3, and the 4 left hold "ab" and one whole pair.
    EXPECT_EQ(FitText(wide, 7, EveryHighByteLeads), "ab\x81\x41...");
    // Here 3 bytes are left, which would end on the lead byte 0x81, so the result is 5 bytes, one
    // under the limit.
    EXPECT_EQ(FitText(wide, 6, EveryHighByteLeads), "ab...");
    EXPECT_EQ(FitText(wide, 6), "ab\x81...");
}

// A registered provider's library is looked for where the loader would look, but never in
// the current folder: a relative SCCServerPath only below full-path folders.
TEST(SwitcherText, ProviderLibrariesAreLookedForOnlyInTheNamedFolders) {
    // The entries ".", "" and "bin" are not full paths and must give no candidate. The trailing
    // backslash of system32 must not be doubled.
    const std::vector<std::string> folders = {"C:\\Program Files\\Hopvane", ".", "", "bin", "C:\\Windows\\system32\\",
                                              "\\\\srv\\share"};
    // Candidates are expected in folder order. The ending .dll is added when the last part of the
    // name has no dot, so the dot in the folder "v1.2" does not count. "C:provider.dll" and
    // "\provider.dll" depend on the current folder or drive and give none.
    struct Case {
        const char* library;
        std::vector<std::string> candidates;
    } cases[] = {
        {"C:\\Tools\\provider.dll", {"C:\\Tools\\provider.dll"}},
        {"\\\\srv\\share\\provider.dll", {"\\\\srv\\share\\provider.dll"}},
        {"provider.dll",
         {"C:\\Program Files\\Hopvane\\provider.dll", "C:\\Windows\\system32\\provider.dll",
          "\\\\srv\\share\\provider.dll"}},
        {"provider", {"C:\\Program Files\\Hopvane\\provider.dll", "C:\\Windows\\system32\\provider.dll",
                      "\\\\srv\\share\\provider.dll"}},
        {"Vendor\\provider.dll",
         {"C:\\Program Files\\Hopvane\\Vendor\\provider.dll", "C:\\Windows\\system32\\Vendor\\provider.dll",
          "\\\\srv\\share\\Vendor\\provider.dll"}},
        {"v1.2\\provider", {"C:\\Program Files\\Hopvane\\v1.2\\provider.dll", "C:\\Windows\\system32\\v1.2\\provider.dll",
                            "\\\\srv\\share\\v1.2\\provider.dll"}},
        {"C:provider.dll", {}},
        {"\\provider.dll", {}},
        {"This shouln't be so! but who cares?",
         {"C:\\Program Files\\Hopvane\\This shouln't be so! but who cares?.dll",
          "C:\\Windows\\system32\\This shouln't be so! but who cares?.dll",
          "\\\\srv\\share\\This shouln't be so! but who cares?.dll"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProviderLibraryCandidates(c.library, folders), c.candidates) << c.library;
    // A semicolon inside quotes does not split, and the empty entry is dropped. The relative "rel"
    // stays in this list; ProviderLibraryCandidates is what passes over such folders.
    EXPECT_EQ(PathFolders("C:\\a;;\"D:\\b;c\";rel"), (std::vector<std::string>{"C:\\a", "D:\\b;c", "rel"}));
}
} // namespace
