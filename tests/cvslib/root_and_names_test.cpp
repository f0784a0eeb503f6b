// Which repository a command talks to (a checkout inside a working copy, method
// options of the CVSROOT) and which names a Windows working copy refuses.
#include <gtest/gtest.h>

#include "base.h"
#include "cvsroot.h"
#include "sys.h"
#include "test_support.h"

using namespace cvstest;

namespace {

// The environment names a different repository on purpose. CVS/Root has to win, or a checkout
// inside a working copy would mix two repositories.
TEST(Roots, ACheckoutInsideAWorkingCopyUsesThatCopysRoot) {
    ScratchDir dir;
    write_text("CVS/Root", ":pserver:alice@127.0.0.1:2401/repo\n");
    write_text("CVS/Repository", "mod\n");
    write_text("CVS/Entries", "D\n");
    TestHost host;
    host.vars["CVSROOT"] = ":pserver:bob@elsewhere:/other";
    host.scripts = {server_greeting() + "Module-expansion sub\nok\nok\n"};
    ASSERT_EQ(run(host, {"checkout", "sub"}), 0) << host.err_text;
    // Position 0 means the very first bytes sent are the login, with the path and user from
    // CVS/Root.
    EXPECT_EQ(host.sent.find("BEGIN AUTH REQUEST\n/repo\nalice\n"), 0u) << host.sent;
    EXPECT_EQ(host.sent.find("/other"), std::string::npos) << host.sent;
}

TEST(Roots, MethodOptionsGiveThePort) {
    EXPECT_EQ(cvs::parse_cvsroot(":pserver;port=2402:alice@host:/repo").port, 2402);
    // The option name is matched without regard to case, and the path may follow the host without
    // a colon.
    EXPECT_EQ(cvs::parse_cvsroot(":pserver;Port=2403:alice@host/repo").port, 2403);
    cvs::CvsRoot r = cvs::parse_cvsroot(":pserver;proxy=p;port=2404:alice@host:/repo");
    EXPECT_EQ(r.port, 2404);
    EXPECT_EQ(r.host, "host");
    EXPECT_EQ(r.user, "alice");
    EXPECT_EQ(r.path, "/repo");
    // A port given twice is accepted when both agree; 2402 against 2401 below is refused.
    EXPECT_EQ(cvs::parse_cvsroot(":pserver;port=2405:alice@host:2405/repo").port, 2405);
    for (const char* bad : {":pserver;port=0:a@h:/r", ":pserver;port=x:a@h:/r", ":pserver;port=70000:a@h:/r",
                            ":pserver;port=2402:a@h:2401/r"})
        EXPECT_THROW(cvs::parse_cvsroot(bad), cvs::CvsError) << bad;
}

#ifdef _WIN32
// B9, B2 and B3 are the superscript digits 1, 2 and 3 in Latin-1; with C2 before them they are the
// same digits in UTF-8.
TEST(Names, TheSuperscriptDeviceNamesAreRefusedToo) {
    for (const char* device : {"COM\xB9", "com\xB2.txt", "LPT\xB3", "lpt\xB9.c", "COM\xC2\xB9", "LPT\xC2\xB3.log",
                               "COM1", "lpt9.txt"})
        EXPECT_FALSE(cvs::is_safe_name(device)) << device;
    // B4 is no digit, and a stem with more or less than one digit after the prefix is an ordinary
    // name.
    for (const char* fine : {"COM\xB4", "COM\xC2\xB4", "COM10", "LPT", "COMx", "com1x.txt"})
        EXPECT_TRUE(cvs::is_safe_name(fine)) << fine;
}
#endif

} // namespace
