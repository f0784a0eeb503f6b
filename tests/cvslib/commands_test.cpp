// The commands whose client side goes beyond relaying requests: the extended
// forms the provider uses (import -C, rename, exclusive edit, add -ku) and the
// local bookkeeping that keeps work safe (update -C, Removed over local edits).
#include <gtest/gtest.h>

#include "cvsroot.h"
#include "sys.h"
#include "test_support.h"
#include "timefmt.h"

using namespace cvstest;

namespace {

const char* kRoot = ":pserver:alice@127.0.0.1:2401/repo";

// A working folder of module "mod" holding files at 1.1, unmodified.
void make_working_copy(const std::vector<std::string>& names) {
    write_text("CVS/Root", std::string(kRoot) + "\n");
    write_text("CVS/Repository", "mod\n");
    std::string entries;
    for (const std::string& n : names) {
        write_text(n, n + " text\n");
        entries += "/" + n + "/1.1/" + cvs::format_entries_time(cvs::sys::stat(n).mtime) + "//\n";
    }
    write_text("CVS/Entries", entries + "D\n");
}

TEST(Import, IgnoresEveryFileForStarMakesValidTagsAndTurnsTheFolderIntoAWorkingCopy) {
    ScratchDir dir;
    write_text("main.c", "int main;\n");
    write_text("src/util.c", "util\n");
    TestHost host;
    host.scripts = {server_greeting() + "M No conflicts created by this import\nok\n"};
    ASSERT_EQ(run(host, {"-d", kRoot, "import", "-C", "-I *", "-m", "new module", "--", "newmod", ""}), 0)
        << host.err_text;
    EXPECT_EQ(host.sent.find("Modified "), std::string::npos) << "\"-I *\" ignores every file";
    EXPECT_NE(
        host.sent.find("Argument -m\nArgument new module\nArgumentx \nArgument newmod\nArgument vendor\n"
                       "Argument start\nDirectory .\n/repo/newmod\nimport\n"),
        std::string::npos)
        << host.sent;
    EXPECT_NE(host.out_text.find("vendor tag `vendor'"), std::string::npos);
    EXPECT_EQ(read_text("CVS/Repository"), "newmod\n");
    EXPECT_EQ(read_text("CVS/Root"), std::string(kRoot) + "\n");
    EXPECT_EQ(read_text("CVS/Entries"), "D\n");
    EXPECT_EQ(read_text("main.c"), "int main;\n");
}

TEST(Import, SendsTheFilesThatNoPatternIgnores) {
    ScratchDir dir;
    write_text("keep.c", "kept\n");
    write_text("drop.o", "object\n");
    TestHost host;
    host.scripts = {server_greeting() + "ok\n"};
    ASSERT_EQ(run(host, {"-d", kRoot, "import", "-m", "m", "mod", "Pendra Vendor", "rel-1"}), 0)
        << host.err_text;
    EXPECT_NE(host.sent.find("Modified keep.c\nu=rw,g=r,o=r\n5\nkept\n"), std::string::npos) << host.sent;
    EXPECT_EQ(host.sent.find("drop.o"), std::string::npos);
    EXPECT_NE(host.sent.find("Argument Pendra_Vendor\nArgument rel-1\n"), std::string::npos) << host.sent;
    EXPECT_FALSE(exists("CVS")); // without -C the folder stays as it was
}

TEST(Rename, AddsTheNewNameAndRemovesTheOldOneForTheNextCommit) {
    ScratchDir dir;
    make_working_copy({"old.c"});
    TestHost host;
    host.scripts = {server_greeting() + "Checked-in ./\nmod/new.c\n/new.c/0/dummy timestamp//\nok\n",
                    server_greeting() + "Checked-in ./\nmod/old.c\n/old.c/-1.1/dummy timestamp//\nok\n"};
    ASSERT_EQ(run(host, {"rename", "old.c", "new.c"}), 0) << host.err_text;
    EXPECT_FALSE(exists("old.c"));
    EXPECT_EQ(read_text("new.c"), "old.c text\n"); // moved as it was
    std::string entries = read_text("CVS/Entries");
    EXPECT_NE(entries.find("/old.c/-1.1/"), std::string::npos) << entries;
    EXPECT_NE(entries.find("/new.c/0/"), std::string::npos) << entries;
    EXPECT_NE(host.sent.find("Is-modified new.c\nDirectory .\nmod\nArgument new.c\nadd\n"), std::string::npos)
        << host.sent;
}

TEST(Rename, PutsTheFileBackWhenTheServerRefusesTheAdd) {
    ScratchDir dir;
    make_working_copy({"old.c"});
    TestHost host;
    host.scripts = {server_greeting() + "E cvs add: cannot add new.c\nerror  \n"};
    EXPECT_NE(run(host, {"rename", "old.c", "new.c"}), 0);
    EXPECT_TRUE(exists("old.c"));
    EXPECT_FALSE(exists("new.c"));
    EXPECT_EQ(host.connections, 1);
}

TEST(Edit, ExclusiveEditIsRefusedWhileSomeoneElseEditsAndChangesNothing) {
    ScratchDir dir;
    make_working_copy({"a.txt"});
    cvs::sys::set_writable("a.txt", false);
    TestHost host;
    host.scripts = {server_greeting() +
                    "M a.txt\tbob\tTue Dec 15 03:39:55 2026 -0000\tother\t/home/bob/mod\nok\n"};
    EXPECT_NE(run(host, {"edit", "-x", "a.txt"}), 0);
    EXPECT_NE(host.err_text.find("a.txt is being edited by bob"), std::string::npos) << host.err_text;
    EXPECT_FALSE(exists("CVS/Base/a.txt"));
    EXPECT_FALSE(exists("CVS/Notify"));
    EXPECT_FALSE(cvs::sys::stat("a.txt").writable);
    EXPECT_EQ(host.connections, 1);
}

TEST(Edit, RecordsThePristineCopyAndNotifiesTheServer) {
    ScratchDir dir;
    make_working_copy({"a.txt"});
    cvs::sys::set_writable("a.txt", false);
    TestHost host;
    host.scripts = {server_greeting() + "ok\n", server_greeting() + "Notified ./\n/repo/mod/a.txt\nok\n"};
    ASSERT_EQ(run(host, {"edit", "-x", "a.txt"}), 0) << host.err_text;
    // The literal text: a command that damaged the working file while copying it
    // would otherwise pass by making both sides of the comparison alike.
    EXPECT_EQ(read_text("CVS/Base/a.txt"), "a.txt text\n");
    EXPECT_EQ(read_text("a.txt"), "a.txt text\n");
    EXPECT_EQ(read_text("CVS/Baserev"), "Ba.txt/1.1/\n");
    EXPECT_TRUE(cvs::sys::stat("a.txt").writable);
    EXPECT_NE(host.sent.find("Notify a.txt\nE\t"), std::string::npos) << host.sent;
    EXPECT_NE(host.sent.find("\tEUC\nDirectory .\nmod\nnoop\n"), std::string::npos) << host.sent;
    EXPECT_FALSE(exists("CVS/Notify"));
}

TEST(Edit, ANotificationTheServerMissedGoesWithTheNextCommand) {
    ScratchDir dir;
    make_working_copy({"a.txt"});
    TestHost host;
    host.scripts = {server_greeting()}; // the server hangs up before "Notified"
    EXPECT_NE(run(host, {"edit", "a.txt"}), 0);
    EXPECT_TRUE(exists("CVS/Base/a.txt"));
    ASSERT_TRUE(exists("CVS/Notify"));
    TestHost later;
    later.scripts = {server_greeting() + "Notified ./\n/repo/mod/a.txt\nok\n"};
    ASSERT_EQ(run(later, {"update"}), 0) << later.err_text;
    EXPECT_NE(later.sent.find("Directory .\nmod\nNotify a.txt\nE\t"), std::string::npos) << later.sent;
    EXPECT_EQ(later.sent.find("Notify a.txt", later.sent.find("Notify a.txt") + 1), std::string::npos);
    EXPECT_FALSE(exists("CVS/Notify"));
}

TEST(Add, KeywordModeUIsStoredAsBinaryWithANote) {
    ScratchDir dir;
    make_working_copy({});
    write_text("wide.txt", std::string("\xff\xfe w\0i\0", 8));
    TestHost host;
    host.scripts = {server_greeting() + "Checked-in ./\nmod/wide.txt\n/wide.txt/0//-kb/\nok\n"};
    ASSERT_EQ(run(host, {"add", "-ku", "wide.txt"}), 0) << host.err_text;
    EXPECT_NE(host.sent.find("Argument -kb\n"), std::string::npos);
    EXPECT_EQ(host.sent.find("-ku"), std::string::npos);
    EXPECT_NE(host.out_text.find("-kb"), std::string::npos);
    EXPECT_NE(read_text("CVS/Entries").find("/wide.txt/0/dummy timestamp/-kb/"), std::string::npos);
}

TEST(Update, CleanCopyKeepsTheLocalEditsAsideBeforeTheServerAnswers) {
    ScratchDir dir;
    make_working_copy({"a.txt"});
    cvs::sys::write_file_atomic("a.txt", "edited\n", true, false, cvs::sys::stat("a.txt").mtime + 5);
    TestHost host;
    host.scripts = {server_greeting() +
                    "MT text U \nMT fname a.txt\nMT newline\n"
                    "Updated ./\nmod/a.txt\n/a.txt/1.1///\nu=rw,g=r,o=r\n7\nclean!\nok\n"};
    ASSERT_EQ(run(host, {"update", "-C", "a.txt"}), 0) << host.err_text;
    EXPECT_EQ(host.out_text, "(Locally modified a.txt moved to .#a.txt.1.1)\nU a.txt\n");
    EXPECT_EQ(read_text(".#a.txt.1.1"), "edited\n");
    EXPECT_EQ(read_text("a.txt"), native_or_same("clean!\n"));
}

TEST(Update, NamesUnknownFilesThatNoPatternIgnores) {
    ScratchDir dir;
    make_working_copy({"a.txt"});
    write_text("notes.txt", "mine\n");
    write_text("build.o", "object\n");
    write_text("local.tmp", "scratch\n");
    write_text(".cvsignore", "*.tmp\n");
    TestHost host;
    host.scripts = {server_greeting() + "M ? notes.txt\nok\n"};
    ASSERT_EQ(run(host, {"update"}), 0) << host.err_text;
    EXPECT_NE(host.sent.find("Questionable .cvsignore\nQuestionable notes.txt\n"), std::string::npos)
        << host.sent;
    for (const char* hidden : {"build.o", "local.tmp", "Questionable CVS", "Questionable a.txt"})
        EXPECT_EQ(host.sent.find(hidden), std::string::npos) << hidden;
    EXPECT_EQ(host.out_text, "? notes.txt\n");
}

TEST(Update, ARemovalFromTheServerNeverTakesLocalEditsWithIt) {
    ScratchDir dir;
    make_working_copy({"a.txt"});
    cvs::sys::write_file_atomic("a.txt", "my edits\n", true, false, cvs::sys::stat("a.txt").mtime + 5);
    TestHost host;
    host.scripts = {server_greeting() + "Removed ./\nmod/a.txt\nok\n"};
    ASSERT_EQ(run(host, {"update"}), 0) << host.err_text;
    EXPECT_FALSE(exists("a.txt"));
    EXPECT_EQ(read_text(".#a.txt.1.1"), "my edits\n");
    EXPECT_EQ(read_text("CVS/Entries").find("a.txt"), std::string::npos);
}

TEST(Commit, CheckedEditRefusesFilesThatAreNotBeingEdited) {
    ScratchDir dir;
    make_working_copy({"a.txt"});
    cvs::sys::write_file_atomic("a.txt", "changed\n", true, false, cvs::sys::stat("a.txt").mtime + 5);
    TestHost host;
    EXPECT_NE(run(host, {"commit", "-c", "-m", "msg", "a.txt"}), 0);
    EXPECT_EQ(host.err_text, "cvs commit: Valid edit does not exist for a.txt\ncvs [commit aborted]: correct "
                             "above errors first!\n");
    EXPECT_EQ(host.connections, 0);
}

TEST(Listing, RepositoryPathsGoToTheServerAsRlistAndWorkingPathsAsList) {
    struct Case {
        std::vector<std::string> args;
        const char* request;
    } cases[] = {
        {{"ls", "-q", "mod"}, "rlist"},                      // the folder's own repository
        {{"ls", "-R", "sub"}, "\nlist"},                     // a folder below this one
        {{"-d", kRoot, "ls", "-e", "-l", "other"}, "rlist"}, // an address given: from the root
        {{"ls", "-e"}, "\nlist"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        make_working_copy({"a.txt"});
        TestHost host;
        host.scripts = {server_greeting() + "ok\n"};
        ASSERT_EQ(run(host, c.args), 0) << host.err_text;
        EXPECT_NE(host.sent.find(std::string(c.request) + "\n"), std::string::npos)
            << c.args.back() << host.sent;
        EXPECT_EQ(host.sent.find("Argument -l\n"), std::string::npos); // -e wins over -l
    }
}

} // namespace

namespace {

std::string greeting_with(const std::string& requests) {
    std::string g = server_greeting();
    size_t at = g.find("noop\n");
    return g.substr(0, at) + "noop " + requests + g.substr(at + 4);
}

} // namespace

// sanity.sh and other scripts recognise a cvs client by its --version line.
TEST(Version, NamesTheClientInTheWordsScriptsLookForAndAsksTheServerForItsOwn) {
    ScratchDir dir;
    TestHost host;
    ASSERT_EQ(run(host, {"--version"}), 0) << host.err_text;
    EXPECT_EQ(host.out_text.find("\nConcurrent Versions System (CVS) 1.12.13 (client)\n"), 0u) << host.out_text;
    EXPECT_TRUE(host.sent.empty());

    TestHost remote;
    remote.scripts = {greeting_with("version") + "M Concurrent Versions System (CVS) 1.12.13 (client/server)\nok\n"};
    ASSERT_EQ(run(remote, {"-d", kRoot, "version"}), 0) << remote.err_text;
    EXPECT_EQ(remote.out_text, "Client: Concurrent Versions System (CVS) 1.12.13 (client)\n"
                               "Server: Concurrent Versions System (CVS) 1.12.13 (client/server)\n");
    EXPECT_NE(remote.sent.find("\nversion\n"), std::string::npos) << remote.sent;
}

// The repository does not exist yet: no Root request may name it first.
TEST(Init, AsksTheServerToCreateTheRootsPathWithoutARootRequest) {
    ScratchDir dir;
    TestHost host;
    host.scripts = {greeting_with("init") + "ok\n"};
    ASSERT_EQ(run(host, {"-d", kRoot, "init"}), 0) << host.err_text;
    EXPECT_EQ(host.sent.find("Root "), std::string::npos) << host.sent;
    EXPECT_NE(host.sent.find("\ninit /repo\n"), std::string::npos) << host.sent;
    EXPECT_FALSE(exists("CVS"));
}

// A touched, edited file: status's Checked-in renews its time only. The pristine
// copy in CVS/Base stays for unedit; a commit's Checked-in drops it, as with cvs.
TEST(CheckedIn, OnlyACommitDropsThePristineCopyOfAnEditedFile) {
    ScratchDir dir;
    make_working_copy({"a.txt"});
    write_text("CVS/Base/a.txt", "a.txt text\n");
    write_text("CVS/Baserev", "Ba.txt/1.1/\n");
    TestHost host;
    host.scripts = {server_greeting() + "Checked-in ./\n/repo/mod/a.txt\n/a.txt/1.1///\nok\n",
                    server_greeting() + "Checked-in ./\n/repo/mod/a.txt\n/a.txt/1.2///\nok\n"};
    ASSERT_EQ(run(host, {"status", "a.txt"}), 0) << host.err_text;
    EXPECT_EQ(read_text("CVS/Base/a.txt"), "a.txt text\n");
    write_text("a.txt", "a.txt text, edited\n");
    ASSERT_EQ(run(host, {"commit", "-m", "m", "a.txt"}), 0) << host.err_text;
    EXPECT_FALSE(exists("CVS/Base/a.txt"));
}

// Revisions are dated to the second: a commit ends only once the clock has left
// the second its revision was made in, so the next one gets a later date.
TEST(CheckedIn, ACommitEndsPastTheSecondOfItsRevision) {
    ScratchDir dir;
    make_working_copy({"a.txt"});
    // Edited long ago: the file's own time is no reason to wait.
    cvs::sys::write_file_atomic("a.txt", "edited\n", true, false, cvs::sys::now() - 60);
    TestHost host;
    host.scripts = {server_greeting() + "Checked-in ./\n/repo/mod/a.txt\n/a.txt/1.2///\nok\n"};
    int64_t before = cvs::sys::now();
    ASSERT_EQ(run(host, {"commit", "-m", "m", "a.txt"}), 0) << host.err_text;
    EXPECT_GT(cvs::sys::now(), before);
}

namespace {

// The working folder of make_working_copy with a subfolder "sub" holding b.txt.
void add_subfolder() {
    write_text("sub/CVS/Root", std::string(kRoot) + "\n");
    write_text("sub/CVS/Repository", "mod/sub\n");
    write_text("sub/b.txt", "b\n");
    write_text("sub/CVS/Entries",
               "/b.txt/1.1/" + cvs::format_entries_time(cvs::sys::stat("sub/b.txt").mtime) + "//\nD\n");
    std::string top = read_text("CVS/Entries");
    write_text("CVS/Entries", top.substr(0, top.size() - 2) + "D/sub////\n");
}

std::string sent_by(const std::vector<std::string>& args) {
    TestHost host;
    host.scripts = {server_greeting() + "ok\n"};
    EXPECT_EQ(run(host, args), 0) << host.err_text;
    return host.sent;
}

} // namespace

// -l and -R choose the recursion, the last one winning, and the server hears
// "-l"; log's -R (names only) and admin's -l (lock) are options of their own.
TEST(Recursion, LocalAndRecursiveOptionsReachTheWorkingCopyAndTheServer) {
    ScratchDir dir;
    make_working_copy({"a.txt"});
    add_subfolder();
    for (const char* command : {"status", "update", "editors", "log"}) {
        std::string sent = sent_by({command, "-l"});
        EXPECT_NE(sent.find("Argument -l\n"), std::string::npos) << command << "\n" << sent;
        EXPECT_EQ(sent.find("Directory sub\n"), std::string::npos) << command << "\n" << sent;
    }
    std::string sent = sent_by({"status", "-l", "-R"});
    EXPECT_NE(sent.find("Directory sub\n"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("Argument -l\n"), std::string::npos) << sent;
    sent = sent_by({"log", "-R"});
    EXPECT_NE(sent.find("Argument -R\nArgument --\n"), std::string::npos) << sent;
    EXPECT_NE(sent.find("Directory sub\n"), std::string::npos) << sent;
    sent = sent_by({"admin", "-l", "a.txt"});
    EXPECT_NE(sent.find("Argument -l\nArgument --\n"), std::string::npos) << sent;
}

// Options whose value is optional take it only when it is joined to the letter.
TEST(Options, AnOptionalValueIsTakenOnlyWhenJoined) {
    ScratchDir dir;
    make_working_copy({"a.txt", "b.txt"});
    std::string sent = sent_by({"log", "-r", "a.txt"});
    EXPECT_NE(sent.find("Argument -r\nArgument --\n"), std::string::npos) << sent;
    EXPECT_NE(sent.find("Argument a.txt\nlog\n"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("Unchanged b.txt"), std::string::npos) << sent;
    sent = sent_by({"admin", "-l1.1", "a.txt"});
    EXPECT_NE(sent.find("Argument -l1.1\nArgument --\n"), std::string::npos) << sent;
    // admin -t alone takes the description from standard input, as cvs does; a
    // host with no input refuses before connecting.
    struct TypingHost : TestHost {
        std::optional<std::string> read_input() override { return std::string("typed\n"); }
    } typing;
    typing.scripts = {server_greeting() + "ok\n"};
    EXPECT_EQ(run(typing, {"admin", "-t", "-q", "a.txt"}), 0) << typing.err_text;
    EXPECT_NE(typing.sent.find("Argument -t-typed\nArgumentx \nArgument -q\nArgument --\n"), std::string::npos)
        << typing.sent;
    TestHost no_input;
    EXPECT_NE(run(no_input, {"admin", "-t", "-q", "a.txt"}), 0);
    EXPECT_EQ(no_input.connections, 0);
    sent = sent_by({"log", "-wbob", "-rHEAD", "a.txt"});
    EXPECT_NE(sent.find("Argument -wbob\nArgument -rHEAD\n"), std::string::npos) << sent;
}

// commit -f without names forces every file of this folder (not below: -f means
// -l too, as with cvs) and sends each with its text.
TEST(Commit, ForceWithoutNamesSendsEveryFileOfTheFolder) {
    ScratchDir dir;
    make_working_copy({"a.txt"});
    add_subfolder();
    std::string sent = sent_by({"commit", "-f", "-m", "again"});
    EXPECT_NE(sent.find("Argument -f\nArgument -l\n"), std::string::npos) << sent;
    EXPECT_NE(sent.find("Modified a.txt\n"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("Unchanged a.txt"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("Directory sub\n"), std::string::npos) << sent;
}

// add of a folder below a folder names the parent first, as cvs does, and the
// names go to the server in the shape the Directory requests gave them.
TEST(Add, ANewFolderBelowAFolderAndNamesWithBackslashes) {
    ScratchDir dir;
    make_working_copy({"a.txt"});
    add_subfolder();
    cvs::sys::make_dirs("sub/new");
    std::string sent = sent_by({"add", "sub/new/"});
    EXPECT_NE(sent.find("Directory sub\nmod/sub\nDirectory sub/new\nmod/sub/new\n"), std::string::npos) << sent;
    EXPECT_NE(sent.find("Argument sub/new\nadd\n"), std::string::npos) << sent;

    write_text("sub/c.txt", "c\n");
    sent = sent_by({"add", "sub\\c.txt"});
    if (cvs::sys::backslash_separates()) {
        EXPECT_NE(sent.find("Directory sub\n"), std::string::npos) << sent;
        EXPECT_NE(sent.find("Argument sub/c.txt\nadd\n"), std::string::npos) << sent;
    } else {
        // Elsewhere a backslash is part of the name, which may be added as it is.
        EXPECT_NE(sent.find("Argument sub\\c.txt\nadd\n"), std::string::npos) << sent;
    }
}

// "add CVS foo" skips CVS with cvs's words and still adds foo; the command fails.
TEST(Add, ASpecialNameIsSkippedAndTheOthersAreStillAdded) {
    ScratchDir dir;
    make_working_copy({"a.txt"});
    write_text("foo", "foo\n");
    TestHost host;
    host.scripts = {server_greeting() + "Checked-in ./\nmod/foo\n/foo/0///\nok\n"};
    EXPECT_EQ(run(host, {"add", "CVS", "foo"}), 1);
    EXPECT_NE(host.err_text.find("cvs add: cannot add special file `CVS'; skipping\n"), std::string::npos)
        << host.err_text;
    EXPECT_NE(host.sent.find("Argument foo\nadd\n"), std::string::npos) << host.sent;
    EXPECT_EQ(host.sent.find("Argument CVS\n"), std::string::npos) << host.sent;
    EXPECT_NE(read_text("CVS/Entries").find("/foo/0/"), std::string::npos);
}

// tag names the working copy's revisions (the files described, never their text);
// rtag names modules of the repository and needs no working copy.
TEST(Tag, TagAndRtagSendTheirOptionsTheNameAndTheFilesAsCvsDoes) {
    ScratchDir dir;
    make_working_copy({"a.txt"});
    add_subfolder();
    std::string sent = sent_by({"tag", "-b", "-l", "-r", "1.1", "REL_1", "a.txt"});
    EXPECT_NE(sent.find("Argument -b\nArgument -r\nArgument 1.1\nArgument -l\nArgument --\nArgument REL_1\n"),
              std::string::npos)
        << sent;
    EXPECT_NE(sent.find("Argument a.txt\ntag\n"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("Modified "), std::string::npos) << sent;
    // -c: the server judges each file by its text, as for status.
    cvs::sys::write_file_atomic("a.txt", "a.txt text\n", true, false, cvs::sys::stat("a.txt").mtime + 7);
    sent = sent_by({"tag", "-c", "REL_1", "a.txt"});
    EXPECT_NE(sent.find("Modified a.txt\n"), std::string::npos) << sent;
    sent = sent_by({"tag", "-d", "OLD"});
    EXPECT_NE(sent.find("Argument -d\nArgument --\nArgument OLD\n"), std::string::npos) << sent;
    EXPECT_NE(sent.find("Directory sub\n"), std::string::npos) << sent;

    ScratchDir elsewhere;
    sent = sent_by({"-d", kRoot, "rtag", "-F", "REL_2", "mod", "other"});
    EXPECT_NE(sent.find("Argument -F\nArgument --\nArgument REL_2\nArgument mod\nArgument other\nrtag\n"),
              std::string::npos)
        << sent;
    EXPECT_EQ(sent.find("Directory "), std::string::npos) << sent;
}

// Outside a working copy the refusal reads as cvs words it, on two lines.
TEST(Diff, OutsideAWorkingCopyRefusesInCvssWords) {
    ScratchDir dir;
    TestHost host;
    host.scripts = {server_greeting()};
    EXPECT_EQ(run(host, {"-d", kRoot, "diff"}), 1);
    EXPECT_EQ(host.err_text, "cvs diff: in directory .:\n"
                             "cvs [diff aborted]: there is no version here; run 'cvs checkout' first\n");
}

// An option getopt refuses reads as cvs prints it, before any connection.
TEST(Options, ARefusedOptionReadsAsCvsPrintsIt) {
    ScratchDir dir;
    TestHost host;
    EXPECT_EQ(run(host, {"-d", kRoot, "admin", "-H"}), 1);
    EXPECT_EQ(host.err_text, "admin: invalid option -- 'H'\n"
                             "cvs [admin aborted]: specify cvs -H admin for usage information\n");
    EXPECT_EQ(host.connections, 0);
}
