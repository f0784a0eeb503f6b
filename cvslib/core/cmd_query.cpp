// ls, and the commands that only relay the working copy's state and print the answer
// (log, diff, editors, watchers, admin, status).
#include "base.h"
#include "command_support.h"
#include "entries.h"
#include "sys.h"

namespace cvs {
namespace cmd {
// In a working folder, "ls" names paths below that folder, as cvs does. A path
// equal to the folder's own repository, any path when -d names the repository,
// and every path outside a working copy are repository paths from the root:
// those are listed with the server's "rlist", which also fails for a module that
// does not exist (the provider's module test relies on that).
int cmd_ls(Run& run, const Args& args, bool root_given) {
    Options o = parse_options(args, 0, "delRPqr:D:", "ls");
    if (o.has('q'))
        run.global.quiet = true;
    bool in_working_copy = is_cvs_dir(".");
    bool from_root = !in_working_copy || root_given;
    if (in_working_copy && !from_root && o.rest.size() == 1) {
        std::string own = read_admin_line(".", "Repository");
        std::string asked = o.rest[0];
        while (!asked.empty() && asked.back() == '/')
            asked.pop_back();
        from_root = !own.empty() && asked == own;
    }
    if (from_root)
        run.global.quiet = true; // no "Listing module" chatter
    auto c = run.open();
    c->leave_working_copy = true;
    // -e and -l cannot go together to the server; the Entries form wins because
    // it is the one that callers parse.
    for (const auto& [opt, value] : o.opts) {
        if (opt == 'q' || (opt == 'l' && o.has('e')))
            continue;
        c->argument(std::string("-") + opt);
        if (opt == 'r' || opt == 'D')
            c->argument(value);
    }
    c->argument("--");
    bool ok;
    if (from_root) {
        for (const std::string& p : o.rest)
            c->argument(p);
        ok = c->run("rlist");
    } else {
        c->send_directory("");
        for (const std::string& p : o.rest)
            c->argument(p);
        ok = c->run(c->supports("list") ? "list" : "ls");
    }
    c->close();
    return finish(ok);
}

int cmd_simple(Run& run, const Args& args, const std::string& optstring, const std::string& request,
               SendMode mode) {
    Options o = parse_options(args, 0, optstring, run.command);
    // log's -R means "file names only" and admin's -l is a lock: both go to the
    // server as they are. Elsewhere -l and -R choose the recursion, the last one
    // winning, and the server hears "-l" when it ends local, as cvs tells it.
    bool own_l = run.command == "log" || run.command == "admin";
    bool own_R = run.command == "log";
    bool recursive = run.command == "admin" ? true : run.command == "log" ? !o.has('l') : o.recursive();
    auto c = run.open();
    for (const auto& [opt, value] : o.opts) {
        if ((opt == 'l' && !own_l) || (opt == 'R' && !own_R))
            continue;
        size_t at = optstring.find(opt);
        bool takes = at + 1 < optstring.size() && optstring[at + 1] == ':';
        // Values stay joined to the option (-m1.1:text, -kb, -r1.2), as cvs sends them.
        c->argument(std::string("-") + opt + (takes ? value : std::string()));
    }
    if (!recursive && !own_l)
        c->argument("-l");
    c->argument("--");
    c->send_files(o.rest, recursive, mode);
    bool ok = c->run(request);
    c->close();
    return finish(ok);
}

} // namespace cmd
} // namespace cvs
