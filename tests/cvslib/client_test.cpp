// Whole commands against scripted servers: what reaches the working copy, what
// the server is told, and what happens when the server misbehaves.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#ifdef _WIN32
#include <windows.h>

#include <sddl.h>
#else
#include <sys/stat.h>
#endif

#include "base.h"
#include "cvsroot.h"
#include "md5.h"
#include "sys.h"
#include "test_support.h"
#include "timefmt.h"

using namespace cvstest;

namespace {

// The port is spelled out and no password is given, so the same text serves as CVSROOT, as the
// content of CVS/Root and as the key of a line in .cvspass. Its path, /repo, is the prefix the
// absolute repository paths in requests and replies must carry.
const char* kRoot = ":pserver:alice@127.0.0.1:2401/repo";

// A working copy "mod" with one file a.txt at 1.1, as a checkout leaves it.
void make_working_copy(const std::string& content) {
    write_text("mod/CVS/Root", std::string(kRoot) + "\n");
    write_text("mod/CVS/Repository", "mod\n");
    write_text("mod/a.txt", content);
    // The time is read back from the disk after the file is written and goes into the entry, so
    // the client sees a.txt as unmodified. A test that wants a local edit has to write the file
    // again with another time. Writing Entries before a.txt would leave a stamp that belongs to
    // nothing.
    int64_t t = cvs::sys::stat("mod/a.txt").mtime;
    write_text("mod/CVS/Entries", "/a.txt/1.1/" + cvs::format_entries_time(t) + "//\nD\n");
}

// Answers two requests in turn: the first "ok" ends the module expansion, the second ends the
// checkout itself. The Mod-time stands directly before file_response, so it applies to the first
// file there; a later file needs a Mod-time of its own.
std::string checkout_script(const std::string& file_response) {
    return server_greeting() + "Module-expansion mod\nok\n" +
           "Clear-sticky mod/\nmod/\nMod-time 15 Dec 2026 03:39:49 -0000\n" + file_response + "ok\n";
}

TEST(Checkout, WritesFilesEntriesAndAdministrativeFilesLikeCvs) {
    ScratchDir dir;
    TestHost host;
    host.vars["CVSROOT"] = kRoot;
    // The length lines count bytes as sent: "hello\nworld\n" is 12 and "a\nb\n" is 4. The second
    // file has a Mod-time one second later than the first, so the two entries checked below show
    // that a time is used for its own file and not carried over. The tag is set on mod/sub alone.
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

// A literal's bytes, NULs included.
template <size_t N> std::string bytes(const char (&text)[N]) {
    // N counts the literal's closing NUL, so N - 1 drops that one and keeps the zeros inside.
    // Building the string from the pointer alone would stop at the first zero byte.
    return std::string(text, N - 1);
}

// Takes one -kb file through checkout, update and commit. The three runs share one host, which
// holds one script for each run, so the order of the scripts has to follow the order of the runs.
TEST(Binary, KbFilesKeepEveryByteBothWays) {
    // CR LF, a lone CR, a lone LF at the end and NUL bytes: what a Windows text
    // conversion would damage.
    const std::string created = bytes("\x89PNG\r\n\x1a\n\0\0\r\rmid\r\nend\n");
    const std::string updated = bytes("\0\r\n\r\0icon\r\r\n\xff\n");
    const std::string local = bytes("MZ\r\n\0\x90\r");
    // A file travels as a decimal length, a newline and then the raw bytes with nothing after
    // them. For the local content that is "7\n" followed by M, Z, CR, LF, NUL, 0x90 and CR; a
    // converted line end would change both the count and the data.
    auto transmission = [](const std::string& data) { return std::to_string(data.size()) + "\n" + data; };
    ScratchDir dir;
    TestHost host;
    host.vars["CVSROOT"] = kRoot;
    host.scripts = {
        checkout_script("Created mod/\nmod/img.bin\n/img.bin/1.1//-kb/\nu=rw,g=r,o=r\n" + transmission(created)),
        server_greeting() + "Updated ./\nmod/img.bin\n/img.bin/1.2//-kb/\nu=rw,g=r,o=r\n" + transmission(updated) +
            "ok\n",
        server_greeting() + "Checked-in ./\nmod/img.bin\n/img.bin/1.3//-kb/\nok\n"};
    ASSERT_EQ(run(host, {"co", "mod"}), 0) << host.err_text;
    ASSERT_EQ(read_text("mod/img.bin"), created);
    ASSERT_EQ(chdir_into("mod"), 0);
    ASSERT_EQ(run(host, {"update"}), 0) << host.err_text;
    EXPECT_EQ(read_text("img.bin"), updated);
    write_text("img.bin", local);
    // Dropping the requests of the first two runs makes the search below look at the commit alone.
    host.sent.clear();
    ASSERT_EQ(run(host, {"commit", "-m", "new icon", "img.bin"}), 0) << host.err_text;
    EXPECT_NE(host.sent.find("Modified img.bin\nu=rw,g=r,o=r\n" + transmission(local)), std::string::npos)
        << host.sent;
}

TEST(Update, SendsOnlyChangedFilesAndKeepsMergeResultsAsCvsRecordsThem) {
    ScratchDir dir;
    make_working_copy(native_or_same("mine\n"));
    write_text("mod/a.txt", native_or_same("mine, edited\n"));
    // Entries times have a resolution of one second, so an edit made right after the checkout
    // could carry the recorded stamp and pass for unchanged. Moving the file's time 7 seconds on
    // makes the difference certain.
    cvs::sys::write_file_atomic("mod/a.txt", native_or_same("mine, edited\n"), true, false,
                                cvs::sys::stat("mod/a.txt").mtime + 7);
    TestHost host;
    // The order matters: Copy-file sets the local text aside under .#a.txt.1.1 before Merged
    // replaces a.txt. The merged text "<<< x >>\n" is 9 bytes, and "+=" in the entry's time field
    // is how the server marks a conflict.
    host.scripts = {server_greeting() + "Copy-file ./\nmod/a.txt\n.#a.txt.1.1\n"
                                        "Merged ./\nmod/a.txt\n/a.txt/1.2/+=//\nu=rw,g=rw,o=rw\n9\n<<< x >>\n"
                                        "M C a.txt\nok\n"};
    ASSERT_EQ(chdir_into("mod"), 0);
    ASSERT_EQ(run(host, {"update"}), 0) << host.err_text;
    // The length is that of the text with bare LF ends: "mine, edited" is 12 characters, plus one
    // newline makes 13, whatever line ends the file has on disk.
    EXPECT_NE(host.sent.find("Entry /a.txt/1.1///\nModified a.txt\nu=rw,g=r,o=r\n13\nmine, edited\n"),
              std::string::npos)
        << host.sent;
    EXPECT_EQ(read_text(".#a.txt.1.1"), native_or_same("mine, edited\n"));
    EXPECT_EQ(read_text("a.txt"), native_or_same("<<< x >>\n"));
    std::string entries = read_text("CVS/Entries");
    // A find result of 0 means that Entries begins with this text. The "+=" from the server is not
    // stored as it came; the client writes its own "Result of merge+" form, from which later
    // commands recognise the conflict.
    EXPECT_EQ(entries.find("/a.txt/1.2/Result of merge+"), 0u) << entries;
    EXPECT_EQ(host.out_text, "C a.txt\n");
}

// Hashes the text in the form it has on the wire. The checks pass LF text here while the file on
// disk has native line ends, so the client's checksum has to be taken over the LF form too.
std::string md5_of(const std::string& text) {
    cvs::Md5 md5;
    md5.update(text);
    return md5.hex();
}

// A file response for mod/a.txt at 1.2 (Rcs-diff or Updated), after its Checksum.
std::string file_reply(const std::string& name, const std::string& data, const std::string& checksum,
                       const std::string& options = "") {
    // Mod-time and Checksum come first because they apply to the file response that follows them.
    // With no options the entry line reads /a.txt/1.2///, and with "-kb" it reads
    // /a.txt/1.2//-kb/.
    return "Mod-time 15 Dec 2026 03:39:49 -0000\nChecksum " + checksum + "\n" + name + " ./\nmod/a.txt\n/a.txt/1.2//" +
           options + "/\nu=rw,g=r,o=r\n" + std::to_string(data.size()) + "\n" + data;
}

// Each case runs one update whose first reply is a patch, good or bad in its own way. A bad one
// must make the client ask again for the file without patches, and the result on disk has to come
// from that second reply, or stay at 1.1 when that fails as well.
TEST(UpdateByDiff, PatchesTheFileAndAsksForItWholeWhenThePatchFails) {
    const std::string old_text = "one\ntwo\nthree\n", new_text = "one\nTWO\nthree\n";
    const std::string diff = "d2 1\na2 1\nTWO\n";
    const std::string whole = file_reply("Updated", new_text, md5_of(new_text)) + "M U a.txt\nok\n";
    // An empty refetch says that no second request may be made; the checks after the run turn on
    // that as well as on the file's content.
    struct Case {
        const char* what;
        std::string reply;   // to the update with -u
        std::string refetch; // to the update that asks again, when one is expected
        int code;
        std::string file; // a.txt afterwards
        const char* entry; // its entry's start afterwards
        const char* message;
    } cases[] = {
        {"a patch with its checksum", file_reply("Rcs-diff", diff, md5_of(new_text)) + "M P a.txt\nok\n", "", 0,
         new_text, "/a.txt/1.2/", ""},
        {"a checksum that does not match", file_reply("Rcs-diff", diff, md5_of("other\n")) + "ok\n", whole, 0,
         new_text, "/a.txt/1.2/", "checksum failure after patch to ./a.txt; will refetch"},
        // cvs's server takes a file described by its entry alone for lost, and creates it.
        {"a checksum that does not match, the file then created",
         file_reply("Rcs-diff", diff, md5_of("other\n")) + "ok\n",
         "E cvs server: warning: `a.txt' was lost\n" + file_reply("Created", new_text, md5_of(new_text)) +
             "M U a.txt\nok\n",
         0, new_text, "/a.txt/1.2/", "checksum failure after patch to ./a.txt; will refetch"},
        {"a patch that does not apply", file_reply("Rcs-diff", "d9 1\n", md5_of(new_text)) + "ok\n", whole, 0,
         new_text, "/a.txt/1.2/", "could not patch ./a.txt; will refetch"},
        {"a context diff sent as Patched", file_reply("Patched", "*** a.txt\n--- a.txt\n", md5_of(new_text)) +
         "ok\n", whole, 0, new_text, "/a.txt/1.2/", "could not patch ./a.txt; will refetch"},
        {"a whole file that fails its checksum too", file_reply("Rcs-diff", diff, md5_of("other\n")) + "ok\n",
         file_reply("Updated", new_text, md5_of("other\n")) + "ok\n", 1, old_text, "/a.txt/1.1/",
         "checksum failure on ./a.txt"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        make_working_copy(native_or_same(old_text));
        TestHost host;
        // Both replies form one script because the second request goes over the same connection.
        // The reply ends with its own "ok", which finishes the first update, so the refetch text
        // is left for the request that asks again.
        host.scripts = {server_greeting() + c.reply + c.refetch};
        ASSERT_EQ(chdir_into("mod"), 0);
        EXPECT_EQ(run(host, {"update"}), c.code) << c.what << ": " << host.err_text;
        EXPECT_EQ(read_text("a.txt"), native_or_same(c.file)) << c.what;
        // The entry must agree with the file: 1.2 once the new text is in place, and still 1.1
        // when the refetched file fails its checksum. A new revision beside the old text would
        // make the old text look like a local edit of 1.2.
        EXPECT_EQ(read_text("CVS/Entries").find(c.entry), 0u) << c.what << ": " << read_text("CVS/Entries");
        // An empty message is found in whatever was printed, so the first case makes no demand
        // here.
        EXPECT_NE(host.err_text.find(c.message), std::string::npos) << c.what << ": " << host.err_text;
        // The first request asks for patches; a second one, for the file alone, does not.
        size_t first = host.sent.find("update\n");
        ASSERT_NE(first, std::string::npos) << c.what;
        // Arguments are sent ahead of the request they belong to, so the first update's own
        // arguments are found in the text before its "update" line.
        EXPECT_NE(host.sent.substr(0, first).find("Argument -u\n"), std::string::npos) << c.what;
        // The 7 skips "update\n" itself, so the rest holds just what was sent after the first
        // update request.
        std::string again = host.sent.substr(first + 7);
        EXPECT_EQ(again.find("Argument -u\n"), std::string::npos) << c.what;
        EXPECT_EQ(again.find("\nupdate\n") != std::string::npos, !c.refetch.empty()) << c.what << ": " << again;
        if (!c.refetch.empty()) {
            EXPECT_NE(again.find("Argument a.txt\n"), std::string::npos) << c.what << ": " << again;
            // As cvs does, the entry alone: the server sends the file whole.
            EXPECT_NE(again.find("Entry /a.txt/1.1//"), std::string::npos) << c.what << ": " << again;
            EXPECT_EQ(again.find("Unchanged a.txt\n"), std::string::npos) << c.what << ": " << again;
            EXPECT_EQ(again.find("Modified a.txt\n"), std::string::npos) << c.what << ": " << again;
            EXPECT_NE(host.err_text.find("cvs client: refetching unpatchable files\n"), std::string::npos)
                << c.what << ": " << host.err_text;
        }
        // The prefix ".#" covers both the backup copies, such as .#a.txt.1.1, and the temporaries,
        // which begin with .#cvstmp.
        for (const auto& name : cvs::sys::list_dir("."))
            EXPECT_EQ(name.find(".#"), std::string::npos) << c.what << " left " << name;
    }
}

TEST(UpdateByDiff, AsksForPatchesOnlyFromAServerThatOffersThem) {
    for (bool offered : {true, false}) {
        ScratchDir dir;
        make_working_copy(native_or_same("same\n"));
        TestHost host;
        std::string greeting = server_greeting();
        // Takes the request out of the server's list: " update-patches" is 15 characters with its
        // leading space, and removing that space too leaves the names around it separated by just
        // one.
        if (!offered)
            greeting.replace(greeting.find(" update-patches"), 15, "");
        host.scripts = {greeting + "ok\n"};
        ASSERT_EQ(chdir_into("mod"), 0);
        ASSERT_EQ(run(host, {"update"}), 0) << host.err_text;
        EXPECT_EQ(host.sent.find("Argument -u\n") != std::string::npos, offered) << host.sent;
    }
}

TEST(UpdateByDiff, PatchesABinaryFileByteForByte) {
    const std::string old_bytes = bytes("\x89PNG\r\n\0\r\nend\r"), new_bytes = bytes("\x89PNG\r\n\xff\n\0\r\nend\r");
    ScratchDir dir;
    make_working_copy(old_bytes);
    int64_t t = cvs::sys::stat("mod/a.txt").mtime;
    // The helper records the file without options, so the entry is rewritten with -kb before the
    // run. The file itself is not touched again, so its time still matches the stamp.
    write_text("mod/CVS/Entries", "/a.txt/1.1/" + cvs::format_entries_time(t) + "/-kb/\nD\n");
    TestHost host;
    host.scripts = {server_greeting() + file_reply("Rcs-diff", "a1 1\n\xff\n", md5_of(new_bytes), "-kb") +
                    "M P a.txt\nok\n"};
    ASSERT_EQ(chdir_into("mod"), 0);
    ASSERT_EQ(run(host, {"update"}), 0) << host.err_text;
    EXPECT_EQ(read_text("a.txt"), new_bytes);
    EXPECT_EQ(read_text("CVS/Entries").find("/a.txt/1.2/Tue Dec 15 03:39:49 2026/-kb/"), 0u);
    EXPECT_EQ(host.out_text, "P a.txt\n");
}

// A file far larger than any buffer of the reader arrives whole, with its line
// ends made native, and one cut short leaves the file it would replace as it was.
TEST(LargeFile, ArrivesWholeOrNotAtAll) {
    // Grows to just over 3 MiB. The lines are numbered, so a block that was lost, repeated or
    // moved would show up in the comparison.
    std::string big;
    for (int i = 0; big.size() < (3u << 20); ++i)
        big += "line " + std::to_string(i) + " of a file larger than every buffer on its way\n";
    for (bool cut : {false, true}) {
        ScratchDir dir;
        make_working_copy(native_or_same("small\n"));
        TestHost host;
        std::string reply = file_reply("Updated", big, md5_of(big));
        // The cut reply still announces the full length but lacks the last 1000 bytes and the
        // final "ok", so the client meets the end of the connection while it is reading the file's
        // data.
        host.scripts = {server_greeting() + (cut ? reply.substr(0, reply.size() - 1000) : reply + "ok\n")};
        ASSERT_EQ(chdir_into("mod"), 0);
        EXPECT_EQ(run(host, {"update"}), cut ? cvs::kExitTrouble : 0) << host.err_text;
        // Compared inside EXPECT_TRUE so that a failure prints a short line and not megabytes of
        // text.
        EXPECT_TRUE(read_text("a.txt") == native_or_same(cut ? "small\n" : big)) << "cut " << cut;
        EXPECT_EQ(read_text("CVS/Entries").find(cut ? "/a.txt/1.1/" : "/a.txt/1.2/"), 0u) << "cut " << cut;
        EXPECT_EQ(cvs::sys::list_dir(".").size(), 2u) << "cut " << cut; // a.txt and CVS, no temporary
    }
}

// A folder's files are described from one listing of it; each must still go
// out as a question about that one file would describe it.
TEST(Update, DescribesEachFileOfAFolderAsItsOwnLookupWould) {
    ScratchDir dir;
    make_working_copy(native_or_same("same\n"));
    int64_t t = cvs::sys::stat("mod/a.txt").mtime;
    std::string stamp = cvs::format_entries_time(t);
    // The recorded stamp is t, so a time of t + 7 marks a file as edited and t marks it as
    // unchanged. The third argument decides whether the file is writable, which is why ro.txt is
    // expected below with the mode u=r and b.txt with u=rw.
    cvs::sys::write_file_atomic("mod/b.txt", native_or_same("edited\n"), true, false, t + 7);
    cvs::sys::write_file_atomic("mod/ro.txt", native_or_same("locked\n"), false, false, t + 7);
    cvs::sys::write_file_atomic("mod/ro-same.txt", native_or_same("kept\n"), false, false, t);
    write_text("mod/new.txt", "unknown\n");
    // Lists gone.txt, which is not on disk, and leaves out new.txt, which is. The first must go
    // out as a bare Entry with neither Unchanged nor Modified after it, the second as
    // Questionable.
    write_text("mod/CVS/Entries", "/a.txt/1.1/" + stamp + "//\n/b.txt/1.1/" + stamp + "//\n/ro.txt/1.2/" +
                                      stamp + "//\n/ro-same.txt/1.1/" + stamp + "//\n/gone.txt/1.1/" + stamp +
                                      "//\nD\n");
    ASSERT_EQ(chdir_into("mod"), 0);
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> sent; // in this order
        std::vector<std::string> not_sent;
    };
    // The cases run in the same working copy, so their order counts: the plain update must leave
    // no .#b.txt behind, and the -C run after it makes the copies that are then looked for.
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
    // A lone "!" in .cvsignore clears the ignore list, built-in patterns included. Without it
    // names beginning with ".#" would be ignored and the copies would not be reported as
    // Questionable.
    write_text("../home/.cvsignore", "!\n");
    for (const Case& c : cases) {
        TestHost host;
        host.vars["HOME"] = "../home";
        host.scripts = {server_greeting() + "ok\n"};
        ASSERT_EQ(run(host, c.args), 0) << host.err_text;
        // The search for a part starts where the previous one ended, so the parts have to appear
        // in the order given and cannot overlap.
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
    // Here the server sends a whole file response of 4 bytes where -p would usually bring text
    // lines. The client has to print its content and ignore the path and the entry that come with
    // it.
    host.scripts = {server_greeting() + "Updated ./\nmod/a.txt\n/a.txt/1.3///\nu=rw,g=r,o=r\n4\nold\nok\n"};
    ASSERT_EQ(chdir_into("mod"), 0);
    ASSERT_EQ(run(host, {"update", "-p", "-r", "1.3", "a.txt"}), 0) << host.err_text;
    EXPECT_EQ(host.out_text, "old\n");
    EXPECT_EQ(read_text("a.txt"), native_or_same("local\n"));
    EXPECT_EQ(read_text("CVS/Entries"), before);
}

// The server sends update -p's text as M lines; a last line without a newline
// comes as "MT text" with nothing after it. Fetching a revision must not cut it.
TEST(Update, PrintOptionKeepsALastLineWithoutNewline) {
    ScratchDir dir;
    make_working_copy(native_or_same("local\n"));
    TestHost host;
    // "M first" stands for a full line and gets its newline back, while "MT text last" is a piece
    // of text that gets none, so the expected output ends right after "last".
    host.scripts = {server_greeting() + "M first\nMT text last\nok\n"};
    ASSERT_EQ(chdir_into("mod"), 0);
    ASSERT_EQ(run(host, {"update", "-p", "a.txt"}), 0) << host.err_text;
    EXPECT_EQ(host.out_text, "first\nlast");
}

// After a merge with conflicts the file is as the merge left it; diff must still
// send its text (with the "+=" entry), or the server shows no markers and exits 0.
TEST(Diff, SendsAConflictedFileAsTheMergeLeftIt) {
    ScratchDir dir;
    make_working_copy(native_or_same("<<<<<<< a.txt\nmine\n=======\ntheirs\n>>>>>>> 1.2\n"));
    // The stamp after "Result of merge+" equals the file's present time. By time alone the file
    // looks untouched since the merge, so the conflict mark in the entry has to be what makes the
    // client send it as Modified.
    std::string stamp = cvs::format_entries_time(cvs::sys::stat("mod/a.txt").mtime);
    write_text("mod/CVS/Entries", "/a.txt/1.2/Result of merge+" + stamp + "//\nD\n");
    TestHost host;
    // An "error" with neither code nor text is how a server reports that diff found differences:
    // the command exits with 1, and there is no message to show.
    host.scripts = {server_greeting() + "M Index: a.txt\nerror  \n"};
    ASSERT_EQ(chdir_into("mod"), 0);
    EXPECT_EQ(run(host, {"diff", "a.txt"}), 1) << host.err_text;
    EXPECT_NE(host.sent.find("Entry /a.txt/1.2/+=//\nModified a.txt\n"), std::string::npos) << host.sent;
    EXPECT_EQ(host.sent.find("Unchanged a.txt"), std::string::npos) << host.sent;
}

// A -kb file printed by update -p goes out as bytes (cvs.exe switches its text-mode
// standard output for them), whether the server sends it as Mbinary or as a file.
TEST(Update, PrintOptionWritesABinaryFileAsBinaryOutput) {
    ScratchDir dir;
    make_working_copy(native_or_same("local\n"));
    // The length is given because of the NUL: three letters, LF, NUL, CR and LF make 7 bytes, the
    // count both scripts announce.
    const std::string gif = std::string("GIF\n\0\r\n", 7);
    TestHost host;
    host.scripts = {server_greeting() + "Mbinary\n7\n" + gif + "ok\n",
                    server_greeting() + "Updated ./\nmod/a.txt\n/a.txt/1.3//-kb/\nu=rw,g=r,o=r\n7\n" + gif + "ok\n"};
    ASSERT_EQ(chdir_into("mod"), 0);
    ASSERT_EQ(run(host, {"update", "-p", "a.txt"}), 0) << host.err_text;
    ASSERT_EQ(run(host, {"update", "-p", "-r", "1.3", "a.txt"}), 0) << host.err_text;
    // The two runs write to the same host, so the bytes are expected twice, once for Mbinary and
    // once for the file response.
    EXPECT_EQ(host.binary_text, gif + gif);
}

// Each of these replies must fail the command with a message and leave the
// user's file and the Entries exactly as they were.
TEST(HostileServer, FailsCleanlyAndLosesNothing) {
    // The message ties a case to the check that should stop it, so a reply refused for some other
    // reason does not pass. No reply here ends in "ok", and the file lengths in the cut cases
    // promise more than follows: 100 is announced, for example, and "partial data" brings 12
    // bytes.
    struct Case {
        const char* what;
        std::string reply;
        const char* message;
    } cases[] = {
        {"connection closed in the middle of a file",
         "Updated ./\nmod/a.txt\n/a.txt/1.2///\nu=rw,g=r,o=r\n100\npartial data", "end of file from server"},
        {"connection closed before the end of the reply", "M working...\n", "end of file from server"},
        {"connection closed in the middle of a patch",
         "Rcs-diff ./\nmod/a.txt\n/a.txt/1.2///\nu=rw,g=r,o=r\n40\nd1 1\na1 1\nnew", "end of file from server"},
        {"length beyond any bound", "Updated ./\nmod/a.txt\n/a.txt/1.2///\nu=rw\n99999999999999\n",
         "invalid file length"},
        {"length that is not a number", "Updated ./\nmod/a.txt\n/a.txt/1.2///\nu=rw\nten\n",
         "invalid file length"},
        {"unknown response", "Format-disk C:\n", "unexpected response"},
        // A long text line is passed on in pieces; the cut connection is the fault.
        {"line that never ends", "M " + std::string(2 << 20, 'x'), "end of file from server"},
        {"line that never ends, not text", "Clear-sticky " + std::string(2 << 20, 'x'), "too long"},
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
        // Never the status of a command's own failure (1: differences, conflicts).
        EXPECT_EQ(run(host, {"update"}), cvs::kExitTrouble) << c.what;
        EXPECT_NE(host.err_text.find(c.message), std::string::npos) << c.what << ": " << host.err_text;
        EXPECT_EQ(read_text("a.txt"), native_or_same("precious\n")) << c.what;
        EXPECT_EQ(read_text("CVS/Entries"), entries) << c.what;
        // From inside mod this is where a file response for "../" or a copy out of the folder
        // could leave a.txt.
        EXPECT_FALSE(exists("../a.txt")) << c.what;
        // A new file's data may have been partly written under a temporary name when the reply is
        // refused; that temporary must be gone as well.
        for (const auto& name : cvs::sys::list_dir("."))
            EXPECT_EQ(name.find(".#cvstmp"), std::string::npos) << c.what << " left " << name;
    }
}

TEST(LongLines, TextLinesOfAnyLengthReachTheOutputWholeWithTheCommandsOwnResult) {
    // These are 3,145,728 and 1,572,864 bytes, both far beyond what an ordinary protocol line
    // needs. A line of that kind that is not text is refused as too long in the hostile server
    // test, so text lines have to be handled separately.
    const std::string diff_line(3 << 20, 'd');   // a changed line of a minified file
    const std::string notice(1536 << 10, 'e');     // a long message on standard error
    struct Case {
        const char* what;
        const char* end; // how the server ends the reply
        int code;
    } cases[] = {
        {"differences found", "error  \n", 1},
        {"no differences", "ok\n", 0},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        make_working_copy(native_or_same("one\n"));
        TestHost host;
        // The long E line stands between two long M lines, so the pieces of one stream must not
        // end up in the other. The "x" at the end of the second M line shows that its tail
        // arrives.
        host.scripts = {server_greeting() + "M -" + diff_line + "\nE " + notice + "\nM +" + diff_line +
                        "x\nM last\n" + c.end};
        ASSERT_EQ(chdir_into("mod"), 0);
        EXPECT_EQ(run(host, {"diff", "a.txt"}), c.code) << c.what << ": " << host.err_text.substr(0, 200);
        EXPECT_TRUE(host.out_text == "-" + diff_line + "\n+" + diff_line + "x\nlast\n")
            << c.what << ": " << host.out_text.size() << " bytes of output";
        // Standard error must hold the server's notice and nothing more, so the client may not add
        // a complaint of its own, even when the exit code is 1.
        EXPECT_TRUE(host.err_text == notice + "\n") << c.what << ": " << host.err_text.substr(0, 200);
    }
}

std::string deflated(const std::string& text) {
    // Value initialisation sets the allocator fields to null, which makes zlib use its own;
    // deflateInit reads them, so they cannot be left unset.
    z_stream z{};
    deflateInit(&z, 6);
    // deflateBound gives the most the compressed text can take, so the single deflate call with
    // Z_FINISH has room to complete the stream. What is left in avail_out is then cut off the end.
    std::string out(deflateBound(&z, static_cast<uLong>(text.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

// What a zlib stream holds; "<corrupt>" when it is not one.
std::string inflated(const std::string& data) {
    z_stream z{};
    inflateInit(&z);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    std::string out;
    int rc = Z_OK;
    // The client's stream may simply stop without an end marker, so running out of input with Z_OK
    // counts as success, just like Z_STREAM_END. Another code ends the loop and yields
    // "<corrupt>"; empty input yields an empty string.
    while (rc == Z_OK && z.avail_in > 0) {
        char buffer[4096];
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_SYNC_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
    }
    inflateEnd(&z);
    return rc == Z_OK || rc == Z_STREAM_END ? out : "<corrupt>";
}

TEST(Compression, WithZTheRequestsAfterGzipStreamAndTheRepliesTravelDeflated) {
    // The greeting and the list of requests travel in clear, because compression can start only
    // after the client has seen Gzip-stream in that list and asked for it.
    const std::string offer = "I LOVE YOU\nValid-requests Root Valid-responses valid-requests UseUnchanged "
                              "Directory Argument Argumentx Global_option Gzip-stream expand-modules co\nok\n";
    // The file is 6 bytes without a newline, so the closing "ok" follows "zipped" directly and
    // just the length tells them apart.
    const std::string replies = "Module-expansion mod\nok\nClear-sticky mod/\nmod/\n"
                                "Created mod/\nmod/a.txt\n/a.txt/1.1///\nu=rw,g=r,o=r\n6\nzipped"
                                "ok\n";
    struct Case {
        const char* what;
        const char* option;
        bool compressed;
    } cases[] = {{"-z6", "-z6", true}, {"-z0", "-z0", false}};
    for (const Case& c : cases) {
        ScratchDir dir;
        TestHost host;
        // With -z6 the plain offer and the zlib stream stand back to back in one script, so the
        // client must begin inflating at exactly the first byte after the offer, even if it has
        // already read further.
        host.scripts = {offer + (c.compressed ? deflated(replies) : replies)};
        ASSERT_EQ(run(host, {c.option, "-d", kRoot, "co", "mod"}), 0) << c.what << ": " << host.err_text;
        EXPECT_EQ(read_text("mod/a.txt"), "zipped") << c.what;
        size_t request = host.sent.find("Gzip-stream 6\n");
        if (!c.compressed) {
            EXPECT_EQ(request, std::string::npos) << c.what;
            EXPECT_NE(host.sent.find("Argument mod\n"), std::string::npos) << c.what;
            continue;
        }
        ASSERT_NE(request, std::string::npos) << c.what << ": " << host.sent.substr(0, 400);
        // The 14 is the length of "Gzip-stream 6\n". Compressed data begins straight after that
        // newline, so one byte more or less would make the stream unreadable.
        std::string after = host.sent.substr(request + 14);
        EXPECT_EQ(after.find("Argument mod"), std::string::npos) << c.what << ": requests went in clear";
        std::string requests = inflated(after);
        EXPECT_NE(requests.find("Argument mod\n"), std::string::npos) << c.what << ": " << requests;
        EXPECT_NE(requests.find("\nco\n"), std::string::npos) << c.what << ": " << requests;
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
    // Scrambling is easily undone, so the scrambled form must stay out of the output just as the
    // clear one must.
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
    // The checkout names no time and no sticky data; the file is the two bytes "x\n", followed by
    // the "ok" that ends the command.
    host.scripts = {server_greeting() + "Module-expansion mod\nok\n" +
                    "Created mod/\nmod/a.txt\n/a.txt/1.1///\nu=rw,g=r,o=r\n2\nx\nok\n"};
    ASSERT_EQ(run(host, {"-d", ":pserver:alice:pw0rd@127.0.0.1:/repo", "co", "mod"}), 0) << host.err_text;
    EXPECT_NE(host.sent.find("\nalice\n" + cvs::scramble("pw0rd") + "\n"), std::string::npos);
    // The password is taken out together with its colon, while the rest of the root stays as the
    // user typed it: the empty port is not filled in.
    EXPECT_EQ(read_text("mod/CVS/Root"), ":pserver:alice@127.0.0.1:/repo\n");
}

TEST(Login, StoresTheScrambledPasswordOnlyAfterTheServerAcceptsIt) {
    ScratchDir dir;
    TestHost host;
    host.vars["HOME"] = dir.path();
    host.vars["CVS_GETPASS"] = "secret";
    // Another account's line is there from the start, so each step also shows that login and
    // logout leave lines they do not own alone.
    write_text(".cvspass", "/1 :pserver:bob@127.0.0.1:2401/repo Aother\n");
    // The first attempt is turned away and the second accepted, which lets one test check that the
    // file is unchanged after the former and extended after the latter.
    host.scripts = {"I HATE YOU\n", "I LOVE YOU\n"};
    EXPECT_NE(run(host, {"-d", kRoot, "login"}), 0);
    // The search starts at position 1 because a message may itself begin with "cvs login" as the
    // name of the command; such a prefix is not a hint to log in.
    EXPECT_EQ(host.err_text.find("cvs login", 1), std::string::npos)
        << "a failed login must not ask for a login";
    EXPECT_EQ(read_text(".cvspass"), "/1 :pserver:bob@127.0.0.1:2401/repo Aother\n");
    ASSERT_EQ(run(host, {"-d", kRoot, "login"}), 0) << host.err_text;
    // Login uses the VERIFICATION form of the request, which has the server check the password and
    // then end without opening a session for commands.
    EXPECT_NE(host.sent.find("BEGIN VERIFICATION REQUEST\n/repo\nalice\nAZdh d,\nEND VERIFICATION REQUEST\n"),
              std::string::npos);
    EXPECT_EQ(read_text(".cvspass"),
              "/1 :pserver:bob@127.0.0.1:2401/repo Aother\n/1 :pserver:alice@127.0.0.1:2401/repo AZdh d,\n");
    // The stored password is the one a later command authenticates with.
    TestHost later;
    // No CVS_GETPASS is set on this host, so the password has to come from the .cvspass found
    // through HOME. The server's refusal does no harm, since the request has been recorded by
    // then.
    later.vars["HOME"] = dir.path();
    later.vars["CVSROOT"] = kRoot;
    later.scripts = {"I HATE YOU\n"};
    run(later, {"co", "mod"});
    EXPECT_NE(later.sent.find("\nalice\nAZdh d,\n"), std::string::npos) << later.sent;
    ASSERT_EQ(run(host, {"-d", kRoot, "logout"}), 0);
    EXPECT_EQ(read_text(".cvspass"), "/1 :pserver:bob@127.0.0.1:2401/repo Aother\n");
}

// Who may read the file: "user only" when this user alone can (besides the
// system itself), else who else can.
std::string readers_of(const std::string& path) {
#ifdef _WIN32
    DWORD size = 0;
    // The first call has no buffer and is expected to fail; it is made to learn the size. The
    // second call fills a buffer of that size.
    GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
    std::vector<char> sd(size ? size : 1);
    if (!size || !GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, sd.data(), size, &size))
        return "unknown";
    BOOL present = FALSE, defaulted = FALSE;
    PACL acl = nullptr;
    // On Windows a missing or null access list grants access to everyone, unlike an empty one,
    // which grants it to nobody.
    if (!GetSecurityDescriptorDacl(sd.data(), &present, &acl, &defaulted) || !present || !acl)
        return "everyone (no access list)";
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    DWORD user_size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &user_size);
    std::vector<char> user(user_size ? user_size : 1);
    GetTokenInformation(token, TokenUser, user.data(), user_size, &user_size);
    CloseHandle(token);
    // The SID lies inside the user buffer, so that vector has to live as long as the pointer is
    // used in the loop below.
    PSID me = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
    std::string others;
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        if (!GetAce(acl, i, reinterpret_cast<void**>(&ace)) || ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE)
            continue;
        // SidStart is the first word of a SID stored in place at the end of the entry, so its
        // address, not its value, is the SID.
        PSID sid = reinterpret_cast<PSID>(&ace->SidStart);
        // The system's own account reads every file anyway (and Wine lists it on each).
        if (EqualSid(sid, me) || IsWellKnownSid(sid, WinLocalSystemSid))
            continue;
        char* text = nullptr;
        // Each name starts with a space, so the result reads, for example, "user and S-1-1-0". If
        // the conversion fails, the account still counts and is given a general name.
        others += ConvertSidToStringSidA(sid, &text) && text ? std::string(" ") + text : " another account";
        if (text)
            LocalFree(text);
    }
    return others.empty() ? "user only" : "user and" + others;
#else
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return "unknown";
    char mode[8];
    std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(st.st_mode & 0777));
    // The mask 0077 picks the group and other bits: 0600 leaves none and is "user only", while
    // 0644 leaves 044 and is reported as "mode 644".
    return (st.st_mode & 0077) == 0 ? std::string("user only") : std::string("mode ") + mode;
#endif
}

TEST(Login, ThePasswordFileIsReadableByTheUserAlone) {
    // Logout rewrites the file too, so it is tested beside login; the file has to remain there
    // afterwards with tight access and without the removed line.
    struct Case {
        const char* what;
        bool existing_open; // a file others could read is there already
        bool login;
    } cases[] = {
        {"new file at login", false, true},
        {"existing file at login", true, true},
        {"existing file at logout", true, false},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        TestHost host;
        host.vars["HOME"] = dir.path();
        host.vars["CVS_GETPASS"] = "secret";
        if (c.existing_open) {
            write_text(".cvspass", "/1 :pserver:alice@127.0.0.1:2401/repo AZdh d,\n");
#ifndef _WIN32
            ::chmod(".cvspass", 0644);
#endif
        }
        host.scripts = {"I LOVE YOU\n"};
        ASSERT_EQ(run(host, {"-d", kRoot, c.login ? "login" : "logout"}), 0) << c.what << host.err_text;
        EXPECT_EQ(readers_of(".cvspass"), "user only") << c.what;
        EXPECT_EQ(read_text(".cvspass").find("AZdh d,") != std::string::npos, c.login) << c.what;
    }
#ifndef _WIN32
    // A file the user made private stays so through every login and logout.
    ScratchDir dir;
    write_text(".cvspass", "");
    ::chmod(".cvspass", 0600);
    for (const char* command : {"login", "logout", "login"}) {
        TestHost host;
        host.vars["HOME"] = dir.path();
        host.scripts = {"I LOVE YOU\n"};
        ::umask(022);
        // Under umask 022 a file created with the usual 0666 would come out as 0644, so the check
        // passes only if the rewrite sets or keeps the private mode itself.
        ASSERT_EQ(run(host, {"-d", kRoot, command}), 0) << host.err_text;
        EXPECT_EQ(readers_of(".cvspass"), "user only") << command;
    }
#endif
}

TEST(Connection, RootsThatWouldReachSshAsOptionsAreRefusedBeforeAnythingStarts) {
    ScratchDir dir;
    TestHost host;
    // The host part begins with "-o". Passed to ssh as an argument it would be read as an option,
    // here one that runs a command, and not as a machine to connect to.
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
    // The condition holds once the tenth file, f9, is on disk, so the abort comes in the middle of
    // the reply with 40 files still to be handled.
    host.abort_when = [&] { return exists("mod/f9"); };
    EXPECT_NE(run(host, {"co", "mod"}), 0);
    EXPECT_NE(host.err_text.find("aborted"), std::string::npos);
    // Every file on disk is listed, and every listed file is on disk.
    std::string entries = read_text("mod/CVS/Entries");
    for (int i = 0; i < 50; ++i) {
        std::string n = "f" + std::to_string(i);
        // The slashes around the name keep f1 from being found in the line of f10. Comparing the
        // two truths covers both directions: a file without an entry fails just like an entry
        // without a file.
        EXPECT_EQ(exists("mod/" + n), entries.find("/" + n + "/") != std::string::npos) << n;
    }
    // Allows for a few files after f9 before the abort takes effect, but the command must have
    // stopped before f20.
    EXPECT_FALSE(exists("mod/f20"));
}

TEST(Unedit, AsksBeforeRevertingAndHonoursEachAnswer) {
    for (const char* answer : {"no", "yes"}) {
        ScratchDir dir;
        make_working_copy(native_or_same("pristine\n"));
        // Sets up what "cvs edit" leaves: the unedited copy in CVS/Base and its revision in
        // Baserev, where a line is "B", the name and the revision. Since a.txt then gets other
        // text, unedit has changes to ask about.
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
            // After "no" the command must end before it contacts the server; a notification sent
            // here would announce the end of an edit that is still going on.
            EXPECT_EQ(host.connections, 0);
        } else {
            EXPECT_EQ(read_text("a.txt"), native_or_same("pristine\n"));
            EXPECT_FALSE(exists("CVS/Base/a.txt"));
            EXPECT_EQ(read_text("CVS/Baserev"), "");
            // The "U" in the line after the name is the notification type for unedit, and a tab
            // separates it from the fields that follow.
            EXPECT_NE(host.sent.find("Notify a.txt\nU\t"), std::string::npos) << host.sent;
            EXPECT_FALSE(exists("CVS/Notify")); // the server confirmed it
        }
    }
}

} // namespace
