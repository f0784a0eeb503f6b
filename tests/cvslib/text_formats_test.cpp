// The small formats: Entries lines, CVSROOT texts, the password scrambling and
// .cvspass, time stamps, option parsing, RCS change texts and MD5 digests.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "base.h"
#include "commands.h"
#include "cvsroot.h"
#include "entries.h"
#include "md5.h"
#include "rcs_diff.h"
#include "sys.h"
#include "test_support.h"
#include "timefmt.h"
#include "zstream.h"

namespace {

// Each line must survive parsing and formatting byte for byte, including the padded day and the
// options and tag fields.
TEST(EntryLine, ParsesAndWritesBackTheFormsCvsUses) {
    const char* lines[] = {
        "/a.txt/1.1.1.1/Tue Dec 15 03:39:49 2026//",
        "/b.bin/1.2/Tue Dec  1 03:39:49 2026/-kb/Tbranch",
        "/n.txt/0/dummy timestamp/-kb/",
        "/r.txt/-1.4/dummy timestamp//",
        "/m.txt/1.3/Result of merge+Tue Dec 15 03:40:26 2026//",
        "/d.txt/1.1/Tue Dec 15 03:39:49 2026//D2026.12.01.00.00.00",
        "D/sub////",
    };
    for (const char* line : lines) {
        auto e = cvs::parse_entry(line);
        ASSERT_TRUE(e) << line;
        EXPECT_EQ(cvs::format_entry(*e), line);
    }
    // The revision field carries the state: a leading minus marks a removal, a plain 0 an
    // addition. Binary comes from the -kb option.
    auto removed = cvs::parse_entry("/r.txt/-1.4/dummy timestamp//");
    EXPECT_TRUE(removed->is_removed());
    EXPECT_TRUE(cvs::parse_entry("/n.txt/0/dummy timestamp/-kb/")->is_added());
    EXPECT_TRUE(cvs::parse_entry("/n.txt/0/dummy timestamp/-kb/")->is_binary());
    // Four fields: the tag field is missing, not empty.
    for (const char* bad : {"", "D", "/only/three/fields", "/four/1.1/dummy timestamp/-kb", "//1.1///",
                            "x/a/1.1///", "D//"})
        EXPECT_FALSE(cvs::parse_entry(bad)) << bad;
}

// Entries.Log holds changes not yet merged into Entries: A adds a line and R removes one. Loading
// has to apply them in order on top of the main file.
TEST(EntriesFile, FoldsTheLogInAndWritesOneWholeFile) {
    cvstest::ScratchDir dir;
    cvstest::write_text("CVS/Entries",
                        "/a.txt/1.1/Tue Dec 15 03:39:49 2026//\r\n/b.txt/1.2/dummy timestamp//\nD\n");
    // The last line is no valid command; it must be skipped without losing the changes before it.
    cvstest::write_text("CVS/Entries.Log",
                        "A D/sub////\nR /b.txt/1.2/dummy timestamp//\nA /c.txt/0/dummy timestamp//\n"
                        "garbage line\n");
    cvs::EntriesFile e;
    e.load(".");
    // Folding in the log makes the memory copy differ from the file, so it must count as changed
    // even though no caller edited it.
    EXPECT_TRUE(e.dirty());
    ASSERT_TRUE(e.find("a.txt"));
    EXPECT_FALSE(e.find("b.txt"));
    ASSERT_TRUE(e.find("c.txt"));
    e.save(".");
    // The CR LF of the first line is gone, b.txt is dropped, and the log's additions follow in
    // their order.
    EXPECT_EQ(cvstest::read_text("CVS/Entries"),
              "/a.txt/1.1/Tue Dec 15 03:39:49 2026//\nD/sub////\n/c.txt/0/dummy timestamp//\n");
    // A log left behind would be applied a second time at the next load.
    EXPECT_FALSE(cvstest::exists("CVS/Entries.Log"));
}

TEST(ZStream, CompressedRequestsAndResponsesRoundTrip) {
    // What one side deflates, the other side inflates, across flushes.
    std::string wire;
    // The streams keep pointers to wire and to this string, so both are declared before them and
    // outlive them.
    std::string nothing;
    auto writer = cvs::make_zstream(std::make_unique<cvstest::ScriptedStream>("", &wire), 6, "");
    std::string big(200000, 'x');
    // The letters repeat only every 182 bytes (7 times 26), so the data is not one single run but
    // still shrinks well.
    for (size_t i = 0; i < big.size(); i += 7)
        big[i] = static_cast<char>('a' + i % 26);
    writer->write("Argument first\n", 15);
    writer->flush();
    size_t after_first_flush = wire.size();
    // A flush has to push the compressed bytes out at once; a request held back in the compressor
    // would leave both sides waiting for each other.
    EXPECT_GT(after_first_flush, 0u);
    writer->write(big.data(), big.size());
    writer->flush();
    // Under 100000 bytes for 200000 written shows that the data really was compressed, not just
    // passed through.
    EXPECT_LT(wire.size() - after_first_flush, big.size() / 2);
    // The first five compressed bytes arrive through the last argument and the rest through the
    // stream, as when a client has already read past the point where compression starts. Both
    // parts must join into one stream without a gap.
    auto reader = cvs::make_zstream(std::make_unique<cvstest::ScriptedStream>(wire.substr(5), &nothing), 6,
                                    wire.substr(0, 5));
    std::string back;
    char buf[4096];
    for (size_t n; (n = reader->read(buf, sizeof buf)) > 0;)
        back.append(buf, n);
    EXPECT_EQ(back, "Argument first\n" + big);
    // The letter n is 0x6E, whose low four bits are not the 8 that a zlib header needs, so the
    // very first read must fail.
    auto corrupt =
        cvs::make_zstream(std::make_unique<cvstest::ScriptedStream>("not zlib at all", &nothing), 6, "");
    EXPECT_THROW(corrupt->read(buf, sizeof buf), cvs::CvsError);
}

// Covers the parts of a root and the forms it is written back in. A port of 0 means that none was
// given; canonical then fills in the default passed to it.
TEST(CvsRoot, ParsesEveryMethodTheProviderUses) {
    auto p = cvs::parse_cvsroot(":pserver:alice@cvs.example.org:2402/var/cvs");
    EXPECT_EQ(p.method, cvs::CvsRoot::Method::Pserver);
    EXPECT_EQ(p.user, "alice");
    EXPECT_EQ(p.host, "cvs.example.org");
    EXPECT_EQ(p.port, 2402);
    EXPECT_EQ(p.path, "/var/cvs");
    // The root's own port 2402 wins over the default 2401.
    EXPECT_EQ(p.canonical(2401), ":pserver:alice@cvs.example.org:2402/var/cvs");

    auto noport = cvs::parse_cvsroot(":pserver:bob@host:/repo");
    EXPECT_EQ(noport.port, 0);
    EXPECT_EQ(noport.canonical(2401), ":pserver:bob@host:2401/repo");

    auto with_pass = cvs::parse_cvsroot(":pserver:bob:s3cret@host:/repo");
    EXPECT_EQ(with_pass.password, "s3cret");
    // The displayed form can end up in messages, so the password must not appear in it.
    EXPECT_EQ(with_pass.display().find("s3cret"), std::string::npos);

    EXPECT_EQ(cvs::strip_password(":pserver:bob:s3cret@host:/repo"), ":pserver:bob@host:/repo");
    EXPECT_EQ(cvs::strip_password(":pserver:bob@host:2401/repo"), ":pserver:bob@host:2401/repo");
    // The user part ends at the last @ before the path: the first @ belongs to the password and
    // the last one to the path. Cutting at either would leave part of the password or damage the
    // path.
    EXPECT_EQ(cvs::strip_password(":pserver:bob:p@ss@host:/re@po"), ":pserver:bob@host:/re@po");

    auto ext = cvs::parse_cvsroot(":ext:carol@host:/repo");
    EXPECT_EQ(ext.method, cvs::CvsRoot::Method::Ext);
    // Without a method, user@host means ext and a bare path means local.
    EXPECT_EQ(cvs::parse_cvsroot("carol@host:/repo").method, cvs::CvsRoot::Method::Ext);
    EXPECT_EQ(cvs::parse_cvsroot(":local:/repo").method, cvs::CvsRoot::Method::Local);
    EXPECT_EQ(cvs::parse_cvsroot("/repo").method, cvs::CvsRoot::Method::Local);
    // The colon after a drive letter must not be taken for the end of a host name.
    EXPECT_EQ(cvs::parse_cvsroot("C:\\cvs\\repo").method, cvs::CvsRoot::Method::Local);
}

// User and host become arguments of the remote shell program, which would read a leading hyphen as
// an option. The refusal has to come while parsing, before any program is started.
TEST(CvsRoot, RefusesRootsThatCouldTurnIntoOptionsOrAreBroken) {
    const char* bad[] = {
        ":ext:-oProxyCommand=evil@host:/repo", // user name that is an option
        ":ext:user@-oProxyCommand=evil:/repo", // host that is an option
        ":ext:-oProxyCommand=evil:/repo",      // host (no user) that is an option
        ":server:user@host:-repo",             // path that is an option
        ":local:-repo",
        ":pserver:user@host:99999/repo", // port out of range
        ":pserver:user@host:12ab/repo",
        ":pserver:user@:/repo",       // no host
        ":pserver:user@host",         // no path
        ":gopher:user@host:/repo",    // unknown method
        ":pserver:user@host:/re\npo", // a line break would split a request
        "",
    };
    for (const char* text : bad)
        EXPECT_THROW(cvs::parse_cvsroot(text), cvs::CvsError) << text;
}

// After the leading A, which names the scheme, each character is replaced by a fixed other one:
// both letters e in "secret" become d.
TEST(Password, ScramblesAsTheReferenceClientStoresIt) {
    // "secret" as Debian's cvs wrote it into .cvspass.
    EXPECT_EQ(cvs::scramble("secret"), "AZdh d,");
    // These are the 95 printable ASCII characters, 32 to 126. If two of them shared a replacement,
    // the way back would lose one.
    std::string all;
    for (int c = 32; c < 127; ++c)
        all += static_cast<char>(c);
    std::string back;
    ASSERT_TRUE(cvs::descramble(cvs::scramble(all), back));
    EXPECT_EQ(back, all);
    // Any other first letter is an unknown scheme and must be reported, not decoded as if it were
    // A.
    EXPECT_FALSE(cvs::descramble("Bxyz", back));
}

// The file mixes lines that start with /1 and name the port with older ones that have neither.
// Lookups therefore pass both spellings of the root, with and without the port.
TEST(PassFile, FindsStoresAndErasesEitherLineForm) {
    cvs::PassFile file("/1 :pserver:a@h:2401/r Aold\n:pserver:b@h:/s Abee\n/1 :pserver:c@h:2401/t Asee\n");
    EXPECT_EQ(file.find(":pserver:a@h:2401/r", ":pserver:a@h:/r").value(), "Aold");
    // Only the spelling without a port matches this line.
    EXPECT_EQ(file.find(":pserver:b@h:2401/s", ":pserver:b@h:/s").value(), "Abee");
    EXPECT_FALSE(file.find(":pserver:z@h:2401/r", ":pserver:z@h:/r"));
    // Storing must replace the old-form line too; otherwise two passwords for one root would
    // remain and the stale one could be found.
    file.store(":pserver:b@h:2401/s", ":pserver:b@h:/s", "Anew");
    EXPECT_EQ(file.find(":pserver:b@h:2401/s", ":pserver:b@h:/s").value(), "Anew");
    EXPECT_EQ(file.text().find("Abee"), std::string::npos);
    file.erase(":pserver:a@h:2401/r", ":pserver:a@h:/r");
    EXPECT_FALSE(file.find(":pserver:a@h:2401/r", ":pserver:a@h:/r"));
    // Erasing one root leaves the other lines alone.
    EXPECT_TRUE(file.find(":pserver:c@h:2401/t", ":pserver:c@h:/t"));
}

// Both text forms stand for UTC, so the results do not depend on the time zone of the machine.
// Months count from 1.
TEST(Times, EntriesAndProtocolFormsRoundTrip) {
    int64_t t = cvs::utc_from_fields(2026, 12, 15, 3, 39, 49);
    EXPECT_EQ(cvs::format_entries_time(t), "Tue Dec 15 03:39:49 2026");
    // A one-digit day is padded with a blank, not a zero. Entries times are compared as text, so
    // the width matters.
    EXPECT_EQ(cvs::format_entries_time(cvs::utc_from_fields(2026, 12, 1, 3, 4, 5)),
              "Tue Dec  1 03:04:05 2026");
    // 2000 is a leap year although it ends a century, because 400 divides it.
    EXPECT_EQ(cvs::format_entries_time(cvs::utc_from_fields(2000, 2, 29, 23, 59, 59)),
              "Tue Feb 29 23:59:59 2000");
    EXPECT_EQ(cvs::format_rfc822(t), "15 Dec 2026 03:39:49 -0000");
    int64_t parsed = 0;
    ASSERT_TRUE(cvs::parse_rfc822("15 Dec 2026 03:39:49 -0000", parsed));
    EXPECT_EQ(parsed, t);
    // 23:39:49 at four hours behind UTC is 03:39:49 on the next day, the same moment as t. The
    // weekday is optional and not checked: 14 December 2026 is a Monday.
    ASSERT_TRUE(cvs::parse_rfc822("Tue, 14 Dec 2026 23:39:49 -0400", parsed));
    EXPECT_EQ(parsed, t);
    for (const char* bad : {"", "yesterday", "15 Foo 2026 03:39:49 -0000", "99 Dec 2026 03:39:49 -0000"})
        EXPECT_FALSE(cvs::parse_rfc822(bad, parsed)) << bad;
}

TEST(Options, ParsesLikeGetoptAndStopsAtTheFirstOperand) {
    // The cluster gives A and P as flags, then k, which takes a value and so swallows the rest,
    // "b". With r and two j that makes six options.
    auto o = cvs::parse_options({"-APkb", "-r", "REL_1", "-jA", "-j", "B", "file.c", "-C"}, 0,
                                "ACPdk:r:j:", "update");
    ASSERT_EQ(o.opts.size(), 6u);
    EXPECT_EQ(o.value('k'), "b");
    EXPECT_EQ(o.value('r'), "REL_1");
    // A repeated option is kept each time and in order, since the two j values have different
    // roles, the start and the end of a merge.
    EXPECT_EQ(o.opts[4], (std::pair<char, std::string>('j', "A")));
    EXPECT_EQ(o.opts[5], (std::pair<char, std::string>('j', "B")));
    // Parsing ends at file.c, so the -C behind it stays an operand.
    EXPECT_EQ(o.rest, (std::vector<std::string>{"file.c", "-C"}));
    // "-I *" as one argument: the option and its pattern with a blank between.
    auto imp = cvs::parse_options({"-C", "-I *", "-m", "msg", "--", "mod", ""}, 0, "CI:m:", "import");
    EXPECT_EQ(imp.value('I'), " *");
    // The -- marker itself is dropped, while an empty operand is kept.
    EXPECT_EQ(imp.rest, (std::vector<std::string>{"mod", ""}));
    // An unknown letter and a missing value both throw.
    EXPECT_THROW(cvs::parse_options({"-x"}, 0, "ab", "update"), cvs::CvsError);
    EXPECT_THROW(cvs::parse_options({"-r"}, 0, "r:", "update"), cvs::CvsError);
}

TEST(SafeNames, AcceptOnlyPlainComponents) {
    // The empty path and "." both stand for the folder itself.
    for (const char* ok : {"a.txt", ".#a.txt.1.2", "sub/dir", "", "."})
        EXPECT_TRUE(cvs::is_safe_relative_path(ok)) << ok;
    // A parent step is refused at any depth, and so is the administrative folder in any letter
    // case: on a file system that ignores case, sub/cvs is the same folder as sub/CVS.
    for (const char* bad : {"../x", "a/../../x", "/etc", "CVS", "a/CVS", "c:x", "sub/cvs"})
        EXPECT_FALSE(cvs::is_safe_relative_path(bad)) << bad;
    // A backslash separates folders on Windows only; elsewhere it is part of a name.
    EXPECT_EQ(cvs::is_safe_relative_path("a\\b"), !cvs::sys::backslash_separates());
    EXPECT_EQ(cvs::is_safe_name("..\\x"), !cvs::sys::backslash_separates());
    // Names Windows would turn into a device or into another name.
    for (const char* special : {"CON", "aux.c", "Com1.txt", "lpt9", "nul", "CVS.", "CVS ", "sub. "})
        EXPECT_EQ(cvs::is_safe_name(special), !cvs::sys::native_crlf()) << special;
}

} // namespace

namespace {

TEST(RcsChangeText, AppliesWhatDiffNWritesAndRefusesEverythingElse) {
    const std::string text = "one\ntwo\nthree\n";
    struct Case {
        const char* what;
        std::string text, script;
        // No value means the script was refused, which differs from an empty text, the valid
        // result of deleting every line.
        std::optional<std::string> result;
    } cases[] = {
        {"a changed middle line", text, "d2 1\na2 1\nTWO\n", "one\nTWO\nthree\n"},
        {"lines added before the first", text, "a0 2\nzero\nhalf\n", "zero\nhalf\none\ntwo\nthree\n"},
        {"the last line dropped", text, "d3 1\n", "one\ntwo\n"},
        {"every line dropped", text, "d1 3\n", ""},
        {"several commands in order", text, "d1 1\na1 1\nONE\nd3 1\na3 2\nTHREE\nfour\n",
         "ONE\ntwo\nTHREE\nfour\n"},
        {"a last line without its line feed", text, "d3 1\na3 1\nend", "one\ntwo\nend"},
        {"an original without a final line feed", "a\nb", "d2 1\na2 1\nc\n", "a\nc\n"},
        {"no commands at all", text, "", text},
        {"bytes a text conversion would harm", std::string("\0\r\n\r", 4), "a1 1\n\xff\r\n",
         std::string("\0\r\n\xff\r\n\r", 7)},
        {"commands out of order", text, "d3 1\nd1 1\n", std::nullopt},
        {"a deletion past the end", text, "d3 2\n", std::nullopt},
        {"an addition past the end", text, "a4 1\nx\n", std::nullopt},
        {"fewer added lines than counted", text, "a1 2\nonly\n", std::nullopt},
        {"an unterminated line before more", text, "a1 2\nx", std::nullopt},
        {"line zero deleted", text, "d0 1\n", std::nullopt},
        {"a count of nothing", text, "d1 0\n", std::nullopt},
        {"an unknown command", text, "c1 1\n", std::nullopt},
        {"a context diff (what Patched may carry)", text, "*** a\n--- b\n", std::nullopt},
        {"a command without its line feed", text, "d1 1", std::nullopt},
        {"a number beyond any file", text, "d99999999999999999999 1\n", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cvs::apply_rcs_diff(c.text, c.script), c.result) << c.what;
}

TEST(Md5, MatchesTheReferenceDigestsWhateverThePieces) {
    // RFC 1321's test suite.
    const std::pair<const char*, const char*> suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, digest] : suite) {
        cvs::Md5 whole;
        whole.update(text);
        EXPECT_EQ(whole.hex(), digest) << text;
        // Fed in uneven pieces the digest is the same.
        cvs::Md5 pieces;
        std::string rest = text;
        // The sizes run 1, 4, 13, 40, 50 and so on, never 0, so the loop ends. The 80-character
        // text is cut after 58 bytes, so its last piece of 22 crosses MD5's 64-byte block
        // boundary.
        for (size_t n = 1; !rest.empty(); n = n * 3 % 71 + 1) {
            size_t take = std::min(n, rest.size());
            pieces.update(rest.data(), take);
            rest.erase(0, take);
        }
        EXPECT_EQ(pieces.hex(), digest) << text;
    }
}

} // namespace
