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

using namespace cvstest;

namespace {

const char* kRoot = ":pserver:alice@127.0.0.1:2401/repo";

// A working folder of module "mod" holding the files at 1.1, unmodified.
void make_working_copy(const std::vector<std::string>& names, const std::string& version = "1.1") {
    write_text("CVS/Root", std::string(kRoot) + "\n");
    write_text("CVS/Repository", "mod\n");
    std::string entries;
    for (const std::string& n : names) {
        write_text(n, n + " text\n");
        entries += "/" + n + "/" + version + "/" + cvs::format_entries_time(cvs::sys::stat(n).mtime) + "//\n";
    }
    write_text("CVS/Entries", entries + "D\n");
}

TEST(Unedit, GoesBackToTheRevisionTheEditStartedFrom) {
    ScratchDir dir;
    make_working_copy({"a.txt"});
    write_text("CVS/Base/a.txt", "a.txt text\n");
    write_text("CVS/Baserev", "Ba.txt/1.1/\n");
    // An update merged 1.2 into the edited file meanwhile.
    write_text("a.txt", "merged text\n");
    write_text("CVS/Entries", "/a.txt/1.2/Result of merge//\nD\n");
    TestHost host;
    host.vars["CVSLIB_YESNO"] = "yes";
    host.scripts = {server_greeting() + "ok\n"};
    ASSERT_EQ(run(host, {"unedit", "a.txt"}), 0) << host.err_text;
    EXPECT_EQ(read_text("a.txt"), "a.txt text\n");
    EXPECT_EQ(read_text("CVS/Entries"), "/a.txt/1.1/Result of merge//\nD\n");
    EXPECT_FALSE(exists("CVS/Base/a.txt"));
    EXPECT_EQ(read_text("CVS/Baserev"), "");
    EXPECT_FALSE(cvs::sys::stat("a.txt").writable);
}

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

} // namespace
