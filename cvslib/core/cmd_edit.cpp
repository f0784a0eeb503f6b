// edit, unedit and watch: the client-side bookkeeping of edits (CVS/Base,
// CVS/Baserev, CVS/Notify) and the notifications to the server.
#include "base.h"
#include "command_support.h"
#include "entries.h"
#include "sys.h"
#include "timefmt.h"
#include <functional>

namespace cvs {
namespace cmd {
namespace {

struct Identity {
    std::string user, host, dir;
};

Identity who_am_i(Client& c, const std::string& dir) {
    Identity id;
    id.user = c.root().user;
    id.host = sys::host_name();
    id.dir = path_join(sys::current_dir(), dir);
    return id;
}

std::string notify_time() {
    return format_entries_time(sys::now()) + " -0000";
}

// Sends the pending notifications of every folder of the files, then "noop".
bool send_notifications(Client& c, const std::vector<std::string>& files) {
    for (const std::string& f : files)
        c.send_directory(path_dir(f));
    c.send_directory("");
    return c.run("noop");
}

void append_admin(const std::string& dir, const std::string& name, const std::string& line) {
    std::string text;
    sys::read_file(admin_path(dir, name), text);
    write_admin_file(dir, name, text + line);
}

void drop_baserev(const std::string& dir, const std::string& name) {
    std::string text, out;
    if (!sys::read_file(admin_path(dir, "Baserev"), text))
        return;
    for (const std::string& line : split(text, '\n'))
        if (!line.empty() && !starts_with(line, "B" + name + "/"))
            out += line + "\n";
    write_admin_file(dir, "Baserev", out);
}

// The revision CVS/Baserev records for a file, "" when it names none.
std::string baserev_of(const std::string& dir, const std::string& name) {
    std::string text;
    if (!sys::read_file(admin_path(dir, "Baserev"), text))
        return {};
    for (const std::string& line : split(text, '\n'))
        if (starts_with(line, "B" + name + "/")) {
            std::string rest = line.substr(name.size() + 2);
            return rest.substr(0, rest.find('/'));
        }
    return {};
}

// Puts back the text the edit started from. The entry goes back to the revision
// that text is (CVS/Baserev), whatever an update brought in meanwhile: keeping
// the newer number would make the next commit undo another user's change. The
// entry keeps its time, so the file reads as changed until an update settles it.
void revert_to_base(Client& local, Run& run, const std::string& dir, const std::string& name) {
    std::string d = dir.empty() ? "." : dir;
    std::string f = path_join(dir, name);
    std::string base = path_join(path_join(dir, "CVS/Base"), name);
    std::string rev = baserev_of(d, name);
    if (rev.empty()) {
        // Without the revision the old text cannot be placed; keeping it would
        // invite exactly the lost change above, so it goes and update fetches one.
        run.host.err("cvs unedit: " + f + " not mentioned in CVS/Baserev\n");
        sys::remove_file(f);
        run.host.err("cvs unedit: run update to complete the unedit\n");
        return;
    }
    std::string base_data;
    sys::read_file(base, base_data);
    // Like cvs, an ended edit leaves the file read-only again.
    sys::FileInfo info = sys::stat(base);
    sys::write_file_atomic(f, base_data, false, info.executable, info.mtime);
    sys::remove_file(base);
    drop_baserev(d, name);
    if (const Entry* e = local.entries(dir).find(name)) {
        Entry updated = *e;
        updated.version = rev;
        local.entries(dir).set(updated);
    }
}

// The editors of files as "file\tuser\ttime\thost\tdir" lines, the first field
// filled in on every line.
std::vector<std::vector<std::string>> query_editors(Run& run, const std::vector<std::string>& files) {
    auto c = run.open();
    c->capture_output = true;
    c->argument("--");
    c->send_files(files, false, SendMode::IsModified);
    if (!c->run("editors"))
        throw CvsError("cannot list the editors of the files");
    c->close();
    std::vector<std::vector<std::string>> rows;
    std::string file;
    for (const std::string& line : split(c->captured, '\n')) {
        if (line.empty())
            continue;
        std::vector<std::string> f = split(line, '\t');
        if (!f[0].empty())
            file = f[0];
        f[0] = file;
        rows.push_back(f);
    }
    return rows;
}

// The files named (or below the folder) that the working copy lists; each other
// name is reported and left out, as cvs does.
// (unknown tells whether any name was left out: the command then fails.)
std::vector<std::string> known_files(Run& run, Client& local, const std::vector<std::string>& names,
                                     bool recursive, const std::string& command, bool& unknown) {
    std::vector<std::string> out;
    for (const std::string& f : expand_files(local, names, recursive)) {
        if (local.entries(path_dir(f)).find(path_name(f))) {
            out.push_back(f);
        } else {
            run.host.err("cvs " + command + ": no such file " + f + "; ignored\n");
            unknown = true;
        }
    }
    return out;
}

// The working copy's side of an edit: the pristine copy the edit starts from
// (CVS/Base, CVS/Baserev) and a writable file.
void open_for_edit(Client& local, const std::string& f) {
    std::string dir = path_dir(f), name = path_name(f);
    std::string d = dir.empty() ? "." : dir;
    const Entry* e = local.entries(dir).find(name);
    std::string base = path_join(path_join(dir, "CVS/Base"), name);
    if (e && !sys::stat(base).exists && sys::stat(f).exists) {
        std::string data;
        if (!sys::read_file(f, data))
            throw CvsError("cannot read " + f);
        sys::make_dirs(path_join(dir, "CVS/Base"));
        sys::FileInfo info = sys::stat(f);
        sys::write_file_atomic(base, data, true, info.executable, info.mtime);
        drop_baserev(d, name);
        append_admin(d, "Baserev", "B" + name + "/" + e->version + "/\n");
    }
    if (sys::stat(f).exists)
        sys::set_writable(f, true);
}

// edit -c: the server records the edit of each file nobody edits yet (it skips
// the others, naming their editors) and answers Edit-file for those it took.
int edit_unless_edited(Run& run, Client& local, const Options& o, const std::vector<std::string>& files) {
    if (files.empty())
        return 0;
    auto c = run.open();
    if (!c->supports("edit"))
        throw CvsError("this server cannot check for other editors (edit -c); use edit without -c");
    c->send_line("Hostname " + sys::host_name());
    c->send_line("LocalDir " + sys::current_dir());
    c->argument("-c");
    for (const auto& [opt, value] : o.opts)
        if (opt == 'a') {
            c->argument("-a");
            c->argument(value);
        }
    c->argument("--");
    c->send_files(files, false, SendMode::IsModified);
    bool ok = c->run("edit");
    std::vector<std::string> granted = c->edit_files;
    c->close();
    for (const std::string& f : granted)
        if (local.entries(path_dir(f)).find(path_name(f)))
            open_for_edit(local, f);
    local.save_entries();
    return finish(ok);
}

} // namespace

int cmd_edit(Run& run, const Args& args) {
    Options o = parse_options(args, 0, "lRcfxa:", "edit");
    std::string watches;
    bool any_a = false;
    for (const auto& [opt, value] : o.opts) {
        if (opt != 'a')
            continue;
        any_a = true;
        if (value == "edit")
            watches += "E";
        else if (value == "unedit")
            watches += "U";
        else if (value == "commit")
            watches += "C";
        else if (value == "all")
            watches += "EUC";
        else if (value != "none")
            throw CvsError("edit: invalid action `" + value + "'");
    }
    if (!any_a)
        watches = "EUC";
    std::string ordered;
    for (char w : std::string("EUC"))
        if (watches.find(w) != std::string::npos)
            ordered += w;

    // The folder goes into the server's record of the edit, whose fields these
    // characters separate.
    std::string here = sys::current_dir();
    if (here.find_first_of("+,>;=\t\n") != std::string::npos)
        throw CvsError("current directory (" + here + ") contains an invalid character (+,>;=\\t\\n)");
    GlobalOptions g = run.global;
    Client local(run.host, g, "edit", run.program);
    bool unknown = false;
    std::vector<std::string> files = known_files(run, local, o.rest, o.recursive(), "edit", unknown);
    if (o.has('c') && !o.has('f') && !o.has('x') && !run.global.no_change)
        return edit_unless_edited(run, local, o, files) | finish(!unknown);
    if (o.has('x')) {
        // An exclusive edit: refuse when anyone else has the file open.
        for (const auto& row : query_editors(run, files)) {
            if (row.size() < 5)
                continue;
            Identity me = who_am_i(local, path_dir(row[0]));
            if (row[1] != me.user || row[3] != me.host || row[4] != me.dir)
                throw CvsError(row[0] + " is being edited by " + row[1] + " (exclusive edit refused)");
        }
    }
    // -n: as with cvs, an edit that changes nothing is no edit at all (no pristine
    // copy, no notification).
    if (run.global.no_change || files.empty())
        return finish(!unknown);
    for (const std::string& f : files) {
        std::string dir = path_dir(f), name = path_name(f);
        std::string d = dir.empty() ? "." : dir;
        open_for_edit(local, f);
        Identity me = who_am_i(local, dir);
        append_admin(d, "Notify",
                     "E" + name + "\t" + notify_time() + "\t" + me.host + "\t" + me.dir + "\t" + ordered +
                         "\n");
    }
    local.save_entries();
    auto c = run.open();
    bool ok = send_notifications(*c, files);
    c->close();
    return finish(ok && !unknown);
}

int cmd_unedit(Run& run, const Args& args) {
    Options o = parse_options(args, 0, "lR", "unedit");
    GlobalOptions g = run.global;
    Client local(run.host, g, "unedit", run.program);
    bool unknown = false;
    std::vector<std::string> files = known_files(run, local, o.rest, o.recursive(), "unedit", unknown);
    if (run.global.no_change)
        return finish(!unknown); // -n: nothing reverted, nothing asked, nothing notified (as cvs)
    std::vector<std::string> done;
    for (const std::string& f : files) {
        std::string dir = path_dir(f), name = path_name(f);
        std::string d = dir.empty() ? "." : dir;
        std::string base = path_join(path_join(dir, "CVS/Base"), name);
        std::string base_data, data;
        if (sys::read_file(base, base_data)) {
            if (!sys::stat(f).exists)
                throw CvsError("cannot lstat " + f + ": No such file or directory");
            if (!sys::read_file(f, data) || data != base_data) {
                run.host.out(f + " has been modified; revert changes? ");
                auto answer = run.host.env("CVSLIB_YESNO");
                std::string a = answer ? trim(*answer) : std::string();
                // The answer's own line end (echoed by the terminal) ends the line, as with cvs.
                if (!(iequals(a, "yes") || iequals(a, "y")))
                    continue;
            }
            revert_to_base(local, run, dir, name);
        }
        Identity me = who_am_i(local, dir);
        append_admin(d, "Notify",
                     "U" + name + "\t" + notify_time() + "\t" + me.host + "\t" + me.dir + "\t\n");
        done.push_back(f);
    }
    local.save_entries();
    if (done.empty())
        return finish(!unknown);
    auto c = run.open();
    bool ok = send_notifications(*c, done);
    c->close();
    return finish(ok && !unknown);
}

int cmd_watch(Run& run, const Args& args) {
    if (args.empty()) {
        run.host.err("Usage: cvs watch {on|off|add|remove} [-lR] [-a <action>]... [<path>]...\n"
                     "on/off: turn on/off read-only checkouts of files\n"
                     "add/remove: add or remove notification on actions\n"
                     "-l (on/off/add/remove): Local directory only, not recursive.\n"
                     "-R (on/off/add/remove): Process directories recursively (default).\n"
                     "-a (add/remove): Specify what actions, one of: `edit', `unedit',\n"
                     "                 `commit', `all', or `none' (defaults to `all').\n"
                     "(Specify the --help global option for a list of other help options.)\n");
        return 1;
    }
    const std::string& sub = args[0];
    std::string request;
    if (sub == "on")
        request = "watch-on";
    else if (sub == "off")
        request = "watch-off";
    else if (sub == "add")
        request = "watch-add";
    else if (sub == "remove")
        request = "watch-remove";
    else
        throw CvsError("watch: unknown subcommand `" + sub + "'");
    Options o = parse_options(args, 1, "lRa:", "watch");
    auto c = run.open();
    bool any = false;
    for (const auto& [opt, value] : o.opts)
        if (opt == 'a') {
            c->argument("-a");
            c->argument(value);
            any = true;
        }
    if (!any && (sub == "add" || sub == "remove")) {
        for (const char* a : {"edit", "unedit", "commit"}) {
            c->argument("-a");
            c->argument(a);
        }
    }
    c->argument("--");
    c->send_files(o.rest, o.recursive(), SendMode::IsModified);
    bool ok = c->run(request);
    c->close();
    return finish(ok);
}

} // namespace cmd
} // namespace cvs
