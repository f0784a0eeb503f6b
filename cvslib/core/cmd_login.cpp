// login and logout: the pserver password file in HOME.
#include "base.h"
#include "command_support.h"
#include "cvsroot.h"
#include "entries.h"
#include "sys.h"

namespace cvs {
namespace cmd {
// Both commands load the whole password file into a PassFile, change one root's entry in memory
// and write everything back; they differ only in that login checks the password first.
int cmd_login(Run& run, const Args& args, bool login) {
    Client c(run.host, run.global, login ? "login" : "logout", run.program);
    if (c.root().method != CvsRoot::Method::Pserver) {
        run.out("cvs " + std::string(login ? "login" : "logout") + ": can only use `" +
                (login ? "login" : "logout") + "' command with the 'pserver' method\n");
        return 1;
    }
    int port = c.pserver_port();
    std::string canonical = c.root().canonical(port);
    // The copy keeps c's own root intact; store and erase get this form beside the canonical one.
    CvsRoot portless = c.root();
    portless.port = 0;
    std::string file = c.pass_file_path();
    std::string text;
    sys::read_file(file, text);
    PassFile pass(text);
    if (login) {
        run.out("Logging in to " + canonical + "\n");
        std::string password;
        // A value from CVS_GETPASS, even an empty one, wins over the password in the root.
        if (auto p = run.host.env("CVS_GETPASS"))
            password = *p;
        else
            password = c.root().password;
        // This must come before the store: if it throws, the password file is left as it was.
        c.verify_login(password);
        c.close();
        pass.store(canonical, portless.display(), scramble(password));
    } else {
        run.out("Logging out of " + canonical + "\n");
        pass.erase(canonical, portless.display());
    }
    sys::write_private_file(file, pass.text());
    return 0;
}

} // namespace cmd
} // namespace cvs
