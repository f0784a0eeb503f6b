// Whole commands against scripted servers: what reaches the working copy, what
// the server is told, and what happens when the server misbehaves.
#include <gtest/gtest.h>

#include "cvsroot.h"
#include "sys.h"
#include "test_support.h"
#include "timefmt.h"

using namespace cvstest;

namespace {

const char* kRoot = ":pserver:alice@127.0.0.1:2401/repo";

// A working copy "mod" with one file a.txt at 1.1, as a checkout leaves it.
void make_working_copy(const std::string& content) {
    write_text("mod/CVS/Root", std::string(kRoot) + "\n");
    write_text("mod/CVS/Repository", "mod\n");
    write_text("mod/a.txt", content);
    int64_t t = cvs::sys::stat("mod/a.txt").mtime;
    write_text("mod/CVS/Entries", "/a.txt/1.1/" + cvs::format_entries_time(t) + "//\nD\n");
}

std::string checkout_script(const std::string& file_response) {
    return server_greeting() + "Module-expansion mod\nok\n" +
           "Clear-sticky mod/\nmod/\nMod-time 15 Dec 2026 03:39:49 -0000\n" + file_response + "ok\n";
}

TEST(Checkout, WritesFilesEntriesAndAdministrativeFilesLikeCvs) {
    ScratchDir dir;
    TestHost host;
    host.vars["CVSROOT"] = kRoot;
    host.scripts = {
        checkout_script("Created mod/\nmod/a.txt\n/a.txt/1.1.1.1///\nu=rw,g=rw,o=rw\n12\nhello\nworld\n"
                        "Mod-time 15 Dec 2026 03:39:50 -0000\n"
                        "Created mod/sub/\nmod/sub/b.bin\n/b.bin/1.2//-kb/\nu=rw,g=rw,o=rw\n4\na\nb\n"
                        "Set-sticky mod/sub/\nmod/sub/\nTbranch\n")};
    ASSERT_EQ(run(host, {"co", "mod"}), 0) << host.err_text;
    EXPECT_EQ(read_text("mod/a.txt"), native_or_same("hello\nworld\n"));
    EXPECT_EQ(read_text("mod/sub/b.bin"), "a\nb\n"); // binary: bytes as sent
    EXPECT_EQ(read_text("mod/CVS/Entries"), "/a.txt/1.1.1.1/Tue Dec 15 03:39:49 2026//\nD/sub////\n");
    EXPECT_EQ(read_text("mod/sub/CVS/Entries"), "/b.bin/1.2/Tue Dec 15 03:39:50 2026/-kb/\nD\n");
    EXPECT_EQ(read_text("mod/CVS/Root"), std::string(kRoot) + "\n");
    EXPECT_EQ(read_text("mod/sub/CVS/Repository"), "mod/sub\n");
    EXPECT_EQ(read_text("mod/sub/CVS/Tag"), "Tbranch\n");
    EXPECT_FALSE(exists("CVS")); // the folder the checkout ran in stays as it was
    // The request stream ends with the checkout of the module from the root.
    EXPECT_NE(host.sent.find("Argument --\nArgument mod\nDirectory .\n/repo\nco\n"), std::string::npos)
        << host.sent;
}

TEST(Update, SendsOnlyChangedFilesAndKeepsMergeResultsAsCvsRecordsThem) {
    ScratchDir dir;
    make_working_copy(native_or_same("mine\n"));
    write_text("mod/a.txt", native_or_same("mine, edited\n"));
    cvs::sys::write_file_atomic("mod/a.txt", native_or_same("mine, edited\n"), true, false,
                                cvs::sys::stat("mod/a.txt").mtime + 7);
    TestHost host;
    host.scripts = {server_greeting() + "Copy-file ./\nmod/a.txt\n.#a.txt.1.1\n"
                                        "Merged ./\nmod/a.txt\n/a.txt/1.2/+=//\nu=rw,g=rw,o=rw\n9\n<<< x >>\n"
                                        "M C a.txt\nok\n"};
    ASSERT_EQ(chdir_into("mod"), 0);
    ASSERT_EQ(run(host, {"update"}), 0) << host.err_text;
    EXPECT_NE(host.sent.find("Entry /a.txt/1.1///\nModified a.txt\nu=rw,g=r,o=r\n13\nmine, edited\n"),
              std::string::npos)
        << host.sent;
    EXPECT_EQ(read_text(".#a.txt.1.1"), native_or_same("mine, edited\n"));
    EXPECT_EQ(read_text("a.txt"), native_or_same("<<< x >>\n"));
    std::string entries = read_text("CVS/Entries");
    EXPECT_EQ(entries.find("/a.txt/1.2/Result of merge+"), 0u) << entries;
    EXPECT_EQ(host.out_text, "C a.txt\n");
}

// A folder's files are described from one listing of it; each must still go
// out as a question about that one file would describe it.
TEST(Update, DescribesEachFileOfAFolderAsItsOwnLookupWould) {
    ScratchDir dir;
    make_working_copy(native_or_same("same\n"));
    int64_t t = cvs::sys::stat("mod/a.txt").mtime;
    std::string stamp = cvs::format_entries_time(t);
    cvs::sys::write_file_atomic("mod/b.txt", native_or_same("edited\n"), true, false, t + 7);
    cvs::sys::write_file_atomic("mod/ro.txt", native_or_same("locked\n"), false, false, t + 7);
    cvs::sys::write_file_atomic("mod/ro-same.txt", native_or_same("kept\n"), false, false, t);
    write_text("mod/new.txt", "unknown\n");
    write_text("mod/CVS/Entries", "/a.txt/1.1/" + stamp + "//\n/b.txt/1.1/" + stamp + "//\n/ro.txt/1.2/" +
                                      stamp + "//\n/ro-same.txt/1.1/" + stamp + "//\n/gone.txt/1.1/" + stamp +
                                      "//\nD\n");
    ASSERT_EQ(chdir_into("mod"), 0);
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> sent; // in this order
        std::vector<std::string> not_sent;
    };
    const Case cases[] = {
        {{"update"},
         {"Entry /a.txt/1.1///\nUnchanged a.txt\n",
          "Entry /b.txt/1.1///\nModified b.txt\nu=rw,g=r,o=r\n7\nedited\n",
          "Entry /ro.txt/1.2///\nModified ro.txt\nu=r,g=r,o=r\n7\nlocked\n",
          "Entry /ro-same.txt/1.1///\nUnchanged ro-same.txt\n",
          "Entry /gone.txt/1.1///\nQuestionable new.txt\nDirectory .\n"},
         {".#b.txt"}},
        // update -C sets local edits aside before the server replaces them; the
        // copies are in the folder when its unknown names are told (nothing is
        // ignored here, so they are named too).
        {{"update", "-C"},
         {"Modified b.txt\n", "Questionable .#b.txt.1.1\nQuestionable .#ro.txt.1.2\nQuestionable new.txt\n"},
         {}},
    };
    write_text("../home/.cvsignore", "!\n");
    for (const Case& c : cases) {
        TestHost host;
        host.vars["HOME"] = "../home";
        host.scripts = {server_greeting() + "ok\n"};
        ASSERT_EQ(run(host, c.args), 0) << host.err_text;
        size_t at = 0;
        for (const std::string& part : c.sent) {
            size_t found = host.sent.find(part, at);
            ASSERT_NE(found, std::string::npos) << c.args.back() << ": " << part << "\n--- in ---\n"
                                                << host.sent;
            at = found + part.size();
        }
        for (const std::string& part : c.not_sent)
            EXPECT_EQ(host.sent.find(part), std::string::npos) << c.args.back() << ": " << part;
    }
}

TEST(Update, PrintOptionSendsTheFileToStandardOutputAndTouchesNothing) {
    ScratchDir dir;
    make_working_copy(native_or_same("local\n"));
    std::string before = read_text("mod/CVS/Entries");
    TestHost host;
    host.scripts = {server_greeting() + "Updated ./\nmod/a.txt\n/a.txt/1.3///\nu=rw,g=r,o=r\n4\nold\nok\n"};
    ASSERT_EQ(chdir_into("mod"), 0);
    ASSERT_EQ(run(host, {"update", "-p", "-r", "1.3", "a.txt"}), 0) << host.err_text;
    EXPECT_EQ(host.out_text, "old\n");
    EXPECT_EQ(read_text("a.txt"), native_or_same("local\n"));
    EXPECT_EQ(read_text("CVS/Entries"), before);
}

// Each of these replies must fail the command with a message and leave the
// user's file and the Entries exactly as they were.
TEST(HostileServer, FailsCleanlyAndLosesNothing) {
    struct Case {
        const char* what;
        std::string reply;
        const char* message;
    } cases[] = {
        {"connection closed in the middle of a file",
         "Updated ./\nmod/a.txt\n/a.txt/1.2///\nu=rw,g=r,o=r\n100\npartial data", "end of file from server"},
        {"connection closed before the end of the reply", "M working...\n", "end of file from server"},
        {"length beyond any bound", "Updated ./\nmod/a.txt\n/a.txt/1.2///\nu=rw\n99999999999999\n",
         "invalid file length"},
        {"length that is not a number", "Updated ./\nmod/a.txt\n/a.txt/1.2///\nu=rw\nten\n",
         "invalid file length"},
        {"unknown response", "Format-disk C:\n", "unexpected response"},
        {"line that never ends", "M " + std::string(2 << 20, 'x'), "too long"},
        {"local path leaving the working copy", "Updated ../\nmod/a.txt\n/a.txt/1.2///\nu=rw\n3\nbad",
         "unsafe"},
        {"absolute local path", "Updated /tmp/\nmod/a.txt\n/a.txt/1.2///\nu=rw\n3\nbad", "unsafe"},
        {"write into the administrative folder", "Updated ./\nmod/CVS\n/CVS/1.2///\nu=rw\n3\nbad", "unsafe"},
        {"entry for another file", "Updated ./\nmod/a.txt\n/b.txt/1.2///\nu=rw\n3\nbad", "invalid entry"},
        {"broken entry line", "Updated ./\nmod/a.txt\nnot an entry\nu=rw\n3\nbad", "invalid entry"},
        {"invalid modification time", "Mod-time the day after tomorrow\n", "invalid Mod-time"},
        {"copy to an unsafe name", "Copy-file ./\nmod/a.txt\n../../a.txt\n", "unsafe"},
        {"repository outside the root", "Clear-sticky ./\n/etc/\n", "outside the repository"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        make_working_copy(native_or_same("precious\n"));
        std::string entries = read_text("mod/CVS/Entries");
        TestHost host;
        host.scripts = {server_greeting() + c.reply};
        ASSERT_EQ(chdir_into("mod"), 0);
        EXPECT_NE(run(host, {"update"}), 0) << c.what;
        EXPECT_NE(host.err_text.find(c.message), std::string::npos) << c.what << ": " << host.err_text;
        EXPECT_EQ(read_text("a.txt"), native_or_same("precious\n")) << c.what;
        EXPECT_EQ(read_text("CVS/Entries"), entries) << c.what;
        EXPECT_FALSE(exists("../a.txt")) << c.what;
        for (const auto& name : cvs::sys::list_dir("."))
            EXPECT_EQ(name.find(".#cvstmp"), std::string::npos) << c.what << " left " << name;
    }
}

TEST(Authentication, RejectionPointsToLoginAndNeverShowsThePassword) {
    ScratchDir dir;
    TestHost host;
    host.vars["CVSROOT"] = kRoot;
    host.vars["CVS_GETPASS"] = "s3cr3t-pw";
    host.scripts = {"I HATE YOU\n"};
    EXPECT_NE(run(host, {"co", "mod"}), 0);
    size_t hint = host.err_text.find("cvs login");
    ASSERT_NE(hint, std::string::npos) << host.err_text;
    EXPECT_GT(hint, 0u);
    for (const std::string& secret : {std::string("s3cr3t-pw"), cvs::scramble("s3cr3t-pw")}) {
        EXPECT_EQ(host.err_text.find(secret), std::string::npos);
        EXPECT_EQ(host.out_text.find(secret), std::string::npos);
    }
    // The password went to the server scrambled, never in clear.
    EXPECT_NE(host.sent.find(cvs::scramble("s3cr3t-pw")), std::string::npos);
    EXPECT_EQ(host.sent.find("s3cr3t-pw"), std::string::npos);
}

TEST(Authentication, PasswordWrittenIntoTheRootIsUsedButNeverStored) {
    ScratchDir dir;
    TestHost host;
    host.scripts = {server_greeting() + "Module-expansion mod\nok\n" +
                    "Created mod/\nmod/a.txt\n/a.txt/1.1///\nu=rw,g=r,o=r\n2\nx\nok\n"};
    ASSERT_EQ(run(host, {"-d", ":pserver:alice:pw0rd@127.0.0.1:/repo", "co", "mod"}), 0) << host.err_text;
    EXPECT_NE(host.sent.find("\nalice\n" + cvs::scramble("pw0rd") + "\n"), std::string::npos);
    EXPECT_EQ(read_text("mod/CVS/Root"), ":pserver:alice@127.0.0.1:/repo\n");
}

TEST(Login, StoresTheScrambledPasswordOnlyAfterTheServerAcceptsIt) {
    ScratchDir dir;
    TestHost host;
    host.vars["HOME"] = dir.path();
    host.vars["CVS_GETPASS"] = "secret";
    write_text(".cvspass", "/1 :pserver:bob@127.0.0.1:2401/repo Aother\n");
    host.scripts = {"I HATE YOU\n", "I LOVE YOU\n"};
    EXPECT_NE(run(host, {"-d", kRoot, "login"}), 0);
    EXPECT_EQ(host.err_text.find("cvs login", 1), std::string::npos)
        << "a failed login must not ask for a login";
    EXPECT_EQ(read_text(".cvspass"), "/1 :pserver:bob@127.0.0.1:2401/repo Aother\n");
    ASSERT_EQ(run(host, {"-d", kRoot, "login"}), 0) << host.err_text;
    EXPECT_NE(host.sent.find("BEGIN VERIFICATION REQUEST\n/repo\nalice\nAZdh d,\nEND VERIFICATION REQUEST\n"),
              std::string::npos);
    EXPECT_EQ(read_text(".cvspass"),
              "/1 :pserver:bob@127.0.0.1:2401/repo Aother\n/1 :pserver:alice@127.0.0.1:2401/repo AZdh d,\n");
    // The stored password is the one a later command authenticates with.
    TestHost later;
    later.vars["HOME"] = dir.path();
    later.vars["CVSROOT"] = kRoot;
    later.scripts = {"I HATE YOU\n"};
    run(later, {"co", "mod"});
    EXPECT_NE(later.sent.find("\nalice\nAZdh d,\n"), std::string::npos) << later.sent;
    ASSERT_EQ(run(host, {"-d", kRoot, "logout"}), 0);
    EXPECT_EQ(read_text(".cvspass"), "/1 :pserver:bob@127.0.0.1:2401/repo Aother\n");
}

TEST(Connection, RootsThatWouldReachSshAsOptionsAreRefusedBeforeAnythingStarts) {
    ScratchDir dir;
    TestHost host;
    EXPECT_NE(run(host, {"-d", ":ext:alice@-oProxyCommand=touch pwned:/repo", "co", "mod"}), 0);
    EXPECT_EQ(host.connections, 0);
    EXPECT_NE(host.err_text.find("must not begin with"), std::string::npos) << host.err_text;
}

TEST(Abort, StopsTheCommandAndKeepsWhatWasWrittenConsistent) {
    ScratchDir dir;
    std::string files;
    for (int i = 0; i < 50; ++i) {
        std::string n = "f" + std::to_string(i);
        files += "Created mod/\nmod/" + n + "\n/" + n + "/1.1///\nu=rw,g=r,o=r\n2\nx\n";
    }
    TestHost host;
    host.vars["CVSROOT"] = kRoot;
    host.scripts = {checkout_script(files)};
    host.abort_when = [&] { return exists("mod/f9"); };
    EXPECT_NE(run(host, {"co", "mod"}), 0);
    EXPECT_NE(host.err_text.find("aborted"), std::string::npos);
    // Every file on disk is listed, and every listed file is on disk.
    std::string entries = read_text("mod/CVS/Entries");
    for (int i = 0; i < 50; ++i) {
        std::string n = "f" + std::to_string(i);
        EXPECT_EQ(exists("mod/" + n), entries.find("/" + n + "/") != std::string::npos) << n;
    }
    EXPECT_FALSE(exists("mod/f20"));
}

TEST(Unedit, AsksBeforeRevertingAndHonoursEachAnswer) {
    for (const char* answer : {"no", "yes"}) {
        ScratchDir dir;
        make_working_copy(native_or_same("pristine\n"));
        write_text("mod/CVS/Base/a.txt", native_or_same("pristine\n"));
        write_text("mod/CVS/Baserev", "Ba.txt/1.1/\n");
        write_text("mod/a.txt", native_or_same("my work\n"));
        TestHost host;
        host.vars["CVSLIB_YESNO"] = answer;
        host.scripts = {server_greeting() + "Notified ./\n/repo/mod/a.txt\nok\n"};
        ASSERT_EQ(chdir_into("mod"), 0);
        ASSERT_EQ(run(host, {"unedit", "a.txt"}), 0) << host.err_text;
        EXPECT_EQ(host.out_text.find("a.txt has been modified; revert changes?"), 0u) << host.out_text;
        if (std::string(answer) == "no") {
            EXPECT_EQ(read_text("a.txt"), native_or_same("my work\n"));
            EXPECT_TRUE(exists("CVS/Base/a.txt"));
            EXPECT_EQ(host.connections, 0);
        } else {
            EXPECT_EQ(read_text("a.txt"), native_or_same("pristine\n"));
            EXPECT_FALSE(exists("CVS/Base/a.txt"));
            EXPECT_EQ(read_text("CVS/Baserev"), "");
            EXPECT_NE(host.sent.find("Notify a.txt\nU\t"), std::string::npos) << host.sent;
            EXPECT_FALSE(exists("CVS/Notify")); // the server confirmed it
        }
    }
}

} // namespace
