// The per-file lines of cvs's output that decide how a file of a request ended.
#include "operations/FileReports.h"

#include <gtest/gtest.h>

namespace {

// The table rows fill these flags by position, so their order is part of the data: {true, false,
// false, true} means a conflict and a file in the way. Adding or moving a field changes the
// meaning of each row without a compile error.
struct Expected {
    bool conflict, unknown, stillThere, inTheWay;
};

TEST(FileReportsTest, EachLineKindNamesItsFile) {
    struct Case {
        const char* output;
        const char* errors;
        const char* name;
        Expected expected;
    } cases[] = {
        {"C main.c\n", "", "main.c", {true, false, false, false}},
        {"", "rcsmerge: warning: conflicts during merge\ncvs update: conflicts found in main.c\n", "MAIN.C",
         {true, false, false, false}},
        {"", "cvs update: nothing known about `ghost.txt'\n", "ghost.txt", {false, true, false, false}},
        {"", "cvs edit: nothing known about notes.txt\r\n", "notes.txt", {false, true, false, false}},
        {"", "cvs [edit aborted]: no such file loose.txt; ignored\n", "loose.txt", {false, true, false, false}},
        {"", "cvs server: sub/old.c is not (any longer) pertinent\n", "C:\\w\\sub\\old.c",
         {false, true, false, false}},
        {"", "cvs remove: file `guide.txt' still in working directory\n", "guide.txt",
         {false, false, true, false}},
        {"C a.c\n", "cvs update: move away `a.c'; it is in the way\n", "a.c", {true, false, false, true}},
        // Lines about one file say nothing about its neighbours.
        {"C main.c\nU b.txt\nM c.txt\n", "", "b.txt", {false, false, false, false}},
        {"", "cvs update: nothing known about `ghost.txt'\n", "host.txt", {false, false, false, false}},
        // Ordinary update letters and a file merely named like a message are no reports.
        {"U nothing known about\nP C\n", "", "C", {false, false, false, false}},
    };
    for (const Case& c : cases) {
        // A name with no line of its own yields a report with all four flags false, so the lookup
        // needs no separate "not found" result.
        FileReport report = FindFileReport(ReadFileReports(c.output, c.errors), c.name);
        EXPECT_EQ(report.conflict, c.expected.conflict) << c.output << c.errors;
        EXPECT_EQ(report.unknown, c.expected.unknown) << c.output << c.errors;
        EXPECT_EQ(report.stillThere, c.expected.stillThere) << c.output << c.errors;
        EXPECT_EQ(report.inTheWay, c.expected.inTheWay) << c.output << c.errors;
    }
}

// The worse outcome stands second in the first pair and first in the next two, so the result
// cannot depend on the order of the arguments.
TEST(FileReportsTest, WorstOutcomeWins) {
    EXPECT_EQ(WorseOutcome(FileOutcome::Done, FileOutcome::Conflict), FileOutcome::Conflict);
    EXPECT_EQ(WorseOutcome(FileOutcome::Failed, FileOutcome::NotControlled), FileOutcome::Failed);
    EXPECT_EQ(WorseOutcome(FileOutcome::Cancelled, FileOutcome::Failed), FileOutcome::Cancelled);
    EXPECT_EQ(WorseOutcome(FileOutcome::Done, FileOutcome::Done), FileOutcome::Done);
}

} // namespace
