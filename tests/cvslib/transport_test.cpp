// The real transports on this system: a server started over pipes (:local: and
// :ext: through CVS_RSH, with Debian's cvs as the server), a refused connection
// and a server that accepts and then never answers. POSIX only; the Windows
// transports are exercised through the DLL by the differential tests.
#ifndef _WIN32
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "base.h"
#include "commands.h"
#include "sys.h"
#include "test_support.h"
#include "timefmt.h"

using namespace cvstest;

namespace {

bool have_cvs() {
    return std::system("cvs --version >/dev/null 2>&1") == 0;
}

// A repository with module "mod" holding a.txt, made by Debian's cvs.
std::string make_repository(const std::string& base) {
    std::string repo = base + "/repo";
    std::string cmd = "cvs -Q -d " + repo + " init && mkdir -p " + base + "/src && cd " + base +
                      "/src && printf 'one\\ntwo\\n' > a.txt && cvs -Q -d " + repo +
                      " import -m init mod v r";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return repo;
}

TEST(Transport, LocalRootStartsTheProgramAsAServerOverPipes) {
    if (!have_cvs())
        GTEST_SKIP() << "Debian's cvs is not installed";
    ScratchDir dir;
    std::string repo = make_repository(dir.path());
    TestHost host;
    host.real_connections = true;
    ASSERT_EQ(cvs::run_cvs(host, "cvs", {"-d", ":local:" + repo, "-Q", "co", "mod"}), 0) << host.err_text;
    EXPECT_EQ(read_text("mod/a.txt"), "one\ntwo\n");
    EXPECT_EQ(read_text("mod/CVS/Root"), ":local:" + repo + "\n");
}

TEST(Transport, ExtRootStartsTheRshProgramWithHostUserAndServerCommand) {
    if (!have_cvs())
        GTEST_SKIP() << "Debian's cvs is not installed";
    ScratchDir dir;
    std::string repo = make_repository(dir.path());
    // Stands in for ssh: records its arguments, then runs the server command.
    write_text("rsh.sh", "#!/bin/sh\necho \"$@\" > " + dir.path() + "/rsh.args\nshift 3\nexec \"$@\"\n");
    ASSERT_EQ(std::system("chmod +x rsh.sh"), 0);
    TestHost host;
    host.real_connections = true;
    host.vars["CVS_RSH"] = dir.path() + "/rsh.sh";
    ASSERT_EQ(cvs::run_cvs(host, "cvs", {"-d", ":ext:carol@buildhost:" + repo, "-Q", "co", "mod"}), 0)
        << host.err_text;
    EXPECT_EQ(read_text("rsh.args"), "buildhost -l carol cvs server\n");
    EXPECT_EQ(read_text("mod/a.txt"), "one\ntwo\n");
}

TEST(Transport, AMissingServerProgramIsAConnectionError) {
    ScratchDir dir;
    TestHost host;
    host.real_connections = true;
    host.vars["CVS_RSH"] = dir.path() + "/no-such-rsh";
    EXPECT_NE(cvs::run_cvs(host, "cvs", {"-d", ":ext:carol@buildhost:/repo", "co", "mod"}), 0);
    EXPECT_NE(host.err_text.find("Error connecting to buildhost"), std::string::npos) << host.err_text;
}

// A listening socket on a free loopback port; accept() never answers.
struct SilentServer {
    int fd = -1;
    int port = 0;
    SilentServer() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        ::listen(fd, 4);
    }
    ~SilentServer() { ::close(fd); }
};

TEST(Transport, ARefusedConnectionSaysErrorConnectingAndWhy) {
    int port;
    {
        SilentServer s; // take a free port, then give it back
        port = s.port;
    }
    ScratchDir dir;
    TestHost host;
    host.real_connections = true;
    std::string root = ":pserver:alice@127.0.0.1:" + std::to_string(port) + "/repo";
    EXPECT_NE(cvs::run_cvs(host, "cvs", {"-d", root, "co", "mod"}), 0);
    EXPECT_NE(
        host.err_text.find("Error connecting to 127.0.0.1:" + std::to_string(port) + ": Connection refused"),
        std::string::npos)
        << host.err_text;
}

TEST(Transport, AServerThatNeverAnswersEndsInAClearError) {
    SilentServer server;
    ScratchDir dir;
    TestHost host;
    host.real_connections = true;
    host.vars["CVSLIB_TIMEOUT"] = "1";
    std::string root = ":pserver:alice@127.0.0.1:" + std::to_string(server.port) + "/repo";
    EXPECT_NE(cvs::run_cvs(host, "cvs", {"-d", root, "co", "mod"}), 0);
    EXPECT_NE(host.err_text.find("did not answer in time"), std::string::npos) << host.err_text;
}

// A pserver that accepts, authenticates and answers the start-up, then never
// reads again: a large request fills the socket's buffers and the write waits.
TEST(Transport, AServerThatStopsReadingEndsInAClearErrorAtTheTimeLimit) {
    SilentServer server;
    std::atomic<bool> finished{false};
    std::thread deaf([&] {
        int peer = ::accept(server.fd, nullptr, nullptr);
        std::string reply = server_greeting();
        (void)!::write(peer, reply.data(), reply.size());
        // Gives up after half a minute, so a client that hangs fails instead.
        for (int i = 0; i < 300 && !finished; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::close(peer);
    });
    ScratchDir dir;
    std::string root = ":pserver:alice@127.0.0.1:" + std::to_string(server.port) + "/repo";
    write_text("CVS/Root", root + "\n");
    write_text("CVS/Repository", "mod\n");
    write_text("CVS/Entries", "/a.txt/1.1/" + cvs::format_entries_time(1) + "//\nD\n");
    write_text("a.txt", std::string(64 << 20, 'x')); // more than any socket buffers hold
    TestHost host;
    host.real_connections = true;
    host.vars["CVSLIB_TIMEOUT"] = "2";
    EXPECT_EQ(cvs::run_cvs(host, "cvs", {"diff", "a.txt"}), cvs::kExitTrouble) << host.err_text;
    EXPECT_NE(host.err_text.find("did not read what was sent in time"), std::string::npos) << host.err_text;
    finished = true;
    deaf.join();
}

} // namespace
#endif
