// The texts a run produces for people, natively: the command echo with passwords masked and
// the error text taken out of cvs's output.
#include "engine/RunText.h"

#include <gtest/gtest.h>

namespace {

TEST(RunTextTest, APasswordInACvsRootIsMasked) {
    struct Case {
        const char* root;
        const char* shown;
    } cases[] = {
        {":pserver:alice:s3cret@cvs.example.org:/srv/cvs", ":pserver:alice:******@cvs.example.org:/srv/cvs"},
        {":pserver:alice:p@ss:w@cvs.example.org:2401/srv/cvs",
         ":pserver:alice:******@cvs.example.org:2401/srv/cvs"},
        {"alice:pw@host:/srv/cvs", "alice:******@host:/srv/cvs"},
        {":pserver:alice@cvs.example.org:/srv/cvs", ":pserver:alice@cvs.example.org:/srv/cvs"},
        {":pserver:cvs.example.org:/srv/cvs", ":pserver:cvs.example.org:/srv/cvs"},
        {":ext:bob@host:/srv/cvs", ":ext:bob@host:/srv/cvs"},
        {":pserver:a@h:/srv/x@y", ":pserver:a@h:/srv/x@y"},
        {":pserver:a:pw@h:/srv/x@y", ":pserver:a:******@h:/srv/x@y"},
        {":pserver:alice:pa/ss@h:/srv/cvs", ":pserver:alice:******@h:/srv/cvs"},
        {"/srv/cvs", "/srv/cvs"},
        {":pserver", ":pserver"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.shown, MaskCvsRootPassword(c.root)) << c.root;
}

TEST(RunTextTest, TheEchoShowsEachArgumentAfterOneBlankAndMasksRoots) {
    struct Case {
        std::vector<const char*> args;
        const char* echo;
    } cases[] = {
        {{"-t", "-z3", "update", "-A"}, "cvs -t -z3 update -A\n"},
        {{}, "cvs\n"},
        {{"-d", ":pserver:a:pw@h:/r", "login"}, "cvs -d :pserver:a:******@h:/r login\n"},
        {{"-d:pserver:a:pw@h:/r", "login"}, "cvs -d:pserver:a:******@h:/r login\n"},
        // Only the text after -d is a root: a file name with "@" stays as it is.
        {{"add", "me:you@there"}, "cvs add me:you@there\n"},
        {{"update", nullptr}, "cvs update \n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.echo, FormatCommandEcho(c.args)) << c.echo;
}

TEST(RunTextTest, TheErrorTextComesFromTheServerAndAbortMarkersOrElseStandardError) {
    struct Case {
        const char* output;
        const char* errors;
        const char* result;
    } cases[] = {
        {"cvs server: A text\nmore\ncvs [checkout aborted]:  B text \n", "raw", "B text : A text\nmore"},
        {"nothing special\n", "raw errors\n", "raw errors\n"},
        {"", "", ""},
        {"cvs [checkout aborted]: only B\n", "raw", "only B"},
        // No abort marker after the server's: its words run to the end of the output.
        {"cvs server: only A\n", "raw", " : only A"},
        // An abort marker before the server's is not looked for.
        {"cvs [checkout aborted]: B\ncvs server: A\n", "raw", " : A"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, ExtractErrorText(c.output, c.errors)) << c.output;
}

TEST(RunTextTest, TrimAndFileNames) {
    EXPECT_EQ("a b", TrimText(" \t\r\na b\n\v\f "));
    EXPECT_EQ("", TrimText(" \n\t"));
    EXPECT_EQ("c.txt", FileNameOf("C:\\w/x\\c.txt"));
    EXPECT_EQ("c.txt", FileNameOf("c.txt"));
    EXPECT_EQ("", FileNameOf("C:\\w\\"));
}

} // namespace
