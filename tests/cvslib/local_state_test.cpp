// What the commands do to the working copy around the server's answers: unedit
// going back to the edit's revision, a checkout over a working copy describing it
// first, a new file from the server never taking the place of the user's own,
// backups never overwriting earlier ones. The differential tests run the same
// stories against the reference client; these pin the mechanism with scripted
// servers, natively and under Wine.
#include <gtest/gtest.h>

#include "sys.h"
#include "test_support.h"
#include "timefmt.h"

#ifndef _WIN32
#include <unistd.h>
#endif

using namespace cvstest;

namespace {

// The one root serves as the CVS/Root line of a prepared working copy and as the -d argument where
// no working copy gives one. Server paths in the replies that start with /repo/ refer to its last
// part.
const char* kRoot = ":pserver:alice@127.0.0.1:2401/repo";

// A working folder of module "mod" holding the files at 1.1, unmodified.
void make_working_copy(const std::vector<std::string>& names, const std::string& version = "1.1") {
    // All paths are relative to the current folder, so a test that wants the copy in a subfolder
    // has to create it and chdir there before calling this.
    write_text("CVS/Root", std::string(kRoot) + "\n");
    write_text("CVS/Repository", "mod\n");
    std::string entries;
    for (const std::string& n : names) {
        // The file is written before its entry because the entry carries the file's own
        // modification time; that equality is what makes it count as unmodified. For "a.txt" the
        // line becomes "/a.txt/1.1/<time>//".
        write_text(n, n + " text\n");
        entries += "/" + n + "/" + version + "/" + cvs::format_entries_time(cvs::sys::stat(n).mtime) + "//\n";
    }
    write_text("CVS/Entries", entries + "D\n");
}

// The edit began at 1.1, as CVS/Baserev records, while CVS/Entries has moved on to 1.2. Unedit has
// to restore the saved text and the recorded revision together: the old text under a 1.2 entry
// would look like a local change that undoes 1.2.
TEST(Unedit, GoesBackToTheRevisionTheEditStartedFrom) {
    ScratchDir dir;
    make_working_copy({"a.txt"});
    write_text("CVS/Base/a.txt", "a.txt text\n");
    write_text("CVS/Baserev", "Ba.txt/1.1/\n");
    // An update merged 1.2 into the edited file meanwhile.
    write_text("a.txt", "merged text\n");
    // Replaces the entry from make_working_copy; the merge text in the time field stands where a
    // file time would otherwise be.
    write_text("CVS/Entries", "/a.txt/1.2/Result of merge//\nD\n");
    TestHost host;
    host.vars["CVSLIB_YESNO"] = "yes";
    host.scripts = {server_greeting() + "ok\n"};
    ASSERT_EQ(run(host, {"unedit", "a.txt"}), 0) << host.err_text;
    EXPECT_EQ(read_text("a.txt"), "a.txt text\n");
    // Only the revision field goes back from 1.2 to 1.1; the time field keeps its text.
    EXPECT_EQ(read_text("CVS/Entries"), "/a.txt/1.1/Result of merge//\nD\n");
    // The saved copy and its Baserev line end with the edit, and the file becomes read-only again,
    // so that the next change starts with a new edit.
    EXPECT_FALSE(exists("CVS/Base/a.txt"));
    EXPECT_EQ(read_text("CVS/Baserev"), "");
    EXPECT_FALSE(cvs::sys::stat("a.txt").writable);
}

// Here CVS/Base holds a copy but no CVS/Baserev says which revision it is. The text cannot be
// matched to an entry, so a.txt is removed and the user is told to run update, which fetches it
// again. The command still returns 0.
TEST(Unedit, WithoutItsRevisionTheOldTextIsNotKept) {
    ScratchDir dir;
    make_working_copy({"a.txt"});
    write_text("CVS/Base/a.txt", "a.txt text\n");
    write_text("a.txt", "edited\n");
    TestHost host;
    host.vars["CVSLIB_YESNO"] = "yes";
    host.scripts = {server_greeting() + "ok\n"};
    ASSERT_EQ(run(host, {"unedit", "a.txt"}), 0) << host.err_text;
    EXPECT_FALSE(exists("a.txt"));
    EXPECT_NE(host.err_text.find("a.txt not mentioned in CVS/Baserev"), std::string::npos) << host.err_text;
    EXPECT_NE(host.err_text.find("run update to complete the unedit"), std::string::npos) << host.err_text;
}

TEST(Update, ANewFileFromTheServerLeavesTheUsersFileOfThatName) {
    ScratchDir dir;
    make_working_copy({"a.txt"});
    // This file has no line in CVS/Entries, so the client knows it only as something lying in the
    // folder.
    write_text("n.txt", "mine\n");
    TestHost host;
    // Two new files arrive in one reply: n.txt, whose name is taken, and o.txt, whose name is
    // free. The second shows that refusing one file neither stops the command nor loses the place
    // in the stream, since the 7 bytes of "theirs" still have to be consumed.
    host.scripts = {server_greeting() +
                    "MT +updated\nMT text U \nMT fname n.txt\nMT newline\nMT -updated\n"
                    "Created ./\nmod/n.txt\n/n.txt/1.1///\nu=rw,g=r,o=r\n7\ntheirs\n"
                    "MT +updated\nMT text U \nMT fname o.txt\nMT newline\nMT -updated\n"
                    "Created ./\nmod/o.txt\n/o.txt/1.1///\nu=rw,g=r,o=r\n6\nother\nok\n"};
    // The server announced "U n.txt", but the line printed is "C n.txt". The client therefore has
    // to hold an announced line until it knows what became of the file. The refusal also turns the
    // exit status into 1 although the server ended with ok.
    EXPECT_EQ(run(host, {"update"}), 1);
    EXPECT_EQ(host.out_text, "C n.txt\nU o.txt\n");
    EXPECT_EQ(host.err_text, "cvs update: move away `./n.txt'; it is in the way\n");
    EXPECT_EQ(read_text("n.txt"), "mine\n");
    EXPECT_EQ(read_text("o.txt"), native_or_same("other\n"));
    // An entry for n.txt would tie the user's text to revision 1.1, and the next commit could send
    // it as a change to the server's file.
    EXPECT_EQ(read_text("CVS/Entries").find("/n.txt/"), std::string::npos);
    // Names starting with ".#" are backups and temporary files; a file that was left alone needs
    // neither.
    for (const std::string& name : cvs::sys::list_dir("."))
        EXPECT_NE(name.substr(0, 2), ".#") << name;
}

TEST(Update, AnUpdatedLineWithoutAFileGoesOutAtTheNextGroupOrTheEnd) {
    // With -n the server names the files it would update and sends none of them.
    ScratchDir dir;
    make_working_copy({"a.txt"});
    TestHost host;
    // The line for a.txt is held when its group closes, because a file might follow. "M b.txt"
    // belongs to no group and is printed at once, the next "+updated" releases "U a.txt", and the
    // final ok releases "U c.txt".
    host.scripts = {server_greeting() +
                    "MT +updated\nMT text U \nMT fname a.txt\nMT newline\nMT -updated\n"
                    "MT text M \nMT fname b.txt\nMT newline\n"
                    "MT +updated\nMT text U \nMT fname c.txt\nMT newline\nMT -updated\nok\n"};
    ASSERT_EQ(run(host, {"-n", "update"}), 0) << host.err_text;
    EXPECT_EQ(host.out_text, "M b.txt\nU a.txt\nU c.txt\n"); // the order cvs prints
}

TEST(Checkout, AWorkingCopyThereAlreadyIsDescribedAsUpdateDescribesIt) {
    ScratchDir dir;
    cvs::sys::make_dirs("mod");
    ASSERT_EQ(chdir_into("mod"), 0);
    make_working_copy({"a.txt", "b.txt"});
    // Five seconds past the time in its entry is enough to make b.txt count as modified, while
    // a.txt keeps the matching time and is only reported as unchanged.
    cvs::sys::write_file_atomic("b.txt", "edited\n", true, false, cvs::sys::stat("b.txt").mtime + 5);
    write_text("notes.txt", "mine\n");
    ASSERT_EQ(chdir_into(".."), 0);
    TestHost host;
    // The first ok ends the module expansion and the second ends the checkout itself, both on the
    // same connection.
    host.scripts = {server_greeting() + "Module-expansion mod\nok\nM M mod/b.txt\nok\n"};
    ASSERT_EQ(run(host, {"-d", kRoot, "checkout", "mod"}), 0) << host.err_text;
    std::string co = host.sent.substr(host.sent.find("expand-modules\n"));
    EXPECT_NE(co.find("Directory mod\nmod\n"), std::string::npos) << co;
    EXPECT_NE(co.find("Unchanged a.txt\n"), std::string::npos) << co;
    EXPECT_NE(co.find("Modified b.txt\n"), std::string::npos) << co;
    EXPECT_NE(co.find("Questionable notes.txt\n"), std::string::npos) << co;
    // The server judges the checkout by what it has been told so far, so the description has to
    // come before the co request.
    EXPECT_LT(co.find("Modified b.txt\n"), co.find("\nco\n")) << co;
}

// An alias module may name one file of a folder that is a working copy here: that
// file is described too, else the server takes it for one in the way.
TEST(Checkout, AnAliasOfOneFileInAWorkingCopyDescribesThatFile) {
    ScratchDir dir;
    cvs::sys::make_dirs("mod");
    ASSERT_EQ(chdir_into("mod"), 0);
    make_working_copy({"a.txt", "b.txt"});
    ASSERT_EQ(chdir_into(".."), 0);
    TestHost host;
    host.scripts = {server_greeting() + "Module-expansion mod/a.txt\nok\nok\n"};
    ASSERT_EQ(run(host, {"-d", kRoot, "checkout", "alias"}), 0) << host.err_text;
    std::string co = host.sent.substr(host.sent.find("expand-modules\n"));
    // Searching for the four lines as one string also proves that nothing else is sent between the
    // folder and its file.
    size_t described = co.find("Directory mod\nmod\nEntry /a.txt/1.1///\nUnchanged a.txt\n");
    EXPECT_NE(described, std::string::npos) << co;
    EXPECT_LT(described, co.find("\nco\n")) << co;
    // The alias names a.txt alone, so its neighbour is not described, although it is in the same
    // working copy.
    EXPECT_EQ(co.find("b.txt"), std::string::npos) << co;
    EXPECT_EQ(read_text("mod/a.txt"), "a.txt text\n");
}

// An "&" module on a tag: the server names both folders, but only one holds a
// file on that tag. As with cvs, -P and the options that imply it (-r, -D) leave
// no folder without files behind, and never one that holds the user's own file.
TEST(Checkout, PrunesTheFoldersItLeftWithoutFiles) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
        bool users_file; // "am/two/notes.txt" is there before the checkout
        // Expected for both am/two and its CVS folder: they stay together or go together.
        bool two_stays;
    } cases[] = {
        {"on a tag", {"-r", "rel"}, false, false},
        {"on a date", {"-D", "2020-01-01"}, false, false},
        {"with -P", {"-P"}, false, false},
        {"without -P", {}, false, true},
        {"holding the user's file", {"-r", "rel"}, true, true},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        if (c.users_file)
            write_text("am/two/notes.txt", "mine\n");
        TestHost host;
        // Both folders get sticky or static settings, which create their administrative files, but
        // only am/one receives a file. That leaves am/two as the candidate for pruning.
        host.scripts = {server_greeting() + "Module-expansion am/one\nModule-expansion am/two\nok\n" +
                        "Clear-sticky am/\n/repo/CVSROOT/Emptydir/\n"
                        "Set-static-directory am/\n/repo/CVSROOT/Emptydir/\n"
                        "Set-sticky am/one/\n/repo/one/\nTrel\n"
                        "MT +updated\nMT text U \nMT fname one/a.txt\nMT newline\nMT -updated\n"
                        "Created am/one/\n/repo/one/a.txt\n/a.txt/1.1///Trel\nu=rw,g=rw,o=rw\n6\nhello\n"
                        "Set-sticky am/two/\n/repo/two/\nTrel\n"
                        "Clear-static-directory am/two/\n/repo/two/\n"
                        "Clear-template am/two/\n/repo/two/\nok\n"};
        std::vector<std::string> args = {"-d", kRoot, "-q", "checkout"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back("am");
        ASSERT_EQ(run(host, args), 0) << c.what << ": " << host.err_text;
        EXPECT_EQ(read_text("am/one/a.txt"), native_or_same("hello\n")) << c.what;
        // In the last case -r asks for pruning, yet notes.txt keeps the folder and its CVS data in
        // place.
        EXPECT_EQ(exists("am/two/CVS"), c.two_stays) << c.what;
        EXPECT_EQ(exists("am/two"), c.two_stays) << c.what;
        if (c.users_file) {
            EXPECT_EQ(read_text("am/two/notes.txt"), "mine\n") << c.what;
        }
        std::string entries = read_text("am/CVS/Entries");
        EXPECT_NE(entries.find("D/one////"), std::string::npos) << c.what << ": " << entries;
        // A pruned folder must also leave its parent's Entries, otherwise that file would still
        // list a subfolder that is gone.
        if (!c.two_stays) {
            EXPECT_EQ(entries.find("D/two////"), std::string::npos) << c.what << ": " << entries;
        }
    }
}

// The newest backup takes the plain name built from the entry's revision, ".#a.txt.1.1". The copy
// already there moves to the first free number: "-1" is taken, so it becomes "-2", and the older
// copy stays where it is.
TEST(Backup, AnEarlierCopyMovesOnInsteadOfBeingOverwritten) {
    ScratchDir dir;
    make_working_copy({"a.txt"});
    write_text(".#a.txt.1.1", "first copy\n");
    write_text(".#a.txt.1.1-1", "older copy\n");
    cvs::sys::write_file_atomic("a.txt", "edited\n", true, false, cvs::sys::stat("a.txt").mtime + 5);
    TestHost host;
    host.scripts = {server_greeting() + "Updated ./\nmod/a.txt\n/a.txt/1.1///\nu=rw,g=r,o=r\n6\nclean\nok\n"};
    ASSERT_EQ(run(host, {"update", "-C", "a.txt"}), 0) << host.err_text;
    EXPECT_EQ(read_text(".#a.txt.1.1"), "edited\n");
    EXPECT_EQ(read_text(".#a.txt.1.1-1"), "older copy\n");
    EXPECT_EQ(read_text(".#a.txt.1.1-2"), "first copy\n");
}

TEST(Add, TheDescriptionWaitsInTheWorkingCopyAndReachesTheNewFile) {
    ScratchDir dir;
    make_working_copy({"a.txt"});
    write_text("n.txt", "new\n");
    TestHost host;
    // The three scripts answer three connections in order: the add, the commit that creates 1.1,
    // and an admin command the client sends by itself to set the description.
    host.scripts = {server_greeting() + "Checked-in ./\nmod/n.txt\n/n.txt/0/dummy timestamp//\nok\n",
                    server_greeting() + "Checked-in ./\nmod/n.txt\n/n.txt/1.1///\nok\n",
                    server_greeting() + "M RCS file: /repo/mod/n.txt,v\nM done\nok\n"};
    ASSERT_EQ(run(host, {"add", "-m", "what n is\nin two lines", "n.txt"}), 0) << host.err_text;
    EXPECT_EQ(read_text("CVS/n.txt,t"), "what n is\nin two lines");
    ASSERT_EQ(run(host, {"commit", "-m", "new file"}), 0) << host.err_text;
    EXPECT_EQ(host.connections, 3);
    // Each connection starts with the authentication block, so the last one marks where the admin
    // conversation begins.
    std::string admin = host.sent.substr(host.sent.rfind("BEGIN AUTH REQUEST"));
    // A line break inside an argument is sent as a further Argumentx line, and "--" closes the
    // options before the file name.
    EXPECT_NE(admin.find("Argument -t-what n is\nArgumentx in two lines\nArgument --\n"), std::string::npos)
        << admin;
    EXPECT_NE(admin.find("Argument n.txt\nadmin\n"), std::string::npos) << admin;
    // Once delivered, the stored description is gone, and the server's output for the extra admin
    // command is not shown to the user.
    EXPECT_FALSE(exists("CVS/n.txt,t"));
    EXPECT_EQ(host.out_text.find("RCS file"), std::string::npos) << host.out_text;
}

TEST(Add, AnAddedFileGivenUpTakesItsDescriptionWithIt) {
    ScratchDir dir;
    make_working_copy({"a.txt"});
    // Revision 0 marks a file that was added but never committed. The entry is written by hand, so
    // no add has to run first.
    write_text("CVS/Entries", read_text("CVS/Entries") + "/n.txt/0/dummy timestamp//\n");
    write_text("CVS/n.txt,t", "old description");
    TestHost host;
    host.scripts = {server_greeting() + "Remove-entry ./\nmod/n.txt\nok\n"};
    ASSERT_EQ(run(host, {"remove", "-f", "n.txt"}), 0) << host.err_text;
    // A description left behind could end up on a later file of the same name.
    EXPECT_FALSE(exists("CVS/n.txt,t"));
}

#ifndef _WIN32
// (Wine shows no link to a file as a link, so this runs natively only; the
// differential tests import links to folders through the Windows build.)
TEST(Import, NamesLinksAndNeverFollowsThem) {
    ScratchDir dir;
    write_text("outside/id.key", "SECRET KEY\n");
    write_text("tree/plain.txt", "plain\n");
    // The three links cover different dangers: one leads to a file outside the tree, one back to
    // its own folder, where following it would never end, and one to nothing.
    ASSERT_EQ(symlink((dir.path() + "/outside/id.key").c_str(), "tree/key.txt"), 0);
    ASSERT_EQ(symlink(".", "tree/self"), 0);
    ASSERT_EQ(symlink("/nowhere/at/all", "tree/dangling"), 0);
    ASSERT_EQ(chdir_into("tree"), 0);
    TestHost host;
    host.scripts = {server_greeting() + "M N mod/plain.txt\nok\n"};
    // The links alone make the result 1, since the server accepts plain.txt and ends with ok.
    EXPECT_EQ(run(host, {"-d", kRoot, "import", "-m", "m", "mod", "v", "r"}), 1);
    EXPECT_EQ(host.sent.find("SECRET"), std::string::npos);
    EXPECT_EQ(host.sent.find("key.txt"), std::string::npos) << host.sent;
    EXPECT_EQ(host.sent.find("self"), std::string::npos) << host.sent;
    EXPECT_NE(host.sent.find("Modified plain.txt\n"), std::string::npos) << host.sent;
    // The scripted reply holds only the N line, so the L lines come from the client.
    for (const char* line : {"L mod/key.txt\n", "L mod/self\n", "L mod/dangling\n", "N mod/plain.txt\n"})
        EXPECT_NE(host.out_text.find(line), std::string::npos) << line << host.out_text;
}
#endif

} // namespace
