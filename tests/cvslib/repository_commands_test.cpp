// The commands a drop-in cvs needs beyond the working copy's everyday ones:
// export, the commands on modules of the repository (rdiff, rlog, rannotate, rls),
// history, annotate and release, against scripted servers.
#include <gtest/gtest.h>

#include "base.h"
#include "commands.h"
#include "log_message.h"
#include "sys.h"
#include "test_support.h"
#include "timefmt.h"

using namespace cvstest;

namespace {

// Tests use this root as CVSROOT, as -d, or through the CVS/Root files they write. Its path,
// /repo, is the prefix of the absolute repository names in the scripted answers, such as
// /repo/mod/a.txt, so changing one means changing the other.
const char* kRoot = ":pserver:alice@127.0.0.1:2401/repo";

// The greeting of a server that also offers the requests named.
std::string greeting_with(const std::string& requests) {
    // The greeting must have "noop" as the last word of a line. The new names go in after it and
    // before the line break: "noop\n" with "Max-dotdot" becomes "noop Max-dotdot\n". The +4 skips
    // the word itself and keeps its line break.
    std::string g = server_greeting();
    size_t at = g.find("noop\n");
    return g.substr(0, at) + "noop " + requests + g.substr(at + 4);
}

// Gives the file a new text and a later time, as an edit does.
void change_file(const std::string& path, const std::string& text) {
    // The file must already exist: its old time is read before the write starts, and the new time
    // is that plus five seconds. Without the jump, an edit made within the same second could still
    // match the time in CVS/Entries and pass for unmodified.
    cvs::sys::write_file_atomic(path, text, true, false, cvs::sys::stat(path).mtime + 5);
}

// A working folder "dir" of module "mod/dir" holding one unmodified file.
void make_working_folder(const std::string& dir) {
    write_text(dir + "/CVS/Root", std::string(kRoot) + "\n");
    write_text(dir + "/CVS/Repository", "mod/" + dir + "\n");
    write_text(dir + "/f.txt", "text\n");
    // The time is taken after the text is written and then copied into the entry. The file counts
    // as unmodified only while the two agree, which is what change_file breaks later.
    int64_t t = cvs::sys::stat(dir + "/f.txt").mtime;
    write_text(dir + "/CVS/Entries", "/f.txt/1.1/" + cvs::format_entries_time(t) + "//\nD\n");
}

TEST(Export, WritesTheFilesWithoutAnyCvsFolder) {
    ScratchDir dir;
    TestHost host;
    host.vars["CVSROOT"] = kRoot;
    // One connection answers two requests here: the module expansion up to the first "ok", then
    // the export itself. The 6 is the byte count of "hello\n". Set-sticky and the entry line carry
    // data that would normally end up in a CVS folder, so they test that export drops it.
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
    // The line is put together from the tagged MT pieces: the text "U ", the fname and the
    // newline. The +updated and -updated markers print nothing.
    EXPECT_EQ(host.out_text, "U out/sub/a.txt\n");
    // Here -r and its value travel as two arguments, unlike in rdiff or annotate, where they are
    // joined as -rT1. The only folder described is the root, since there is no working copy to
    // report.
    EXPECT_NE(host.sent.find("Argument -r\nArgument rel\nArgument -d\nArgument out\nArgument --\n"
                             "Argument mod\nDirectory .\n/repo\nexport\n"),
              std::string::npos)
        << host.sent;
}

TEST(Export, KeepsAFileThatIsInTheWay) {
    ScratchDir dir;
    // The file is there before the export and no CVS folder knows it. The server's Created answer
    // must therefore leave it alone, make the command fail and tell the user which file to move
    // away.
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
    // No script is set up because none may be needed: the missing -r or -D has to be noticed from
    // the arguments alone, before any connection is opened.
    EXPECT_NE(run(host, {"export", "mod"}), 0);
    EXPECT_EQ(host.err_text, "cvs [export aborted]: must specify a tag or date\n");
    EXPECT_EQ(host.connections, 0);
}

// What each relayed command sends after the handshake, from its request on.
struct Relay {
    // The command and its options, without the global -d, which the loop puts in front.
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
    // Every case runs inside a working copy on purpose. The tail is compared as a whole, so a
    // stray Directory or Entry line describing that copy would fail the test.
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
        // UseUnchanged ends the handshake, and 13 is its length with the line break: 12 letters
        // and one more. What follows is exactly the command's own requests.
        size_t after_greeting = host.sent.find("UseUnchanged\n");
        ASSERT_NE(after_greeting, std::string::npos) << host.sent;
        EXPECT_EQ(host.sent.substr(after_greeting + 13), c.requests);
        // Steps back to the scratch folder before dir goes out of scope, because the next round
        // builds a fresh one.
        ASSERT_EQ(chdir_into(".."), 0);
    }
}

TEST(RepositoryCommands, RefuseToRunWithoutAModule) {
    // Each command gets a usable root, so the missing module is the only reason left to refuse,
    // and it must do so without connecting.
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
    // The edit makes the file differ from its entry, so the client has something to report. The
    // word "private" is the probe: it may not show up anywhere in what is sent.
    change_file("wc/f.txt", "changed, private\n");
    ASSERT_EQ(chdir_into("wc"), 0);
    TestHost host;
    host.scripts = {server_greeting() + "M 1.1 (alice 15-Dec-26): text\nok\n"};
    EXPECT_EQ(run(host, {"annotate", "-r", "1.1", "f.txt"}), 0) << host.err_text;
    EXPECT_EQ(host.out_text, "1.1 (alice 15-Dec-26): text\n");
    EXPECT_NE(host.sent.find("Argument -r1.1\nArgument --\n"), std::string::npos) << host.sent;
    // Is-modified tells the server only that the file differs. Modified would carry the whole text
    // with it.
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
    // All three answers end with status 0, since declining is the user's choice and not an error.
    // Only "yes" goes on to a second connection and the deletion.
    for (const Case& k : {Case{"yes", true}, Case{"no", false}, Case{"", false}}) {
        SCOPED_TRACE(k.answer);
        ScratchDir dir;
        make_working_folder("wc");
        // A file that CVS does not know, inside the folder to be released. Its fate shows that a
        // deletion takes the whole tree and that a refusal leaves all of it.
        write_text("wc/sub/notes", "unknown to cvs\n");
        TestHost host;
        host.vars["CVSROOT"] = kRoot;
        host.vars["CVSLIB_YESNO"] = k.answer;
        // Scripts are used up one per connection. The first answers the trial run made with -n,
        // whose lines are shown with the "wc/" prefix removed. Only the "M" line counts as
        // altered, so "?" and "U" leave the total at 1. The second script answers the release
        // request, which is sent only after a "yes".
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
    // All three spellings lead to wc, the folder the test stands in, so comparing the text of the
    // name is not enough to recognise it.
    for (const char* name : {".", "./.", "../wc"}) {
        SCOPED_TRACE(name);
        ScratchDir dir;
        make_working_folder("wc");
        ASSERT_EQ(chdir_into("wc"), 0);
        TestHost host;
        // With -Q there is no trial run and no question, so a single script is enough and standard
        // output stays empty.
        host.scripts = {server_greeting() + "ok\n"};
        // The server has accepted the release by the time the deletion is turned down, hence
        // status 0 together with a message on the error output.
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
    // An option without a folder name must not be read as "the current folder": nothing is deleted
    // and the server is not contacted.
    EXPECT_EQ(run(host, {"release", "-d"}), 0) << host.err_text;
    EXPECT_TRUE(exists("wc/f.txt"));
    EXPECT_EQ(host.connections, 0);
}

// The commit's editor: what a user does in it, and the exit status.
class EditingHost : public TestHost {
public:
    std::string typed;      // the file's text after the edit ("" leaves the template)
    int status = 0;
    std::string template_seen;
    // Stands in for starting the editor. The last argument is the message file; its template is
    // read first, because writing the typed text replaces it. A nonzero status plays an editor
    // that failed.
    std::optional<int> run_interactive(const std::vector<std::string>& argv) override {
        editor_argv = argv;
        template_seen = read_text(argv.back());
        if (!typed.empty())
            write_text(argv.back(), typed);
        return status;
    }
    std::vector<std::string> editor_argv;
};

TEST(CommitEditor, TheTemplateListsTheChangesByKindAndBranch) {
    using K = cvs::ChangedFile::Kind;
    // The input order is mixed to show that the template sorts by kind: added, modified, removed.
    // Within a kind, files without a branch come first, so b.c precedes a.c, which follows under
    // its "Tag: br" line.
    std::string t = cvs::log_message_template(
        {{K::Modified, "a.c", "br"}, {K::Added, "new.c", ""}, {K::Modified, "b.c", ""}, {K::Removed, "old.c", ""}});
    EXPECT_EQ(t, "\n"
                 "CVS: ----------------------------------------------------------------------\n"
                 "CVS: Enter Log.  Lines beginning with `CVS:' are removed automatically\n"
                 "CVS:\nCVS: Committing in .\nCVS:\n"
                 "CVS: Added Files:\nCVS: \tnew.c\n"
                 "CVS: Modified Files:\nCVS: \tb.c\nCVS:  Tag: br\nCVS: \ta.c\n"
                 "CVS: Removed Files:\nCVS: \told.c\n"
                 "CVS: ----------------------------------------------------------------------\n");
    // Only a "CVS:" in the first column marks a line for removal. An indented one is the user's
    // own text and stays, and no line break is added at the end.
    EXPECT_EQ(cvs::strip_template_lines("fix\nCVS: gone\n  CVS: kept\nlast"), "fix\n  CVS: kept\nlast");
    // Long lists wrap, each line of names within the template's width, none lost.
    std::vector<cvs::ChangedFile> many;
    for (int i = 0; i < 30; ++i)
        many.push_back({K::Modified, "file" + std::to_string(i) + ".c", ""});
    // The 30 names make 230 characters, far more than a line of 70 can hold, so the list has to
    // wrap. "CVS: \t" is 6 characters long; what follows is split at spaces and counted, so a lost
    // name or a doubled space would move the total away from 30.
    size_t names = 0, lines = 0;
    for (const std::string& line : cvs::split(cvs::log_message_template(many), '\n'))
        if (cvs::starts_with(line, "CVS: \t")) {
            EXPECT_LE(line.size(), 70u) << line;
            names += cvs::split(line.substr(6), ' ').size();
            ++lines;
        }
    EXPECT_EQ(names, 30u);
    EXPECT_GT(lines, 1u);
}

TEST(CommitEditor, TheMessageWrittenInTheEditorIsCommitted) {
    ScratchDir dir;
    make_working_folder("wc");
    change_file("wc/f.txt", "new text\n");
    ASSERT_EQ(chdir_into("wc"), 0);
    EditingHost host;
    // The setting is split into a program and its argument, and the message file is added as the
    // last one, which gives the three arguments checked below.
    host.vars["CVSEDITOR"] = "myeditor --wait";
    // The second line has to vanish, while the line break after "the reason" remains. It reaches
    // the server as an empty Argumentx, the request that continues the previous argument on a new
    // line.
    host.typed = "the reason\nCVS: not part of it\n";
    host.scripts = {server_greeting() + "Checked-in ./\nmod/wc/f.txt\n/f.txt/1.2///\nok\n"};
    EXPECT_EQ(run(host, {"commit"}), 0) << host.err_text;
    ASSERT_EQ(host.editor_argv.size(), 3u);
    EXPECT_EQ(host.editor_argv[0], "myeditor");
    EXPECT_EQ(host.editor_argv[1], "--wait");
    EXPECT_NE(host.template_seen.find("CVS: \tf.txt"), std::string::npos) << host.template_seen;
    EXPECT_FALSE(exists(host.editor_argv[2])); // the message file is gone
    EXPECT_NE(host.sent.find("Argument -m\nArgument the reason\nArgumentx \n"), std::string::npos) << host.sent;
    ASSERT_EQ(chdir_into(".."), 0);
}

TEST(CommitEditor, AnEmptyMessageAsksAndAbortsOnRequest) {
    ScratchDir dir;
    make_working_folder("wc");
    change_file("wc/f.txt", "new text\n");
    ASSERT_EQ(chdir_into("wc"), 0);
    EditingHost host;
    host.status = 1; // the editor failed and left the template as it was
    // Answers the question that follows an unchanged message. "a" aborts, which must happen before
    // any connection and must leave the edited file as it is.
    host.vars["CVSLIB_YESNO"] = "a";
    EXPECT_NE(run(host, {"-e", "ed", "commit"}), 0);
    ASSERT_FALSE(host.editor_argv.empty()) << host.err_text;
    EXPECT_EQ(host.editor_argv[0], "ed"); // -e wins over the environment
    EXPECT_EQ(host.out_text, "\nLog message unchanged or not specified\n"
                             "a)bort, c)ontinue, e)dit, !)reuse this message unchanged for remaining dirs\n"
                             "Action: (continue) ");
    EXPECT_NE(host.err_text.find("cvs commit: warning: editor session failed\n"), std::string::npos);
    EXPECT_NE(host.err_text.find("cvs [commit aborted]: aborted by user\n"), std::string::npos);
    EXPECT_EQ(host.connections, 0);
    EXPECT_EQ(read_text("f.txt"), "new text\n");
    ASSERT_EQ(chdir_into(".."), 0);
}

TEST(Commit, SendsOnlyTheFilesItChangesAndDescribesTheUnknownOnes) {
    ScratchDir dir;
    make_working_folder("wc");
    // g.txt gets an entry whose time matches the file, so it is unmodified. Its text must be
    // written before the time is read, or the entry would not match.
    write_text("wc/g.txt", "same\n");
    int64_t t = cvs::sys::stat("wc/g.txt").mtime;
    write_text("wc/CVS/Entries", read_text("wc/CVS/Entries") + "/g.txt/7.3/" + cvs::format_entries_time(t) + "//\n");
    change_file("wc/f.txt", "edited\n");
    write_text("wc/notes.txt", "mine\n");
    ASSERT_EQ(chdir_into("wc"), 0);
    TestHost host;
    host.scripts = {server_greeting() + "Checked-in ./\nmod/wc/f.txt\n/f.txt/1.2///\nok\n"};
    EXPECT_EQ(run(host, {"commit", "-m", "m"}), 0) << host.err_text;
    EXPECT_EQ(host.err_text, "cvs commit: Examining .\n");
    EXPECT_NE(host.sent.find("Questionable notes.txt\n"), std::string::npos) << host.sent; // for the server's "?"
    EXPECT_NE(host.sent.find("Modified f.txt\n"), std::string::npos) << host.sent;
    // The name may not appear at all, neither as an entry nor as an argument, so the commit is
    // limited to f.txt.
    EXPECT_EQ(host.sent.find("g.txt"), std::string::npos) << host.sent; // its 7.3 must not count
    EXPECT_EQ(host.sent.find("Argument notes.txt"), std::string::npos) << host.sent;
    EXPECT_NE(host.sent.find("Argument f.txt\nci\n"), std::string::npos) << host.sent;
    ASSERT_EQ(chdir_into(".."), 0);
}

TEST(Commit, ARevisionWithTrailingDotsNamesEveryFile) {
    ScratchDir dir;
    make_working_folder("wc");
    ASSERT_EQ(chdir_into("wc"), 0);
    TestHost host;
    host.scripts = {server_greeting() + "ok\n"};
    // f.txt is unmodified, and a plain commit would pass over it. Giving a revision forces it to
    // be sent, and the dots after the 7 are dropped before the number goes out.
    EXPECT_EQ(run(host, {"-q", "commit", "-r", "7....", "-m", "m"}), 0) << host.err_text;
    EXPECT_NE(host.sent.find("Argument -r\nArgument 7\nArgument --\n"), std::string::npos) << host.sent;
    EXPECT_NE(host.sent.find("Modified f.txt\n"), std::string::npos) << host.sent;
    EXPECT_NE(host.sent.find("Argument f.txt\nci\n"), std::string::npos) << host.sent;
    ASSERT_EQ(chdir_into(".."), 0);
}

// Names above the folder: the server may write up to where they reach, no further.
TEST(DotDot, NamesAboveTheFolderSendMaxDotdotAndOpenOnlyThoseFolders) {
    ScratchDir dir;
    make_working_folder("wc");
    write_text("wc/sub/CVS/Root", std::string(kRoot) + "\n");
    write_text("wc/sub/CVS/Repository", "mod/wc/sub\n");
    write_text("wc/sub/CVS/Entries", "D\n");
    ASSERT_EQ(chdir_into("wc/sub"), 0);
    TestHost host;
    // The two runs below take one script each. The first answer writes one level up, as far as
    // ../f.txt reaches. The second tries two levels up, beyond the "Max-dotdot 1" the client
    // announced, and must be refused as unsafe without creating x.txt.
    host.scripts = {greeting_with("Max-dotdot") +
                        "Updated ../\n/repo/mod/wc/f.txt\n/f.txt/1.2///\nu=rw,g=r,o=r\n4\nnew\nok\n",
                    greeting_with("Max-dotdot") +
                        "Updated ../../\n/repo/mod/x.txt\n/x.txt/1.2///\nu=rw,g=r,o=r\n4\nbad\nok\n"};
    EXPECT_EQ(run(host, {"update", "../f.txt"}), 0) << host.err_text;
    EXPECT_NE(host.sent.find("Max-dotdot 1\nDirectory ..\nmod/wc\n"), std::string::npos) << host.sent;
    EXPECT_EQ(read_text("../f.txt"), native_or_same("new\n"));
    EXPECT_NE(run(host, {"update", "../f.txt"}), 0);
    EXPECT_NE(host.err_text.find("unsafe"), std::string::npos) << host.err_text;
    EXPECT_FALSE(exists("../../x.txt"));
    ASSERT_EQ(chdir_into("../.."), 0);
}

TEST(OutsideWorkingCopy, AFolderWithoutCvsStandsForTheWorkingCopiesBelowIt) {
    ScratchDir dir;
    make_working_folder("wc");
    // A folder without a CVS folder of its own, next to the working copy. The search below the
    // current folder must pick up wc and say nothing about this one.
    write_text("plain/readme", "not a working copy\n");
    TestHost host;
    host.vars["CVSROOT"] = kRoot;
    host.scripts = {server_greeting() + "ok\n"};
    EXPECT_EQ(run(host, {"update"}), 0) << host.err_text;
    EXPECT_NE(host.sent.find("Directory wc\nmod/wc\n"), std::string::npos) << host.sent;
    EXPECT_NE(host.sent.find("Argument wc\nupdate\n"), std::string::npos) << host.sent;
    EXPECT_EQ(host.sent.find("plain"), std::string::npos) << host.sent;
}

TEST(OutsideWorkingCopy, AMissingLocalRepositoryIsNamed) {
    if (cvs::sys::backslash_separates())
        GTEST_SKIP() << "a local repository path of this system has a drive";
    ScratchDir dir;
    make_working_folder("wc");
    ASSERT_EQ(chdir_into("wc"), 0);
    TestHost host;
    host.real_connections = true;
    // The -d root overrides the one in CVS/Root. The message names CVSROOT inside the repository,
    // as that is what the client looks for.
    EXPECT_NE(run(host, {"-d", "/nonexistent-pendra/repo", "update"}), 0);
    EXPECT_EQ(host.err_text, "cvs [update aborted]: /nonexistent-pendra/repo/CVSROOT: No such file or directory\n");
    ASSERT_EQ(chdir_into(".."), 0);
}

TEST(OutsideWorkingCopy, AServerProgramThatCannotStartIsNamed) {
    if (cvs::sys::backslash_separates())
        GTEST_SKIP() << "a local repository path of this system has a drive";
    ScratchDir dir;
    // Gives the repository a CVSROOT, so that the check for a missing repository passes and the
    // failure comes from starting the server program.
    write_text("repo/CVSROOT/config", "");
    make_working_folder("wc");
    ASSERT_EQ(chdir_into("wc"), 0);
    TestHost host;
    host.real_connections = true;
    host.vars["CVS_SERVER"] = "/nonexistent-pendra/cvs-none";
    EXPECT_NE(run(host, {"-d", ":fork:" + cvs::sys::current_dir() + "/../repo", "edit", "f.txt"}), 0);
    // Position 0 means the message must begin this way. The reason after the colon comes from the
    // system and is left open.
    EXPECT_EQ(host.err_text.find("cvs [edit aborted]: cannot exec /nonexistent-pendra/cvs-none: "), 0u)
        << host.err_text;
    ASSERT_EQ(chdir_into(".."), 0);
}

TEST(Import, NamesWhatItPassesOverAndSendsWrappersAndFileTimes) {
    ScratchDir dir;
    write_text("src/a.c", "code\n");
    write_text("src/a.o", "object\n");
    write_text("src/logo.gif", "GIF\r\n");
    write_text("src/skip.me", "x\n");
    int64_t t = cvs::sys::stat("src/a.c").mtime;
    ASSERT_EQ(chdir_into("src"), 0);
    TestHost host;
    // The first "ok" closes the answer to the wrapper request, so the server's "*.gif" rule is
    // known before files are sent. In the second answer, the pieces between the importmergecmd
    // markers form a command, into which the client puts "-d" and the root after "cvs", as checked
    // below.
    host.scripts = {greeting_with("wrapper-sendme-rcsOptions") + "Wrapper-rcsOption *.gif -k 'b'\nok\n" +
                    "MT +importmergecmd\nMT text cvs\nMT text  checkout\nMT newline\nMT -importmergecmd\nok\n"};
    EXPECT_EQ(run(host, {"-d", kRoot, "import", "-d", "-I", "*.me", "-W", "*.c -k 'o'", "-m", "m", "mod", "V", "R"}), 0)
        << host.err_text;
    // Two sources of ignoring: a.o falls under the built-in list and skip.me under the -I given
    // here. Both are named to the user, and a.o must not be sent.
    EXPECT_NE(host.out_text.find("I mod/a.o\n"), std::string::npos) << host.out_text;
    EXPECT_NE(host.out_text.find("I mod/skip.me\n"), std::string::npos) << host.out_text;
    EXPECT_NE(host.out_text.find(std::string("cvs -d ") + kRoot + " checkout\n"), std::string::npos) << host.out_text;
    // The server's rule makes logo.gif binary, so its 5 bytes, "GIF" with CR and LF, go out
    // unconverted. For a.c the -W option applies instead and gives -ko.
    EXPECT_NE(host.sent.find("Kopt -kb\nCheckin-time "), std::string::npos) << host.sent;
    EXPECT_NE(host.sent.find("Modified logo.gif\nu=rw,g=r,o=r\n5\nGIF\r\n"), std::string::npos) << host.sent;
    EXPECT_NE(host.sent.find("Kopt -ko\nCheckin-time " + cvs::format_rfc822(t) + "\nModified a.c\n"),
              std::string::npos)
        << host.sent;
    EXPECT_NE(host.sent.find("Argument -I\nArgument *.me\nArgument -W\nArgument *.c -k 'o'\n"), std::string::npos)
        << host.sent;
    // Import's -d asks for the files' own times. The client carries it out itself through
    // Checkin-time and does not pass the option on.
    EXPECT_EQ(host.sent.find("Argument -d\n"), std::string::npos) << host.sent;
    EXPECT_EQ(host.sent.find("a.o"), std::string::npos);
    ASSERT_EQ(chdir_into(".."), 0);
}

TEST(Add, ANewFileTakesItsModeFromTheUsersWrappersAndNewFoldersNest) {
    ScratchDir dir;
    make_working_folder("wc");
    write_text("home/.cvswrappers", "*.bin -k 'b'\n");
    write_text("wc/data.bin", "\x01\x02");
    cvs::sys::make_dirs("wc/d/sub");
    ASSERT_EQ(chdir_into("wc"), 0);
    TestHost host;
    host.vars["HOME"] = cvs::sys::current_dir() + "/../home";
    host.scripts = {server_greeting() + "ok\n", server_greeting() + "ok\n"};
    EXPECT_EQ(run(host, {"add", "data.bin"}), 0) << host.err_text;
    // The -kb comes from the wrappers file in HOME, which overrides nothing in the folder itself.
    // The contents are not sent when adding, only the fact that the file is there.
    EXPECT_NE(host.sent.find("Kopt -kb\nIs-modified data.bin\n"), std::string::npos) << host.sent;
    host.sent.clear();
    // The order matters: d needs its own CVS folder before d/sub can be added below it. Each
    // repository name extends the parent's, so mod/wc leads to mod/wc/d and then mod/wc/d/sub, and
    // d's Entries gains a line for sub.
    EXPECT_EQ(run(host, {"add", "d", "d/sub"}), 0) << host.err_text;
    EXPECT_NE(host.sent.find("Directory d\nmod/wc/d\nDirectory d/sub\nmod/wc/d/sub\n"), std::string::npos)
        << host.sent;
    EXPECT_EQ(read_text("d/sub/CVS/Repository"), "mod/wc/d/sub\n");
    EXPECT_NE(read_text("d/CVS/Entries").find("D/sub////"), std::string::npos);
    ASSERT_EQ(chdir_into(".."), 0);
}

TEST(Edit, CheckedEditTakesWhatTheServerGrantsAndNothingElse) {
    for (bool granted : {true, false}) {
        SCOPED_TRACE(granted);
        ScratchDir dir;
        make_working_folder("wc");
        // Starts out read-only, so that becoming writable proves the edit was granted and staying
        // read-only proves it was refused.
        cvs::sys::set_writable("wc/f.txt", false);
        ASSERT_EQ(chdir_into("wc"), 0);
        TestHost host;
        host.scripts = {greeting_with("edit") +
                        (granted ? std::string("Edit-file ./\n/repo/mod/wc/f.txt\nok\n")
                                 : "M f.txt\tbob\tTue Dec 15 03:39:55 2026 -0000\thost\t/home/bob\n"
                                   "E cvs edit: Skipping file `f.txt' due to existing editors.\nerror  \n")};
        // The status is 1 even when the edit is granted, because "nosuch" is reported and skipped
        // while f.txt still goes through.
        EXPECT_EQ(run(host, {"edit", "-c", "f.txt", "nosuch"}), 1); // a name was unknown
        EXPECT_NE(host.err_text.find("cvs edit: no such file nosuch; ignored\n"), std::string::npos);
        EXPECT_NE(host.sent.find("Argument -c\nArgument --\n"), std::string::npos) << host.sent;
        EXPECT_NE(host.sent.find("Argument f.txt\nedit\n"), std::string::npos) << host.sent;
        // The base copy and the writable file appear together or not at all, depending on the
        // server's Edit-file answer.
        EXPECT_EQ(exists("CVS/Base/f.txt"), granted);
        EXPECT_EQ(cvs::sys::stat("f.txt").writable, granted);
        EXPECT_FALSE(exists("CVS/Notify")); // the server recorded the edit itself
        ASSERT_EQ(chdir_into(".."), 0);
    }
}

TEST(DiffOptions, LongOptionsGoToTheServerWholeAndUnknownOnesAreRefused) {
    // As the checks below show, "ifdef" must have a value and "text" must not.
    const std::vector<cvs::LongOption> longs = {{"ifdef", true, false}, {"unified", false, true}, {"text", false, false}};
    // "--unif" is a unique start of "--unified" and is sent in full. A value in the next argument
    // is joined on, so "--ifdef X" becomes "--ifdef=X".
    cvs::Options o = cvs::parse_options({"--ifdef=WIN", "--unif", "--text", "-r", "1.1", "f"}, 0, "r:", "diff", longs);
    EXPECT_EQ(o.long_opts, (std::vector<std::string>{"--ifdef=WIN", "--unified", "--text"}));
    EXPECT_EQ(o.value('r'), "1.1");
    EXPECT_EQ(o.rest, std::vector<std::string>{"f"});
    EXPECT_EQ(cvs::parse_options({"--ifdef", "X"}, 0, "", "diff", longs).long_opts,
              std::vector<std::string>{"--ifdef=X"});
    EXPECT_THROW(cvs::parse_options({"--nosuch"}, 0, "", "diff", longs), cvs::OptionError);
    EXPECT_THROW(cvs::parse_options({"--ifdef"}, 0, "", "diff", longs), cvs::OptionError);
    EXPECT_THROW(cvs::parse_options({"--text=1"}, 0, "", "diff", longs), cvs::OptionError);

    ScratchDir dir;
    make_working_folder("wc");
    ASSERT_EQ(chdir_into("wc"), 0);
    TestHost host;
    host.scripts = {server_greeting() + "ok\n"};
    EXPECT_EQ(run(host, {"diff", "--ifdef=HAVE_X", "f.txt"}), 0) << host.err_text;
    EXPECT_NE(host.sent.find("Argument --ifdef=HAVE_X\nArgument --\n"), std::string::npos) << host.sent;
    ASSERT_EQ(chdir_into(".."), 0);
}

// "-I !" sets the server's lists aside too: the client names the files itself.
TEST(Ignore, AfterClearingTheListTheClientNamesUnknownFilesItself) {
    for (bool cleared : {false, true}) {
        SCOPED_TRACE(cleared);
        ScratchDir dir;
        make_working_folder("wc");
        write_text("wc/obj.o", "x");
        write_text("wc/notes", "x");
        ASSERT_EQ(chdir_into("wc"), 0);
        TestHost host;
        host.scripts = {server_greeting() + "ok\n"};
        std::vector<std::string> args{"-q", "update", "-I", "notes"};
        if (cleared)
            args = {"-q", "update", "-I", "!", "-I", "CVS"};
        EXPECT_EQ(run(host, args), 0) << host.err_text;
        EXPECT_EQ(host.sent.find("Argument -I"), std::string::npos) << host.sent;
        if (cleared) {
            EXPECT_EQ(host.out_text, "? notes\n? obj.o\n");
            EXPECT_EQ(host.sent.find("Questionable"), std::string::npos) << host.sent;
        } else {
            EXPECT_EQ(host.out_text, "");
            EXPECT_EQ(host.sent.find("Questionable"), std::string::npos) << host.sent; // *.o and -I notes
        }
        ASSERT_EQ(chdir_into(".."), 0);
    }
}

TEST(Edit, AFolderNameTheServersRecordCannotHoldIsRefused) {
    ScratchDir dir;
    // The "+" in the folder name is one of the characters the message lists. The refusal must come
    // before anything is written, so neither a notification nor a base copy may remain.
    make_working_folder("a+b");
    ASSERT_EQ(chdir_into("a+b"), 0);
    TestHost host;
    EXPECT_NE(run(host, {"edit", "f.txt"}), 0);
    EXPECT_NE(host.err_text.find("contains an invalid character (+,>;=\\t\\n)"), std::string::npos) << host.err_text;
    EXPECT_FALSE(exists("CVS/Notify"));
    EXPECT_FALSE(exists("CVS/Base/f.txt"));
    EXPECT_EQ(host.connections, 0);
    ASSERT_EQ(chdir_into(".."), 0);
}

} // namespace
