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
// does not exist (the provider's module test relies on that). rls always lists
// from the root, and like cvs's it names each module it lists.
int cmd_ls(Run& run, const Args& args, bool root_given) {
    bool rls = run.command == "rls";
    Options o = parse_options(args, 0, "delRPqr:D:", run.command);
    if (o.has('q'))
        run.global.quiet = true;
    bool in_working_copy = is_cvs_dir(".");
    bool from_root = rls || !in_working_copy || root_given;
    if (in_working_copy && !from_root && o.rest.size() == 1) {
        std::string own = read_admin_line(".", "Repository");
        std::string asked = o.rest[0];
        while (!asked.empty() && asked.back() == '/')
            asked.pop_back();
        from_root = !own.empty() && asked == own;
    }
    if (from_root && !rls)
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
        // The working copy's state goes along as for status, so the server lists
        // each folder on its sticky tag.
        c->send_files(o.rest, o.has('R'), SendMode::IsModified);
        ok = c->run(c->supports("list") ? "list" : "ls");
    }
    c->close();
    return finish(ok);
}

namespace {

std::string description_from_input(Host& host) {
    auto text = host.read_input();
    if (!text)
        throw CvsError("admin -t needs the description: give -tFILE or -t-TEXT");
    return *text;
}

} // namespace

int cmd_simple(Run& run, const Args& args, const std::string& optstring, const std::string& request,
               SendMode mode, const std::vector<LongOption>& longs) {
    Options o = parse_options(args, 0, optstring, run.command, longs);
    // log's -R means "file names only" and admin's -l is a lock: both go to the
    // server as they are. Elsewhere -l and -R choose the recursion, the last one
    // winning, and the server hears "-l" when it ends local, as cvs tells it.
    bool own_l = run.command == "log" || run.command == "admin";
    bool own_R = run.command == "log";
    bool recursive = run.command == "admin" ? true : run.command == "log" ? !o.has('l') : o.recursive();
    std::string typed_description; // read before the connection waits on it
    // diff, like update, names the files cvs does not know ("? name").
    bool report_unknown = request == "diff";
    for (const auto& [opt, value] : o.opts)
        if (run.command == "admin" && opt == 't' && value.empty()) {
            typed_description = description_from_input(run.host);
            break;
        }
    auto c = run.open();
    c->report_unknown = report_unknown;
    for (const auto& [opt, value] : o.opts) {
        if ((opt == 'l' && !own_l) || (opt == 'R' && !own_R))
            continue;
        size_t at = optstring.find(opt);
        bool takes = at + 1 < optstring.size() && optstring[at + 1] == ':';
        // admin -t without a file takes the description from standard input, as
        // cvs does; the server would otherwise wait for it on the connection.
        if (run.command == "admin" && opt == 't' && value.empty()) {
            c->argument("-t-" + typed_description);
            continue;
        }
        // Values stay joined to the option (-m1.1:text, -kb, -r1.2), as cvs sends them.
        c->argument(std::string("-") + opt + (takes ? value : std::string()));
    }
    for (const std::string& l : o.long_opts)
        c->argument(l);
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
