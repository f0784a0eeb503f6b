#include "commands.h"

#include <cctype>
#include <functional>
#include <map>

#include "base.h"
#include "client.h"
#include "entries.h"
#include "sys.h"
#include "timefmt.h"

namespace cvs {

bool Options::has(char c) const {
    for (const auto& o : opts)
        if (o.first == c) return true;
    return false;
}

std::string Options::value(char c) const {
    std::string v;
    for (const auto& o : opts)
        if (o.first == c) v = o.second;
    return v;
}

Options parse_options(const std::vector<std::string>& args, size_t first, const std::string& spec,
                      const std::string& command) {
    Options out;
    size_t i = first;
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") {
            ++i;
            break;
        }
        if (a.size() < 2 || a[0] != '-') break;
        for (size_t k = 1; k < a.size(); ++k) {
            char c = a[k];
            size_t at = spec.find(c);
            if (c == ':' || at == std::string::npos)
                throw CvsError(command + ": invalid option -- '" + std::string(1, c) + "'");
            if (at + 1 < spec.size() && spec[at + 1] == ':') {
                std::string value;
                if (k + 1 < a.size()) value = a.substr(k + 1);
                else if (i + 1 < args.size()) value = args[++i];
                else throw CvsError(command + ": option requires an argument -- '" + std::string(1, c) + "'");
                out.opts.emplace_back(c, value);
                break;
            }
            out.opts.emplace_back(c, std::string());
        }
    }
    for (; i < args.size(); ++i) out.rest.push_back(args[i]);
    return out;
}

namespace {

using Args = std::vector<std::string>;

// Per-command state shared by the command functions.
struct Run {
    Host& host;
    GlobalOptions global;
    std::string program;
    std::string command;  // canonical name
    bool root_given = false;  // -d on the command line

    std::unique_ptr<Client> open() {
        auto client = std::make_unique<Client>(host, global, command, program);
        client->connect();
        return client;
    }
    void out(const std::string& text) {
        if (!global.very_quiet) host.out(text);
    }
};

// Sends the options back as the server's own argument list. -k values go with
// the option letter ("-kb") so the server sees one argument, as cvs sends them.
void send_options(Client& c, const Options& o, const std::string& spec, const std::string& skip) {
    for (const auto& [opt, value] : o.opts) {
        if (skip.find(opt) != std::string::npos) continue;
        if (opt == 'k') {
            c.argument("-k" + value);
            continue;
        }
        c.argument(std::string("-") + opt);
        size_t at = spec.find(opt);
        if (at != std::string::npos && at + 1 < spec.size() && spec[at + 1] == ':') c.argument(value);
    }
}

int finish(bool ok) { return ok ? 0 : 1; }

// ---------------------------------------------------------------- checkout
int cmd_checkout(Run& run, const Args& args) {
    const std::string spec = "ANPRcflnpsk:d:r:D:j:";
    Options o = parse_options(args, 0, spec, "checkout");
    if (o.rest.empty()) throw CvsError("must specify at least one module or directory");
    auto c = run.open();
    c->print_files = o.has('p');
    for (const std::string& m : o.rest) c->argument(m);
    c->send_cwd_as_root();
    if (!c->run("expand-modules")) return 1;
    send_options(*c, o, spec, "R");
    c->argument("--");
    for (const std::string& m : o.rest) c->argument(m);
    c->send_cwd_as_root();
    bool ok = c->run("co");
    c->close();
    return finish(ok);
}

// ---------------------------------------------------------------- update
// Removes folders that hold no files after an update -P, deepest first.
bool prune_dir(Client& c, const std::string& dir) {
    bool empty = true;
    EntriesFile& e = c.entries(dir);
    std::vector<Entry> list = e.all();
    for (const Entry& entry : list) {
        if (!entry.is_dir) {
            empty = false;
            continue;
        }
        std::string sub = path_join(dir == "." ? "" : dir, entry.name);
        if (is_cvs_dir(sub) && prune_dir(c, sub)) e.remove_dir(entry.name);
        else empty = false;
    }
    if (dir == "." || dir.empty() || !empty) return false;
    for (const std::string& name : sys::list_dir(dir))
        if (name != "CVS") return false;
    c.save_entries();
    for (const std::string& name : sys::list_dir(path_join(dir, "CVS"))) sys::remove_file(path_join(dir, "CVS/" + name));
    sys::remove_dir(path_join(dir, "CVS"));
    return sys::remove_dir(dir);
}

int cmd_update(Run& run, const Args& args) {
    const std::string spec = "ACPdflRpuk:r:D:j:I:W:";
    Options o = parse_options(args, 0, spec, "update");
    auto c = run.open();
    c->print_files = o.has('p');
    c->save_modified_aside = o.has('C') && !o.has('p');
    send_options(*c, o, spec, "IWRu");
    c->argument("--");
    c->send_files(o.rest, !o.has('l'), SendMode::Contents);
    bool ok = c->run("update");
    if (ok && o.has('P') && !o.has('p')) {
        if (o.rest.empty()) prune_dir(*c, ".");
        for (const std::string& name : o.rest)
            if (is_cvs_dir(name)) prune_dir(*c, name);
    }
    c->close();
    return finish(ok);
}

// ---------------------------------------------------------------- ls
// In a working folder, "ls" names paths below that folder, as cvs does. A path
// equal to the folder's own repository, any path when -d names the repository,
// and every path outside a working copy are repository paths from the root:
// those are listed with the server's "rlist", which also fails for a module that
// does not exist (the provider's module test relies on that).
int cmd_ls(Run& run, const Args& args, bool root_given) {
    Options o = parse_options(args, 0, "delRPqr:D:", "ls");
    if (o.has('q')) run.global.quiet = true;
    bool in_working_copy = is_cvs_dir(".");
    bool from_root = !in_working_copy || root_given;
    if (in_working_copy && !from_root && o.rest.size() == 1) {
        std::string own = read_admin_line(".", "Repository");
        std::string asked = o.rest[0];
        while (!asked.empty() && asked.back() == '/') asked.pop_back();
        from_root = !own.empty() && asked == own;
    }
    if (from_root) run.global.quiet = true;  // no "Listing module" chatter
    auto c = run.open();
    c->leave_working_copy = true;
    // -e and -l cannot go together to the server; the Entries form wins because
    // it is the one that callers parse.
    for (const auto& [opt, value] : o.opts) {
        if (opt == 'q' || (opt == 'l' && o.has('e'))) continue;
        c->argument(std::string("-") + opt);
        if (opt == 'r' || opt == 'D') c->argument(value);
    }
    c->argument("--");
    bool ok;
    if (from_root) {
        for (const std::string& p : o.rest) c->argument(p);
        ok = c->run("rlist");
    } else {
        c->send_directory("");
        for (const std::string& p : o.rest) c->argument(p);
        ok = c->run(c->supports("list") ? "list" : "ls");
    }
    c->close();
    return finish(ok);
}

// ---------------------------------------------------------------- log, diff, editors, watchers, admin
int cmd_simple(Run& run, const Args& args, const std::string& spec, const std::string& request, SendMode mode,
               bool expect_difference) {
    Options o = parse_options(args, 0, spec, run.command);
    auto c = run.open();
    for (const auto& [opt, value] : o.opts) {
        if (opt == 'l' && run.command != "diff") continue;
        if (opt == 'R') continue;
        size_t at = spec.find(opt);
        bool takes = at + 1 < spec.size() && spec[at + 1] == ':';
        // Values stay joined to the option (-m1.1:text, -kb, -r1.2), as cvs sends them.
        c->argument(std::string("-") + opt + (takes ? value : std::string()));
    }
    c->argument("--");
    c->send_files(o.rest, !o.has('l'), mode);
    bool ok = c->run(request);
    c->close();
    (void)expect_difference;
    return finish(ok);
}

std::vector<std::string> expand_files(Client& c, const std::vector<std::string>& names, bool recursive);

// ---------------------------------------------------------------- commit
int cmd_commit(Run& run, const Args& args) {
    Options o = parse_options(args, 0, "cflnRm:F:r:", "commit");
    std::string message = o.value('m');
    if (o.has('F')) {
        if (!sys::read_file(o.value('F'), message)) throw CvsError("cannot read log message file " + o.value('F'));
    }
    if (o.has('c')) {
        // Every changed file must be under an edit of ours (a CVS/Base copy).
        Client local(run.host, run.global, "commit", run.program);
        bool missing = false;
        for (const std::string& name : expand_files(local, o.rest, !o.has('l'))) {
            std::string dir = path_dir(name), file = path_name(name);
            const Entry* entry = local.entries(dir).find(file);
            if (!entry || entry->is_added() || entry->is_removed() || local.is_unchanged(name, *entry)) continue;
            if (!sys::stat(path_join(path_join(dir, "CVS/Base"), file)).exists) {
                run.host.err("cvs commit: Valid edit does not exist for " + name + "\n");
                missing = true;
            }
        }
        if (missing) throw CvsError("correct above errors first!");
    }
    auto c = run.open();
    c->argument("-m");
    c->argument(message);
    if (o.has('f')) c->argument("-f");
    if (o.has('n')) c->argument("-n");
    if (o.has('r')) {
        c->argument("-r");
        c->argument(o.value('r'));
    }
    c->argument("--");
    c->trust_replacements = true;
    c->send_files(o.rest, !o.has('l'), SendMode::Contents, o.has('f'));
    bool ok = c->run("ci");
    c->close();
    return finish(ok);
}

// ---------------------------------------------------------------- add
int cmd_add(Run& run, const Args& args) {
    Options o = parse_options(args, 0, "k:m:r:", "add");
    if (o.rest.empty()) throw CvsError("add requires at least one file or directory");
    std::string kopt = o.value('k');
    if (kopt == "u") {
        // RCS has no -ku: the file goes in as binary, which keeps every byte.
        kopt = "b";
        run.out("cvs add: keyword mode -ku is not available on this server; storing as binary (-kb)\n");
    }
    auto c = run.open();
    if (!kopt.empty()) c->argument("-k" + kopt);
    if (o.has('m')) {
        c->argument("-m");
        c->argument(o.value('m'));
    }
    c->argument("--");
    std::string branch = o.value('r');
    std::vector<std::string> new_dirs;
    for (std::string name : o.rest) {
        for (char& ch : name)
            if (ch == '\\') ch = '/';
        while (!name.empty() && name.back() == '/') name.pop_back();
        std::string dir = path_dir(name), file = path_name(name);
        if (!is_safe_name(file)) throw CvsError("cannot add special file `" + name + "'; skipping");
        std::string d = dir.empty() ? "." : dir;
        if (!is_cvs_dir(d)) throw CvsError("cannot open CVS/Entries for reading: No such file or directory");
        sys::FileInfo info = sys::stat(name);
        if (info.is_dir) {
            std::string repo = c->repository_of(d);
            c->send_line("Directory " + name);
            c->send_line(repo == c->root().path ? file : repo + "/" + file);
            new_dirs.push_back(name);
            continue;
        }
        c->send_directory(dir);
        if (!branch.empty()) c->send_line("Sticky T" + branch);
        const Entry* e = c->entries(dir).find(file);
        if (e) {
            c->send_file(dir, file, SendMode::Contents, false);
        } else if (info.exists) {
            c->send_line("Is-modified " + file);
        }
    }
    c->send_directory("");
    for (const std::string& name : o.rest) c->argument(name);
    bool ok = c->run("add");
    if (ok) {
        for (const std::string& name : new_dirs) {
            std::string parent = path_dir(name);
            std::string pd = parent.empty() ? "." : parent;
            std::string rel = read_admin_line(pd, "Repository");
            std::string repo = rel.empty() || rel == "." ? path_name(name) : rel + "/" + path_name(name);
            if (!is_cvs_dir(name)) create_admin(name, c->root_text(), repo);
            std::string tag = branch.empty() ? read_admin_line(pd, "Tag") : "T" + branch;
            if (!tag.empty()) write_admin_file(name, "Tag", tag + "\n");
            Entry d;
            d.is_dir = true;
            d.name = path_name(name);
            c->entries(parent).set(d);
        }
        c->save_entries();
    }
    c->close();
    return finish(ok);
}

// ---------------------------------------------------------------- remove
int cmd_remove(Run& run, const Args& args) {
    Options o = parse_options(args, 0, "flR", "remove");
    if (o.has('f')) {
        for (const std::string& name : o.rest) {
            sys::FileInfo info = sys::stat(name);
            if (info.exists && !info.is_dir) sys::remove_file(name);
        }
    }
    auto c = run.open();
    c->argument("--");
    c->send_files(o.rest, !o.has('l'), SendMode::Contents);
    bool ok = c->run("remove");
    c->close();
    return finish(ok);
}

// ---------------------------------------------------------------- edit, unedit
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

std::string notify_time() { return format_entries_time(sys::now()) + " -0000"; }

// The files named, or every file under the current folder.
std::vector<std::string> expand_files(Client& c, const std::vector<std::string>& names, bool recursive) {
    std::vector<std::string> out;
    std::function<void(const std::string&)> walk = [&](const std::string& dir) {
        if (!is_cvs_dir(dir.empty() ? "." : dir)) return;
        for (const Entry& e : c.entries(dir).all()) {
            if (!e.is_dir) out.push_back(path_join(dir, e.name));
            else if (recursive && is_safe_name(e.name)) walk(path_join(dir, e.name));
        }
    };
    if (names.empty()) walk("");
    for (std::string n : names) {
        for (char& ch : n)
            if (ch == '\\') ch = '/';
        if (sys::stat(n).is_dir) walk(n);
        else out.push_back(n);
    }
    return out;
}

// Sends the pending notifications of every folder of the files, then "noop".
bool send_notifications(Client& c, const std::vector<std::string>& files) {
    std::vector<std::string> dirs;
    for (const std::string& f : files) {
        std::string d = path_dir(f);
        bool seen = false;
        for (const std::string& x : dirs) seen |= x == d;
        if (!seen) dirs.push_back(d);
    }
    for (const std::string& d : dirs) {
        std::string text;
        if (!sys::read_file(admin_path(d.empty() ? "." : d, "Notify"), text)) continue;
        c.send_directory(d);
        for (const std::string& line : split(text, '\n')) {
            size_t tab = line.find('\t');
            if (line.size() < 2 || tab == std::string::npos) continue;
            c.send_line("Notify " + line.substr(1, tab - 1));
            c.send_line(line.substr(0, 1) + line.substr(tab));
        }
    }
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
    if (!sys::read_file(admin_path(dir, "Baserev"), text)) return;
    for (const std::string& line : split(text, '\n'))
        if (!line.empty() && !starts_with(line, "B" + name + "/")) out += line + "\n";
    write_admin_file(dir, "Baserev", out);
}

// The editors of files as "file\tuser\ttime\thost\tdir" lines, the first field
// filled in on every line.
std::vector<std::vector<std::string>> query_editors(Run& run, const std::vector<std::string>& files) {
    auto c = run.open();
    c->capture_output = true;
    c->argument("--");
    c->send_files(files, false, SendMode::IsModified);
    if (!c->run("editors")) throw CvsError("cannot list the editors of the files");
    c->close();
    std::vector<std::vector<std::string>> rows;
    std::string file;
    for (const std::string& line : split(c->captured, '\n')) {
        if (line.empty()) continue;
        std::vector<std::string> f = split(line, '\t');
        if (!f[0].empty()) file = f[0];
        f[0] = file;
        rows.push_back(f);
    }
    return rows;
}

int cmd_edit(Run& run, const Args& args) {
    Options o = parse_options(args, 0, "lRcfxa:", "edit");
    std::string watches;
    bool any_a = false;
    for (const auto& [opt, value] : o.opts) {
        if (opt != 'a') continue;
        any_a = true;
        if (value == "edit") watches += "E";
        else if (value == "unedit") watches += "U";
        else if (value == "commit") watches += "C";
        else if (value == "all") watches += "EUC";
        else if (value != "none") throw CvsError("edit: invalid action `" + value + "'");
    }
    if (!any_a) watches = "EUC";
    std::string ordered;
    for (char w : std::string("EUC"))
        if (watches.find(w) != std::string::npos) ordered += w;

    GlobalOptions g = run.global;
    Client local(run.host, g, "edit", run.program);
    std::vector<std::string> files = expand_files(local, o.rest, !o.has('l'));
    for (const std::string& f : files) {
        std::string dir = path_dir(f);
        if (!local.entries(dir).find(path_name(f)))
            throw CvsError("no such file " + f + "; ignored");
    }
    if (o.has('c') || o.has('x')) {
        // An exclusive edit: refuse when anyone else has the file open.
        for (const auto& row : query_editors(run, files)) {
            if (row.size() < 5) continue;
            Identity me = who_am_i(local, path_dir(row[0]));
            if (row[1] != me.user || row[3] != me.host || row[4] != me.dir)
                throw CvsError(row[0] + " is being edited by " + row[1] + " (exclusive edit refused)");
        }
    }
    for (const std::string& f : files) {
        std::string dir = path_dir(f), name = path_name(f);
        std::string d = dir.empty() ? "." : dir;
        const Entry* e = local.entries(dir).find(name);
        std::string base = path_join(path_join(dir, "CVS/Base"), name);
        if (!sys::stat(base).exists && sys::stat(f).exists) {
            std::string data;
            if (!sys::read_file(f, data)) throw CvsError("cannot read " + f);
            sys::make_dirs(path_join(dir, "CVS/Base"));
            sys::FileInfo info = sys::stat(f);
            sys::write_file_atomic(base, data, true, info.executable, info.mtime);
            drop_baserev(d, name);
            append_admin(d, "Baserev", "B" + name + "/" + e->version + "/\n");
        }
        sys::set_writable(f, true);
        Identity me = who_am_i(local, dir);
        append_admin(d, "Notify", "E" + name + "\t" + notify_time() + "\t" + me.host + "\t" + me.dir + "\t" + ordered + "\n");
    }
    local.save_entries();
    auto c = run.open();
    bool ok = send_notifications(*c, files);
    c->close();
    return finish(ok);
}

int cmd_unedit(Run& run, const Args& args) {
    Options o = parse_options(args, 0, "lR", "unedit");
    GlobalOptions g = run.global;
    Client local(run.host, g, "unedit", run.program);
    std::vector<std::string> files = expand_files(local, o.rest, !o.has('l'));
    std::vector<std::string> done;
    for (const std::string& f : files) {
        std::string dir = path_dir(f), name = path_name(f);
        std::string d = dir.empty() ? "." : dir;
        std::string base = path_join(path_join(dir, "CVS/Base"), name);
        std::string base_data, data;
        if (sys::read_file(base, base_data)) {
            bool have = sys::read_file(f, data);
            if (!have || data != base_data) {
                run.host.out(f + " has been modified; revert changes? ");
                auto answer = run.host.env("CVSLIB_YESNO");
                std::string a = answer ? trim(*answer) : std::string();
                if (!(iequals(a, "yes") || iequals(a, "y"))) {
                    run.host.out("\n");
                    continue;
                }
                run.host.out("\n");
            }
            // Like cvs, an ended edit leaves the file read-only again.
            sys::FileInfo info = sys::stat(base);
            sys::write_file_atomic(f, base_data, false, info.executable, info.mtime);
            sys::remove_file(base);
            drop_baserev(d, name);
            if (const Entry* e = local.entries(dir).find(name)) {
                Entry updated = *e;
                updated.timestamp = format_entries_time(sys::stat(f).mtime);
                local.note_stamp(sys::stat(f).mtime);
                local.entries(dir).set(updated);
            }
        } else {
            sys::set_writable(f, false);
        }
        Identity me = who_am_i(local, dir);
        append_admin(d, "Notify", "U" + name + "\t" + notify_time() + "\t" + me.host + "\t" + me.dir + "\t\n");
        done.push_back(f);
    }
    local.save_entries();
    if (done.empty()) return 0;
    auto c = run.open();
    bool ok = send_notifications(*c, done);
    c->close();
    return finish(ok);
}

// ---------------------------------------------------------------- watch
int cmd_watch(Run& run, const Args& args) {
    if (args.empty()) throw CvsError("watch requires a subcommand: on, off, add or remove");
    const std::string& sub = args[0];
    std::string request;
    if (sub == "on") request = "watch-on";
    else if (sub == "off") request = "watch-off";
    else if (sub == "add") request = "watch-add";
    else if (sub == "remove") request = "watch-remove";
    else throw CvsError("watch: unknown subcommand `" + sub + "'");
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
    c->send_files(o.rest, !o.has('l'), SendMode::IsModified);
    bool ok = c->run(request);
    c->close();
    return finish(ok);
}

// ---------------------------------------------------------------- rename
int cmd_rename(Run& run, const Args& args) {
    Options o = parse_options(args, 0, "", "rename");
    if (o.rest.size() != 2) throw CvsError("rename requires two arguments: the old and the new file name");
    std::string from = o.rest[0], to = o.rest[1];
    for (char& ch : from)
        if (ch == '\\') ch = '/';
    for (char& ch : to)
        if (ch == '\\') ch = '/';
    if (path_dir(from) != path_dir(to)) throw CvsError("rename: both names must be in the same folder");
    std::string dir = path_dir(from);
    if (!is_safe_name(path_name(to))) throw CvsError("rename: invalid new name `" + to + "'");
    EntriesFile e;
    e.load(dir.empty() ? "." : dir);
    const Entry* old = e.find(path_name(from));
    if (!old || old->is_removed()) throw CvsError("rename: `" + from + "' is not under version control");
    if (const Entry* n = e.find(path_name(to)); n && !n->is_removed())
        throw CvsError("rename: `" + to + "' is already under version control");
    bool moved = false;
    if (sys::stat(from).exists) {
        if (sys::stat(to).exists) throw CvsError("rename: `" + to + "' already exists");
        sys::rename_file(from, to);
        moved = true;
    } else if (!sys::stat(to).exists) {
        throw CvsError("rename: `" + from + "' does not exist");
    }
    // This server has no rename of its own: the same effect is an add of the new
    // name and a removal of the old one, both completed by the next commit.
    Args add_args;
    if (!old->options.empty()) add_args.push_back(old->options);
    add_args.push_back(to);
    Run sub{run.host, run.global, run.program, "add"};
    sub.global.quiet = true;
    int rc = 1;
    try {
        rc = cmd_add(sub, add_args);
    } catch (...) {
        if (moved) sys::rename_file(to, from);
        throw;
    }
    if (rc != 0) {
        if (moved) sys::rename_file(to, from);
        return rc;
    }
    sub.command = "remove";
    rc = cmd_remove(sub, {from});
    if (rc == 0) run.out("cvs rename: `" + from + "' renamed to `" + to + "'; use `cvs commit' to make the rename permanent\n");
    return rc;
}

// ---------------------------------------------------------------- import
bool wildcard(const char* p, const char* s) {
    for (; *p; ++p, ++s) {
        if (*p == '*') {
            while (p[1] == '*') ++p;
            if (!p[1]) return true;
            for (; *s; ++s)
                if (wildcard(p + 1, s)) return true;
            return false;
        }
        if (!*s || (*p != '?' && *p != *s)) return false;
    }
    return !*s;
}

std::string valid_tag(const std::string& text, const std::string& fallback) {
    std::string tag;
    for (char ch : text) tag += (std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_') ? ch : '_';
    if (tag.empty() || !std::isalpha(static_cast<unsigned char>(tag[0]))) tag = fallback + (tag.empty() ? "" : "_" + tag);
    return tag;
}

int cmd_import(Run& run, const Args& args) {
    Options o = parse_options(args, 0, "CdXk:I:m:b:W:", "import");
    if (o.rest.empty()) throw CvsError("import requires a repository (module) name");
    std::string module = o.rest[0];
    while (!module.empty() && module.back() == '/') module.pop_back();
    if (module.empty() || module[0] == '/' || !is_safe_relative_path(module))
        throw CvsError("import: invalid module name `" + module + "'");
    std::string vendor = o.rest.size() > 1 ? o.rest[1] : std::string();
    std::string fixed_vendor = valid_tag(vendor, "vendor");
    if (fixed_vendor != vendor) run.out("cvs import: using vendor tag `" + fixed_vendor + "'\n");
    std::vector<std::string> releases(o.rest.begin() + (o.rest.size() > 2 ? 2 : o.rest.size()), o.rest.end());
    if (releases.empty()) {
        releases.push_back("start");
        run.out("cvs import: using release tag `start'\n");
    }
    for (std::string& r : releases) r = valid_tag(r, "release");

    std::vector<std::string> ignore = {"CVS", "CVS.adm", "RCS", "SCCS", ".#*", "#*", ",*", "*.o", "*.obj", "*.a",
                                       "*~", "*.bak", "*.BAK", "*.orig", "*.rej", "core", "tags", "TAGS"};
    for (const auto& [opt, value] : o.opts) {
        if (opt != 'I') continue;
        for (const std::string& p : split(value, ' ')) {
            std::string pattern = trim(p);
            if (pattern == "!") ignore.clear();
            else if (!pattern.empty()) ignore.push_back(pattern);
        }
    }
    auto ignored = [&](const std::string& name) {
        for (const std::string& p : ignore)
            if (wildcard(p.c_str(), name.c_str())) return true;
        return false;
    };

    auto c = run.open();
    std::vector<std::string> imported;  // relative paths of the files sent
    std::vector<std::string> folders;   // relative paths of the subfolders met
    std::function<void(const std::string&)> send_tree = [&](const std::string& dir) {
        bool sent_dir = false;
        std::vector<std::string> subdirs;
        for (const std::string& name : sys::list_dir(dir.empty() ? "." : dir)) {
            if (ignored(name)) continue;
            std::string path = path_join(dir, name);
            sys::FileInfo info = sys::stat(path);
            if (info.is_dir) {
                subdirs.push_back(path);
                continue;
            }
            if (!sent_dir) {
                c->send_line("Directory " + (dir.empty() ? std::string(".") : dir));
                c->send_line(path_join(path_join(c->root().path, module), dir));
                sent_dir = true;
            }
            bool binary = o.value('k') == "b";
            std::string data = c->read_working_file(path, binary);
            if (o.has('k')) c->send_line("Kopt -k" + o.value('k'));
            c->send_line("Modified " + name);
            c->send_line(info.writable ? "u=rw,g=r,o=r" : "u=r,g=r,o=r");
            c->send_line(std::to_string(data.size()));
            c->send_raw(data);
            imported.push_back(path);
        }
        for (const std::string& s : subdirs) {
            folders.push_back(s);
            send_tree(s);
        }
    };
    send_tree("");
    c->argument("-b");
    c->argument(o.has('b') ? o.value('b') : "1.1.1");
    if (o.has('k')) c->argument("-k" + o.value('k'));
    if (o.has('d')) c->argument("-d");
    if (o.has('X')) c->argument("-X");
    std::string message = o.value('m');
    if (message.empty() || message.back() != '\n') message += "\n";
    c->argument("-m");
    c->argument(message);
    c->argument(module);
    c->argument(fixed_vendor);
    for (const std::string& r : releases) c->argument(r);
    c->send_line("Directory .");
    c->send_line(path_join(c->root().path, module));
    bool ok = c->run("import");
    c->close();
    if (ok && o.has('C')) {
        // The imported folder becomes a working copy of the new module. Imported
        // files are listed with the first vendor revision; a later update settles them.
        create_admin(".", c->root_text(), module);
        for (const std::string& f : folders) create_admin(f, c->root_text(), path_join(module, f));
        std::map<std::string, EntriesFile> lists;
        for (const std::string& f : folders) {
            Entry d;
            d.is_dir = true;
            d.name = path_name(f);
            std::string parent = path_dir(f);
            if (!lists.count(parent)) lists[parent].load(parent.empty() ? "." : parent);
            lists[parent].set(d);
        }
        for (const std::string& f : imported) {
            Entry e;
            e.name = path_name(f);
            e.version = "1.1.1.1";
            e.timestamp = format_entries_time(sys::stat(f).mtime);
            if (o.value('k') == "b") e.options = "-kb";
            std::string parent = path_dir(f);
            if (!lists.count(parent)) lists[parent].load(parent.empty() ? "." : parent);
            lists[parent].set(e);
        }
        for (auto& [dir, list] : lists) list.save(dir.empty() ? "." : dir);
    }
    return finish(ok);
}

// ---------------------------------------------------------------- login, logout
int cmd_login(Run& run, const Args& args, bool login) {
    Client c(run.host, run.global, login ? "login" : "logout", run.program);
    if (c.root().method != CvsRoot::Method::Pserver) {
        run.out("cvs " + std::string(login ? "login" : "logout") + ": can only use `" +
                (login ? "login" : "logout") + "' command with the 'pserver' method\n");
        return 1;
    }
    int port = c.root().port;
    if (!port) {
        auto env_port = run.host.env("CVS_PSERVER_PORT");
        uint64_t value = 0;
        port = env_port && parse_length(*env_port, 65535, value) && value ? static_cast<int>(value) : 2401;
    }
    std::string canonical = c.root().canonical(port);
    CvsRoot portless = c.root();
    portless.port = 0;
    std::string file = c.pass_file_path();
    std::string text;
    sys::read_file(file, text);
    PassFile pass(text);
    if (login) {
        run.out("Logging in to " + canonical + "\n");
        std::string password;
        if (auto p = run.host.env("CVS_GETPASS")) password = *p;
        else password = c.root().password;
        c.verify_login(password);
        c.close();
        pass.store(canonical, portless.display(), scramble(password));
    } else {
        run.out("Logging out of " + canonical + "\n");
        pass.erase(canonical, portless.display());
    }
    sys::write_file_atomic(file, pass.text(), true, false, -1);
    return 0;
}

// ---------------------------------------------------------------- dispatch
const std::map<std::string, std::string>& aliases() {
    static const std::map<std::string, std::string> table = {
        {"co", "checkout"},   {"get", "checkout"}, {"up", "update"},   {"upd", "update"},   {"ci", "commit"},
        {"com", "commit"},    {"ad", "add"},       {"new", "add"},     {"rm", "remove"},    {"delete", "remove"},
        {"lo", "log"},        {"di", "diff"},      {"dif", "diff"},    {"list", "ls"},      {"dir", "ls"},
        {"adm", "admin"},     {"rcs", "admin"},    {"im", "import"},   {"imp", "import"},   {"logon", "login"},
        {"lgn", "login"},     {"lgo", "logout"},   {"ren", "rename"},  {"mv", "rename"},
    };
    return table;
}

int dispatch(Run& run, const Args& args) {
    const std::string& c = run.command;
    if (c == "checkout") return cmd_checkout(run, args);
    if (c == "update") return cmd_update(run, args);
    if (c == "ls") return cmd_ls(run, args, run.root_given);
    if (c == "log") return cmd_simple(run, args, "bhtNSRlr:d:s:w:", "log", SendMode::IsModified, false);
    if (c == "diff")
        return cmd_simple(run, args, "abcdeilnpstuwyBHNRTk:r:D:C:F:U:L:", "diff", SendMode::Contents, true);
    if (c == "editors") return cmd_simple(run, args, "lR", "editors", SendMode::IsModified, false);
    if (c == "watchers") return cmd_simple(run, args, "lR", "watchers", SendMode::IsModified, false);
    if (c == "admin") return cmd_simple(run, args, "ILUVbcelqa:A:k:m:n:N:o:s:t:u:", "admin", SendMode::IsModified, false);
    if (c == "status") return cmd_simple(run, args, "vlR", "status", SendMode::Contents, false);
    if (c == "commit") return cmd_commit(run, args);
    if (c == "add") return cmd_add(run, args);
    if (c == "remove") return cmd_remove(run, args);
    if (c == "edit") return cmd_edit(run, args);
    if (c == "unedit") return cmd_unedit(run, args);
    if (c == "watch") return cmd_watch(run, args);
    if (c == "rename") return cmd_rename(run, args);
    if (c == "import") return cmd_import(run, args);
    if (c == "login") return cmd_login(run, args, true);
    if (c == "logout") return cmd_login(run, args, false);
    throw CvsError("Unknown command: `" + c + "'");
}

}  // namespace

int run_cvs(Host& host, const std::string& program, const std::vector<std::string>& argv) {
    std::string command = "cvs";
    try {
        Options g = parse_options(argv, 0, "QqrwtnlvfHab:T:e:d:s:z:", "cvs");
        Run run{host, GlobalOptions{}, program, ""};
        for (const auto& [opt, value] : g.opts) {
            switch (opt) {
            case 'Q': run.global.very_quiet = run.global.quiet = true; break;
            case 'q': run.global.quiet = true; break;
            case 'r': run.global.read_only = true; break;
            case 't': run.global.trace = true; break;
            case 'n': run.global.no_change = true; break;
            case 'd':
                run.global.root_text = value;
                run.root_given = true;
                break;
            case 'z': {
                uint64_t level = 0;
                if (!parse_length(value, 9, level)) throw CvsError("gzip compression level must be between 0 and 9");
                run.global.compression = static_cast<int>(level);
                break;
            }
            default: break;
            }
        }
        if (g.rest.empty()) throw CvsError("no command given");
        command = g.rest[0];
        auto alias = aliases().find(command);
        if (alias != aliases().end()) command = alias->second;
        run.command = command;
        if (host.env("CVSREAD")) run.global.read_only = true;
        if (run.global.root_text.empty()) {
            if (auto root = host.env("CVSROOT")) run.global.root_text = *root;
        }
        // A working copy names its own repository, and it wins over the environment.
        if (!g.opts.empty() || true) {
            bool given = false;
            for (const auto& o : g.opts) given |= o.first == 'd';
            if (!given && command != "login" && command != "logout" && command != "checkout" && command != "import") {
                std::string wc_root = read_admin_line(".", "Root");
                if (!wc_root.empty()) run.global.root_text = wc_root;
            }
        }
        if (run.global.root_text.empty())
            throw CvsError("No CVSROOT specified!  Please use the `-d' option\ncvs [" + command +
                           " aborted]: or set the CVSROOT environment variable.");
        Args rest(g.rest.begin() + 1, g.rest.end());
        return dispatch(run, rest);
    } catch (const Aborted&) {
        host.err("cvs [" + command + " aborted]: operation aborted by the user\n");
        return 1;
    } catch (const CvsError& e) {
        host.err("cvs [" + command + " aborted]: " + std::string(e.what()) + "\n");
        return 1;
    } catch (const std::bad_alloc&) {
        host.err("cvs [" + command + " aborted]: out of memory\n");
        return 1;
    } catch (const std::exception& e) {
        host.err("cvs [" + command + " aborted]: " + std::string(e.what()) + "\n");
        return 1;
    }
}

}  // namespace cvs
