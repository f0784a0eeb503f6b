// What the working copy keeps of a merge conflict and of the modes the server
// gives its files, and what the next commit tells the server about them: the
// server decides whether a conflicted file may go in only from the entry the
// client sends ("+=" untouched since the merge, "+modified" edited since), and
// the provider reads "checked out" from a file's read-only attribute.
#include <gtest/gtest.h>

#include "sys.h"
#include "test_support.h"
#include "timefmt.h"

using namespace cvstest;

namespace {

const char* kRoot = ":pserver:alice@127.0.0.1:2401/repo";

// A working folder of module "mod" holding a.txt at 1.1, unmodified.
void make_working_copy() {
    write_text("CVS/Root", std::string(kRoot) + "\n");
    write_text("CVS/Repository", "mod\n");
    write_text("a.txt", "a.txt text\n");
    write_text("CVS/Entries",
               "/a.txt/1.1/" + cvs::format_entries_time(cvs::sys::stat("a.txt").mtime) + "//\nD\n");
}

// Writes the file with a time after its entry's, as an editor would.
void edit(const std::string& text, int seconds_later) {
    int64_t t = cvs::sys::stat("a.txt").mtime;
    cvs::sys::write_file_atomic("a.txt", native_or_same(text), true, false, t + seconds_later);
}

std::string transmission(const std::string& data) {
    return std::to_string(data.size()) + "\n" + data;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(Conflict, TheEntryKeepsTheMergeAndCommitsGoOnlyWhenTheServerAccepts) {
    ScratchDir dir;
    make_working_copy();
    edit("mine\n", 5);
    const std::string merged = "<<<<<<< a.txt\nmine\n=======\ntheirs\n>>>>>>> 1.2\n";
    const std::string still_marked = "<<<<<<< a.txt\nmine, again\n=======\ntheirs\n>>>>>>> 1.2\n";
    TestHost host;
    host.scripts = {
        server_greeting() + "Merged ./\nmod/a.txt\n/a.txt/1.2/+=//\nu=rw,g=r,o=r\n" + transmission(merged) +
            "M C a.txt\nok\n",
        server_greeting() + "E cvs commit: file `a.txt' had a conflict and has not been modified\n"
                            "error  \n",
        server_greeting() + "E cvs commit: file `a.txt' still contains conflict indicators\nerror  \n",
        server_greeting() + "Checked-in ./\nmod/a.txt\n/a.txt/1.3///\nok\n"};

    ASSERT_EQ(run(host, {"update"}), 0) << host.err_text;
    EXPECT_EQ(read_text("a.txt"), native_or_same(merged));
    const std::string after_merge = read_text("CVS/Entries");
    EXPECT_EQ(after_merge, "/a.txt/1.2/Result of merge+" +
                               cvs::format_entries_time(cvs::sys::stat("a.txt").mtime) + "//\nD\n");
    EXPECT_EQ(host.out_text, "C a.txt\n");

    // Untouched since the merge: "+=", and the text stays here.
    host.sent.clear();
    EXPECT_NE(run(host, {"commit", "-m", "fix", "a.txt"}), 0);
    EXPECT_TRUE(contains(host.sent, "Entry /a.txt/1.2/+=//\nUnchanged a.txt\n")) << host.sent;
    EXPECT_TRUE(contains(host.err_text, "had a conflict and has not been modified")) << host.err_text;
    EXPECT_EQ(read_text("a.txt"), native_or_same(merged));
    EXPECT_EQ(read_text("CVS/Entries"), after_merge);

    // Edited with the markers left in: "+modified" and the text. A server may refuse it (cvs
    // 1.12.13 takes it with a warning); a refusal must change nothing here.
    edit(still_marked, 5);
    host.sent.clear();
    host.err_text.clear();
    EXPECT_NE(run(host, {"commit", "-m", "fix", "a.txt"}), 0);
    EXPECT_TRUE(contains(host.sent, "Entry /a.txt/1.2/+modified//\nModified a.txt\nu=rw,g=r,o=r\n" +
                                        transmission(still_marked)))
        << host.sent;
    EXPECT_TRUE(contains(host.err_text, "still contains conflict indicators")) << host.err_text;
    EXPECT_EQ(read_text("a.txt"), native_or_same(still_marked));
    EXPECT_EQ(read_text("CVS/Entries"), after_merge);

    // Resolved: the new revision's entry carries the file's time and no trace of the merge.
    edit("mine and theirs\n", 5);
    host.sent.clear();
    ASSERT_EQ(run(host, {"commit", "-m", "fix", "a.txt"}), 0) << host.err_text;
    EXPECT_TRUE(contains(host.sent, "Entry /a.txt/1.2/+modified//\nModified a.txt\n")) << host.sent;
    EXPECT_EQ(read_text("CVS/Entries"),
              "/a.txt/1.3/" + cvs::format_entries_time(cvs::sys::stat("a.txt").mtime) + "//\nD\n");
    EXPECT_EQ(read_text("a.txt"), native_or_same("mine and theirs\n"));
}

TEST(Conflict, AMergeWithoutConflictLeavesNoMarkInTheEntry) {
    ScratchDir dir;
    make_working_copy();
    edit("mine\n", 5);
    TestHost host;
    host.scripts = {server_greeting() + "Merged ./\nmod/a.txt\n/a.txt/1.2///\nu=rw,g=r,o=r\n" +
                        transmission("mine\ntheirs\n") + "ok\n",
                    server_greeting() + "ok\n"};
    ASSERT_EQ(run(host, {"update"}), 0) << host.err_text;
    EXPECT_EQ(read_text("CVS/Entries"), "/a.txt/1.2/Result of merge//\nD\n");
    // The merge result is a local change to send, with no conflict to report.
    host.sent.clear();
    ASSERT_EQ(run(host, {"update"}), 0) << host.err_text;
    EXPECT_TRUE(contains(host.sent, "Entry /a.txt/1.2///\nModified a.txt\n")) << host.sent;
}

// Without -f an unchanged file is nothing to commit: like cvs, the command ends
// without the server.
TEST(Commit, ForceSendsTheTextOfAnUnchangedFile) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> expected;
        std::string absent;
        bool committed;
    } cases[] = {
        {{"commit", "-f", "-m", "again", "a.txt"},
         {"Argument -f\n",
          "Entry /a.txt/1.1///\nModified a.txt\nu=rw,g=r,o=r\n11\na.txt text\n"},
         "Unchanged a.txt",
         true},
        {{"commit", "-m", "again", "a.txt"}, {}, "a.txt", false},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        make_working_copy();
        std::string entries = read_text("CVS/Entries");
        TestHost host;
        host.scripts = {server_greeting() + "Checked-in ./\nmod/a.txt\n/a.txt/1.2///\nok\n"};
        ASSERT_EQ(run(host, c.args), 0) << host.err_text;
        for (const std::string& part : c.expected)
            EXPECT_TRUE(contains(host.sent, part)) << c.args[1] << "\n" << host.sent;
        EXPECT_FALSE(contains(host.sent, c.absent)) << c.args[1] << "\n" << host.sent;
        EXPECT_EQ(host.connections, c.committed ? 1 : 0);
        if (c.committed)
            EXPECT_EQ(read_text("CVS/Entries").find("/a.txt/1.2/"), 0u);
        else
            EXPECT_EQ(read_text("CVS/Entries"), entries);
    }
}

TEST(Modes, TheOwnersPartOfTheServersModeDecidesWritability) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string reply;
        bool writable;
        bool executable;
    } cases[] = {
        {"checkout", {"co", "mod"}, "Created mod/\nmod/a.txt\n/a.txt/1.1///\nu=rw,g=rw,o=rw\n", true, false},
        // Under "cvs watch on" the server sends read-only modes.
        {"checkout under watch",
         {"co", "mod"},
         "Created mod/\nmod/a.txt\n/a.txt/1.1///\nu=r,g=r,o=r\n",
         false,
         false},
        {"group and others do not count",
         {"co", "mod"},
         "Created mod/\nmod/a.txt\n/a.txt/1.1///\nu=r,g=rw,o=rw\n",
         false,
         false},
        {"executable",
         {"co", "mod"},
         "Created mod/\nmod/a.txt\n/a.txt/1.1///\nu=rwx,g=rx,o=rx\n",
         true,
         true},
        {"-r asks for read-only files",
         {"-r", "co", "mod"},
         "Created mod/\nmod/a.txt\n/a.txt/1.1///\nu=rw,g=rw,o=rw\n",
         false,
         false},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        TestHost host;
        host.vars["CVSROOT"] = kRoot;
        host.scripts = {server_greeting() + "Module-expansion mod\nok\n" + c.reply + "4\nnew\nok\n"};
        ASSERT_EQ(run(host, c.args), 0) << c.what << ": " << host.err_text;
        cvs::sys::FileInfo info = cvs::sys::stat("mod/a.txt");
        ASSERT_TRUE(info.exists) << c.what;
        EXPECT_EQ(read_text("mod/a.txt"), native_or_same("new\n")) << c.what;
        EXPECT_EQ(info.writable, c.writable) << c.what;
#ifndef _WIN32
        EXPECT_EQ(info.executable, c.executable) << c.what;
#endif
    }
}

TEST(Modes, UpdatesAndCheckInsSetTheModeOfTheFileThatIsThere) {
    struct Case {
        const char* what;
        bool writable_before;
        std::vector<std::string> args;
        std::string reply;
        bool writable;
    } cases[] = {
        {"update under watch",
         true,
         {"update"},
         "Updated ./\nmod/a.txt\n/a.txt/1.2///\nu=r,g=r,o=r\n4\nnew\n",
         false},
        {"update without watch",
         false,
         {"update"},
         "Updated ./\nmod/a.txt\n/a.txt/1.2///\nu=rw,g=r,o=r\n4\nnew\n",
         true},
        {"commit under watch",
         true,
         {"commit", "-f", "-m", "m", "a.txt"},
         "Mode u=r,g=r,o=r\nChecked-in ./\nmod/a.txt\n/a.txt/1.2///\n",
         false},
        {"commit after watch off",
         false,
         {"commit", "-f", "-m", "m", "a.txt"},
         "Mode u=rw,g=r,o=r\nChecked-in ./\nmod/a.txt\n/a.txt/1.2///\n",
         true},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        make_working_copy();
        cvs::sys::set_writable("a.txt", c.writable_before);
        TestHost host;
        host.scripts = {server_greeting() + c.reply + "ok\n"};
        ASSERT_EQ(run(host, c.args), 0) << c.what << ": " << host.err_text;
        EXPECT_EQ(cvs::sys::stat("a.txt").writable, c.writable) << c.what;
        EXPECT_EQ(read_text("CVS/Entries").find("/a.txt/1.2/"), 0u) << c.what;
    }
}

} // namespace
