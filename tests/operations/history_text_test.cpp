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

TEST(ToolCommandLine, ProgramsPlaceholdersAndQuoting) {
    const std::vector<std::string> one = {"C:\\w\\CVS\\Diff\\a.c.1.2"};
    const std::vector<std::string> two = {"C:\\w\\CVS\\Diff\\a.c.1.3", "C:\\w\\CVS\\Diff\\a.c.1.2"};
    const std::string work = "C:\\w\\a.c";
    struct Case {
        const char* tool;
        const std::vector<std::string>* copies;
        ToolLaunch kind;
        const char* line;
    } cases[] = {
        {"c:\\tools\\merge.exe %1 %2", &one, ToolLaunch::DiffWithLocal,
         "\"c:\\tools\\merge.exe\"  \"C:\\w\\a.c\" \"C:\\w\\CVS\\Diff\\a.c.1.2\" "},
        {"c:\\tools\\merge.exe", &one, ToolLaunch::DiffWithLocal,
         "\"c:\\tools\\merge.exe\" \"C:\\w\\CVS\\Diff\\a.c.1.2\"  \"C:\\w\\a.c\""},
        {"  merge.exe /x %1  ", &one, ToolLaunch::DiffWithLocal,
         "\"merge.exe /x\" \"C:\\w\\a.c\" \"C:\\w\\CVS\\Diff\\a.c.1.2\" "},
        {"merge.exe %2", &one, ToolLaunch::DiffWithLocal,
         "\"merge.exe\" \"C:\\w\\CVS\\Diff\\a.c.1.2\"  \"C:\\w\\a.c\""},
        {"merge.exe %2 -o %1", &one, ToolLaunch::DiffWithLocal,
         "\"merge.exe\"  \"C:\\w\\CVS\\Diff\\a.c.1.2\"  -o \"C:\\w\\a.c\""},
        {"merge.exe %1 %2", &two, ToolLaunch::Diff,
         "\"merge.exe\" \"C:\\w\\CVS\\Diff\\a.c.1.3\" \"C:\\w\\CVS\\Diff\\a.c.1.2\" "},
        {"c:\\windows\\notepad.exe %1 %2", &one, ToolLaunch::Editor,
         "\"c:\\windows\\notepad.exe\" \"C:\\w\\CVS\\Diff\\a.c.1.2\" "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.line, BuildToolCommandLine(c.tool, *c.copies, work, c.kind)) << c.tool;
}

TEST(ToolCommandLine, AWorkingFileNamedWithAPlaceholderIsNotFilledAgain) {
    EXPECT_EQ("\"m.exe\"  \"C:\\%2\\a.c\" \"r\" ", BuildToolCommandLine("m.exe %1 %2", {"r"}, "C:\\%2\\a.c",
                                                                      ToolLaunch::DiffWithLocal));
}

TEST(CommentText, LineBreaksBecomeTheEditBoxsAndComeBackUnchanged) {
    const char* comments[] = {"one line", "line one\nline two\n\nline four", "\nleading and trailing\n",
                              "a\r\nwindows line", ""};
    for (const char* comment : comments) {
        std::string shown = CommentForEditBox(comment);
        EXPECT_EQ(std::string::npos, shown.find("\r\r")) << comment;
        for (size_t at = shown.find('\n'); at != std::string::npos; at = shown.find('\n', at + 1))
            EXPECT_TRUE(at > 0 && shown[at - 1] == '\r') << comment;
    }
    EXPECT_EQ("line one\r\nline two\r\n\r\nline four", CommentForEditBox("line one\nline two\n\nline four"));
    EXPECT_EQ("line one\nline two\n\nline four", CommentFromEditBox("line one\r\nline two\r\n\r\nline four"));
    EXPECT_EQ("\nleading\n", CommentFromEditBox(CommentForEditBox("\nleading\n")));
}

TEST(ByteCount, FilesOfFourGibibytesAndMoreShowTheirWholeSize) {
    EXPECT_EQ("0 bytes", FormatByteCount(0));
    EXPECT_EQ("4294967295 bytes", FormatByteCount(0xFFFFFFFFull));
    EXPECT_EQ("4294967296 bytes", FormatByteCount(0x100000000ull));
    EXPECT_EQ("5368709120 bytes", FormatByteCount(5ull << 30));
}

} // namespace
