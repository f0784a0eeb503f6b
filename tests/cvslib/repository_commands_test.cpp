// The commands a drop-in cvs needs beyond the working copy's everyday ones:
// export, the commands on modules of the repository (rdiff, rlog, rannotate, rls),
// history, annotate and release, against scripted servers.
#include <gtest/gtest.h>

#include "sys.h"
#include "test_support.h"
#include "timefmt.h"

using namespace cvstest;

namespace {

const char* kRoot = ":pserver:alice@127.0.0.1:2401/repo";

// A working folder "dir" of module "mod/dir" holding one unmodified file.
void make_working_folder(const std::string& dir) {
    write_text(dir + "/CVS/Root", std::string(kRoot) + "\n");
    write_text(dir + "/CVS/Repository", "mod/" + dir + "\n");
    write_text(dir + "/f.txt", "text\n");
    int64_t t = cvs::sys::stat(dir + "/f.txt").mtime;
    write_text(dir + "/CVS/Entries", "/f.txt/1.1/" + cvs::format_entries_time(t) + "//\nD\n");
}

TEST(Export, WritesTheFilesWithoutAnyCvsFolder) {
    ScratchDir dir;
    TestHost host;
    host.vars["CVSROOT"] = kRoot;
    host.scripts = {server_greeting() + "Module-expansion mod\nok\n" +
                    "Set-sticky out/\n/repo/mod/\nTrel\n"
                    "MT +updated\nMT text U \nMT fname out/sub/a.txt\nMT newline\nMT -updated\n"
                    "Created out/sub/\n/repo/mod/sub/a.txt\n/a.txt/1.1///Trel\nu=rw,g=r,o=r\n6\nhello\n"
                    "ok\n"};
    ASSERT_EQ(run(host, {"export", "-r", "rel", "-d", "out", "mod"}), 0) << host.err_text;
    EXPECT_EQ(read_text("out/sub/a.txt"), native_or_same("hello\n"));
    EXPECT_FALSE(exists("out/CVS"));
    EXPECT_FALSE(exists("out/sub/CVS"));
    EXPECT_FALSE(exists("CVS"));
    EXPECT_EQ(host.out_text, "U out/sub/a.txt\n");
    EXPECT_NE(host.sent.find("Argument -r\nArgument rel\nArgument -d\nArgument out\nArgument --\n"
                             "Argument mod\nDirectory .\n/repo\nexport\n"),
              std::string::npos)
        << host.sent;
}

TEST(Export, KeepsAFileThatIsInTheWay) {
    ScratchDir dir;
    write_text("mod/a.txt", "mine\n");
    TestHost host;
    host.vars["CVSROOT"] = kRoot;
    host.scripts = {server_greeting() + "Module-expansion mod\nok\n" +
                    "Created mod/\n/repo/mod/a.txt\n/a.txt/1.1///Trel\nu=rw,g=r,o=r\n7\ntheirs\nok\n"};
    EXPECT_NE(run(host, {"export", "-r", "rel", "mod"}), 0);
    EXPECT_EQ(read_text("mod/a.txt"), "mine\n");
    EXPECT_NE(host.err_text.find("move away `mod/a.txt'"), std::string::npos) << host.err_text;
}

TEST(Export, RefusesWithoutATagOrDateBeforeConnecting) {
    ScratchDir dir;
    TestHost host;
    host.vars["CVSROOT"] = kRoot;
    EXPECT_NE(run(host, {"export", "mod"}), 0);
    EXPECT_EQ(host.err_text, "cvs [export aborted]: must specify a tag or date\n");
    EXPECT_EQ(host.connections, 0);
}

// What each relayed command sends after the handshake, from its request on.
struct Relay {
    std::vector<std::string> args;
    std::string requests; // the tail of what the client sent
};

TEST(RepositoryCommands, SendTheirOptionsAndNamesAsCvsDoes) {
    const Relay cases[] = {
        // -l chooses the recursion and goes last; values join their letter.
        {{"rdiff", "-l", "-s", "-rT1", "-r", "T2", "mod"},
         "Argument -s\nArgument -rT1\nArgument -rT2\nArgument -l\nArgument --\nArgument mod\nrdiff\n"},
        {{"patch", "-u", "-D", "1 day ago", "a", "b"},
         "Argument -u\nArgument -D1 day ago\nArgument --\nArgument a\nArgument b\nrdiff\n"},
        // rlog's -R (names only), -l and its optional -r value are its own.
        {{"rlog", "-R", "-l", "-r", "mod"}, "Argument -R\nArgument -l\nArgument -r\nArgument --\nArgument mod\nrlog\n"},
        {{"rann", "-f", "-r", "1.2", "mod/a.c"}, "Argument -f\nArgument -r1.2\nArgument --\nArgument mod/a.c\nrannotate\n"},
        {{"history", "-c", "-a", "-D", "today"}, "Argument -c\nArgument -a\nArgument -Dtoday\nhistory\n"},
        // rls lists from the root even inside a working copy.
        {{"rls", "-e", "mod"}, "Argument -e\nArgument --\nArgument mod\nrlist\n"},
    };
    for (const Relay& c : cases) {
        SCOPED_TRACE(c.args[0]);
        ScratchDir dir;
        make_working_folder("wc");
        ASSERT_EQ(chdir_into("wc"), 0);
        TestHost host;
        host.scripts = {server_greeting() + "M listing\nok\n"};
        std::vector<std::string> args{"-d", kRoot};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(run(host, args), 0) << host.err_text;
        EXPECT_EQ(host.out_text, "listing\n");
        size_t after_greeting = host.sent.find("UseUnchanged\n");
        ASSERT_NE(after_greeting, std::string::npos) << host.sent;
        EXPECT_EQ(host.sent.substr(after_greeting + 13), c.requests);
        ASSERT_EQ(chdir_into(".."), 0);
    }
}

TEST(RepositoryCommands, RefuseToRunWithoutAModule) {
    for (const char* command : {"rdiff", "rlog", "rannotate"}) {
        SCOPED_TRACE(command);
        ScratchDir dir;
        TestHost host;
        host.vars["CVSROOT"] = kRoot;
        EXPECT_NE(run(host, {command}), 0);
        EXPECT_NE(host.err_text.find("you must specify at least one module"), std::string::npos) << host.err_text;
        EXPECT_EQ(host.connections, 0);
    }
}

TEST(Annotate, DescribesTheFilesWithoutTheirTexts) {
    ScratchDir dir;
    make_working_folder("wc");
    cvs::sys::write_file_atomic("wc/f.txt", "changed, private\n", true, false, cvs::sys::stat("wc/f.txt").mtime + 5);
    ASSERT_EQ(chdir_into("wc"), 0);
    TestHost host;
    host.scripts = {server_greeting() + "M 1.1 (alice 15-Dec-26): text\nok\n"};
    EXPECT_EQ(run(host, {"annotate", "-r", "1.1", "f.txt"}), 0) << host.err_text;
    EXPECT_EQ(host.out_text, "1.1 (alice 15-Dec-26): text\n");
    EXPECT_NE(host.sent.find("Argument -r1.1\nArgument --\n"), std::string::npos) << host.sent;
    EXPECT_NE(host.sent.find("Is-modified f.txt\n"), std::string::npos) << host.sent;
    EXPECT_EQ(host.sent.find("private"), std::string::npos);
    ASSERT_EQ(chdir_into(".."), 0);
}

// release asks once per folder; the folder goes only on a "yes".
TEST(Release, CountsTheAlteredFilesAndDeletesOnlyWhenTheUserAgrees) {
    struct Case {
        std::string answer;
        bool deleted;
    };
    for (const Case& k : {Case{"yes", true}, Case{"no", false}, Case{"", false}}) {
        SCOPED_TRACE(k.answer);
        ScratchDir dir;
        make_working_folder("wc");
        write_text("wc/sub/notes", "unknown to cvs\n");
        TestHost host;
        host.vars["CVSROOT"] = kRoot;
        host.vars["CVSLIB_YESNO"] = k.answer;
        host.scripts = {server_greeting() + "M ? wc/sub\nM M wc/f.txt\nM U wc/g.txt\nok\n",
                        server_greeting() + "ok\n"};
        EXPECT_EQ(run(host, {"release", "-d", "wc"}), 0) << host.err_text;
        EXPECT_EQ(host.out_text, "? sub\nM f.txt\nU g.txt\nYou have [1] altered files in this repository.\n"
                                 "Are you sure you want to release (and delete) directory `wc': ");
        EXPECT_NE(host.sent.find("Global_option -n\n"), std::string::npos) << host.sent;
        EXPECT_EQ(exists("wc/sub/notes"), !k.deleted);
        EXPECT_EQ(exists("wc"), !k.deleted);
        EXPECT_EQ(host.connections, k.deleted ? 2 : 1);
        if (k.deleted)
            EXPECT_NE(host.sent.find("Argument wc\nrelease\n"), std::string::npos) << host.sent;
        else
            EXPECT_EQ(host.err_text, "** `release' aborted by user choice.\n");
    }
}

// The release stands; only the deletion fails, as it may in cvs.
TEST(Release, NeverDeletesTheCurrentFolderOrOneAboveIt) {
    for (const char* name : {".", "./.", "../wc"}) {
        SCOPED_TRACE(name);
        ScratchDir dir;
        make_working_folder("wc");
        ASSERT_EQ(chdir_into("wc"), 0);
        TestHost host;
        host.scripts = {server_greeting() + "ok\n"};
        EXPECT_EQ(run(host, {"-Q", "release", "-d", name}), 0) << host.err_text;
        EXPECT_EQ(host.out_text, "");
        EXPECT_EQ(host.err_text, "cvs release: deletion of directory " + std::string(name) +
                                     " failed: it holds the current folder\n");
        EXPECT_TRUE(exists("f.txt"));
        EXPECT_TRUE(exists("CVS/Entries"));
        ASSERT_EQ(chdir_into(".."), 0);
    }
}

TEST(Release, WithoutFoldersDoesNothing) {
    ScratchDir dir;
    make_working_folder("wc");
    TestHost host;
    host.vars["CVSROOT"] = kRoot;
    EXPECT_EQ(run(host, {"release", "-d"}), 0) << host.err_text;
    EXPECT_TRUE(exists("wc/f.txt"));
    EXPECT_EQ(host.connections, 0);
}

} // namespace
