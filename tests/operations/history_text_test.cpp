// The orders and texts of the history window: revision order, the tool command lines and
// the comment's way into the edit box and back.
#include "ui/HistoryText.h"

#include <gtest/gtest.h>

namespace {

TEST(RevisionOrder, NumbersCompareAsIntegersPartByPart) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"1.9", "1.10", -1}, {"1.10", "1.9", 1},   {"1.2", "1.2", 0},         {"1.2", "1.2.0", 0},
        {"1.2.2.1", "1.3", -1}, {"2.1", "1.99", 1}, {"1.1.1.1.5", "1.1.1.1.2", 0}, // a fifth part is not read
        {"", "1.1", -1},     {"x", "0", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.order, CompareRevisionNumbers(c.a, c.b)) << c.a << " vs " << c.b;
}

// The files a test's file system holds: the program of a setting written without quotes is
// found by them.
bool KnownFile(const std::string& path) {
    // The match is exact. The first path carries ".exe" while the settings below write only
    // "bcomp", so the splitter finds it only by also trying the name with that ending. The second
    // is a program without any extension.
    return path == "C:\\Program Files\\Beyond\\bcomp.exe" || path == "C:\\tools\\merge";
}

TEST(ToolCommandLine, TheProgramIsTheQuotedPathOrTheFirstWordsNamingAFile) {
    struct Case {
        const char* setting;
        const char* program;
        const char* arguments;
    } cases[] = {
        {"C:\\tools\\merge.exe /x %1", "C:\\tools\\merge.exe", "/x %1"},
        {"  \"C:\\Program Files\\Merge It\\merge.exe\"   -a %1 -b %2 ", "C:\\Program Files\\Merge It\\merge.exe",
         "-a %1 -b %2"},
        {"C:\\Program Files\\Merge It\\merge.exe -a %1", "C:\\Program Files\\Merge It\\merge.exe", "-a %1"},
        {"C:\\Program Files\\Beyond\\bcomp /title \"left side\" %1 %2", "C:\\Program Files\\Beyond\\bcomp",
         "/title \"left side\" %1 %2"},
        {"C:\\tools\\merge --wait %2", "C:\\tools\\merge", "--wait %2"},
        {"C:\\tools\\merge.BAT %2 %1", "C:\\tools\\merge.BAT", "%2 %1"},
        {"diff -u %1 %2", "diff", "-u %1 %2"},
        {"VazErerezidIdezaz.Exe", "VazErerezidIdezaz.Exe", ""},
        {"C:\\unknown tool\\x %1", "C:\\unknown", "tool\\x %1"},
        {"%1 %2", "", ""},
        {"\"C:\\unclosed\\merge.exe %1", "C:\\unclosed\\merge.exe %1", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        ToolTemplate tool = SplitToolTemplate(c.setting, KnownFile);
        EXPECT_EQ(c.program, tool.program) << c.setting;
        EXPECT_EQ(c.arguments, tool.arguments) << c.setting;
    }
}

// The program is put in quotes in each row. A path with a blank gets quotes of its own unless the
// setting already has them around the placeholder, as in --left="%1". A file whose placeholder is
// missing is appended at the end, so "merge.exe %2" still receives both files.
TEST(ToolCommandLine, OptionsStayInPlaceAndPlaceholdersAreFilledOnce) {
    const std::vector<std::string> one = {"C:\\w\\CVS\\Diff\\a.c.1.2"};
    // The order matters: for Diff the first copy fills %1 and the second fills %2.
    const std::vector<std::string> two = {"C:\\w\\CVS\\Diff\\a.c.1.3", "C:\\w\\CVS\\Diff\\a.c.1.2"};
    const std::vector<std::string> blank = {"C:\\my work\\CVS\\Diff\\a.c.1.2"};
    const std::string work = "C:\\w\\a.c", blankWork = "C:\\my work\\a.c";
    struct Case {
        const char* tool;
        const std::vector<std::string>* copies;
        // Null selects placeholderWork, declared after the table.
        const std::string* working;
        // DiffWithLocal puts the working file in %1 and the copy in %2, but with no placeholder at
        // all the copy comes first. Editor opens only the copy: it takes the place of %1, %2
        // disappears, and the working file is not used.
        ToolLaunch kind;
        const char* line;
    } cases[] = {
        {"c:\\tools\\merge.exe %1 %2", &one, &work, ToolLaunch::DiffWithLocal,
         "\"c:\\tools\\merge.exe\" C:\\w\\a.c C:\\w\\CVS\\Diff\\a.c.1.2"},
        {"c:\\tools\\merge.exe", &one, &work, ToolLaunch::DiffWithLocal,
         "\"c:\\tools\\merge.exe\" C:\\w\\CVS\\Diff\\a.c.1.2 C:\\w\\a.c"},
        {"  merge.exe /x %1  ", &one, &work, ToolLaunch::DiffWithLocal,
         "\"merge.exe\" /x C:\\w\\a.c C:\\w\\CVS\\Diff\\a.c.1.2"},
        {"merge.exe %2", &one, &work, ToolLaunch::DiffWithLocal, "\"merge.exe\" C:\\w\\CVS\\Diff\\a.c.1.2 C:\\w\\a.c"},
        {"merge.exe %2 -o %1", &one, &work, ToolLaunch::DiffWithLocal,
         "\"merge.exe\" C:\\w\\CVS\\Diff\\a.c.1.2 -o C:\\w\\a.c"},
        {"C:\\Program Files\\Merge It\\merge.exe -a %1 -b %2 --wait", &blank, &blankWork, ToolLaunch::DiffWithLocal,
         "\"C:\\Program Files\\Merge It\\merge.exe\" -a \"C:\\my work\\a.c\" -b \"C:\\my work\\CVS\\Diff\\a.c.1.2\" --wait"},
        {"\"C:\\Program Files\\Merge It\\merge.exe\" --left=\"%1\" \"%2\"", &blank, &blankWork,
         ToolLaunch::DiffWithLocal,
         "\"C:\\Program Files\\Merge It\\merge.exe\" --left=\"C:\\my work\\a.c\" \"C:\\my work\\CVS\\Diff\\a.c.1.2\""},
        {"C:\\Program Files\\Beyond\\bcomp /ro %2", &blank, &blankWork, ToolLaunch::DiffWithLocal,
         "\"C:\\Program Files\\Beyond\\bcomp\" /ro \"C:\\my work\\CVS\\Diff\\a.c.1.2\" \"C:\\my work\\a.c\""},
        {"merge.exe %1 %2", &two, &work, ToolLaunch::Diff,
         "\"merge.exe\" C:\\w\\CVS\\Diff\\a.c.1.3 C:\\w\\CVS\\Diff\\a.c.1.2"},
        {"merge.exe -r %2", &two, &work, ToolLaunch::Diff,
         "\"merge.exe\" -r C:\\w\\CVS\\Diff\\a.c.1.2 C:\\w\\CVS\\Diff\\a.c.1.3"},
        {"merge.exe /two", &two, &work, ToolLaunch::Diff,
         "\"merge.exe\" /two C:\\w\\CVS\\Diff\\a.c.1.3 C:\\w\\CVS\\Diff\\a.c.1.2"},
        {"c:\\windows\\notepad.exe /a %1 %2", &one, &work, ToolLaunch::Editor,
         "\"c:\\windows\\notepad.exe\" /a C:\\w\\CVS\\Diff\\a.c.1.2"},
        // A working-file path holding "%2" is not filled again.
        {"m.exe %1 %2", &one, nullptr, ToolLaunch::DiffWithLocal, "\"m.exe\" C:\\%2\\a.c C:\\w\\CVS\\Diff\\a.c.1.2"},
    };
    // Filling %1 puts this path, with its own "%2", into the line. A second pass over the result
    // would wrongly turn it into C:\\C:\\w\\CVS\\Diff\\a.c.1.2\\a.c.
    const std::string placeholderWork = "C:\\%2\\a.c";
    for (const Case& c : cases) {
        ToolCommand command = BuildToolCommand(c.tool, *c.copies, c.working ? *c.working : placeholderWork, c.kind,
                                               KnownFile);
        EXPECT_EQ(c.line, command.commandLine) << c.tool;
    }
}

// The edit box needs CR LF where the comment has LF. The sample that already holds CR LF must not
// get a second CR.
TEST(CommentText, LineBreaksBecomeTheEditBoxsAndComeBackUnchanged) {
    const char* comments[] = {"one line", "line one\nline two\n\nline four", "\nleading and trailing\n",
                              "a\r\nwindows line", ""};
    for (const char* comment : comments) {
        std::string shown = CommentForEditBox(comment);
        EXPECT_EQ(std::string::npos, shown.find("\r\r")) << comment;
        // Visits each LF in turn. The test for at > 0 comes first because the character before
        // position 0 does not exist.
        for (size_t at = shown.find('\n'); at != std::string::npos; at = shown.find('\n', at + 1))
            EXPECT_TRUE(at > 0 && shown[at - 1] == '\r') << comment;
    }
    EXPECT_EQ("line one\r\nline two\r\n\r\nline four", CommentForEditBox("line one\nline two\n\nline four"));
    EXPECT_EQ("line one\nline two\n\nline four", CommentFromEditBox("line one\r\nline two\r\n\r\nline four"));
    // Line breaks at both ends must survive the round trip, so neither direction may trim the
    // text.
    EXPECT_EQ("\nleading\n", CommentFromEditBox(CommentForEditBox("\nleading\n")));
}

// The values lie on both sides of the 32-bit limit. Cut to 32 bits, 4294967296 would show as 0 and
// 5368709120 as 1073741824. The number is printed in full, without separators or larger units.
TEST(ByteCount, FilesOfFourGibibytesAndMoreShowTheirWholeSize) {
    EXPECT_EQ("0 bytes", FormatByteCount(0));
    EXPECT_EQ("4294967295 bytes", FormatByteCount(0xFFFFFFFFull));
    EXPECT_EQ("4294967296 bytes", FormatByteCount(0x100000000ull));
    EXPECT_EQ("5368709120 bytes", FormatByteCount(5ull << 30));
}

} // namespace
