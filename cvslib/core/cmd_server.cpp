// The commands about the program and the repository rather than a working copy:
// version (the client's and the server's) and init (a new repository).
#include "base.h"
#include "command_support.h"

namespace cvs {
namespace cmd {

// The line scripts look for: GNU cvs's words and protocol version, and the words
// "(client)" that say this program is a client without a server of its own.
const char* const kVersionLine = "Concurrent Versions System (CVS) 1.12.13 (client)";

std::string version_text() {
    return std::string("\n") + kVersionLine +
           "\n\nPendra CVS SCC's CVS client (cvslib): GNU cvs 1.12.13's client protocol and\n"
           "command line, without a server or a local repository of its own.\n\n"
           "Specify the --help option for further information about CVS\n";
}

// "Client: ..." always; "Server: ..." from the server when there is a CVSROOT.
int cmd_version(Run& run, const Args& args) {
    parse_options(args, 0, "", "version");
    run.host.out(std::string("Client: ") + kVersionLine + "\n");
    if (run.global.root_text.empty())
        return 0;
    auto c = run.open();
    bool ok = true;
    if (c->supports("version")) {
        run.host.out("Server: ");
        ok = c->run("version");
    } else {
        run.host.out("Server: (unknown)\n");
    }
    c->close();
    return finish(ok);
}

// The server creates the repository named by the CVSROOT's path (the connection
// sends no Root request first, since that folder may not exist yet).
int cmd_init(Run& run, const Args& args) {
    Options o = parse_options(args, 0, "", "init");
    if (!o.rest.empty())
        throw CvsError("init: too many arguments\nUsage: cvs init");
    auto c = run.open();
    bool ok = c->run("init " + c->root().path);
    c->close();
    return finish(ok);
}

} // namespace cmd
} // namespace cvs
