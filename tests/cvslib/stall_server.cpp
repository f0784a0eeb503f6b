// stall_server: a cvs server that misbehaves on its pipes, started by the
// library as the CVS_RSH program of an :ext: root, so the host name picks the
// behaviour (argv: host -l user cvs server):
//   deaf    answers the start-up, then never reads again and never exits
//   silent  answers the start-up, reads everything, never answers again, and
//           stays after its input ends (a remote shell that does not go away)
//   gone    reads the start-up requests, closes its input, answers and exits:
//           the next write of the client meets a pipe without a reader
// Once it has answered the start-up it leaves an empty file "stall-server-answered" in
// its current folder: a test that aborts must abort the stall, not a start that is slow
// (a 32-bit server under emulation takes minutes to start).
// The sleeps end by themselves, so a failed test leaves nothing behind for long.
#include <chrono>
#include <cstdio>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif
#include <cstring>
#include <string>
#include <thread>

namespace {

void answer_startup() {
    const char* reply = "Valid-requests Root Valid-responses valid-requests UseUnchanged Directory Entry "
                        "Modified Unchanged Is-modified Argument Argumentx Global_option diff noop\nok\n";
    std::fwrite(reply, 1, std::strlen(reply), stdout);
    std::fflush(stdout);
    if (std::FILE* marker = std::fopen("stall-server-answered", "wb"))
        std::fclose(marker);
}

void linger() {
    std::this_thread::sleep_for(std::chrono::seconds(150));
}

} // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // The protocol's lines end in a bare LF.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "gone") {
        char line[4096];
        while (std::fgets(line, sizeof line, stdin) && std::strcmp(line, "valid-requests\n") != 0) {
        }
        std::fclose(stdin);
        answer_startup();
        return 0;
    }
    answer_startup();
    if (mode == "silent") {
        char buffer[4096];
        while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
        }
    }
    linger();
    return 0;
}
