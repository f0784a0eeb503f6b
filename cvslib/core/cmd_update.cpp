// checkout and update: the commands that bring the repository into the working copy.
#include <algorithm>

#include "base.h"
#include "command_support.h"
#include "entries.h"
#include "sys.h"

namespace cvs {
namespace cmd {
namespace {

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
        if (is_cvs_dir(sub) && prune_dir(c, sub))
            e.remove_dir(entry.name);
        else
            empty = false;
    }
    if (dir == "." || dir.empty() || !empty)
        return false;
    for (const std::string& name : sys::list_dir(dir))
        if (name != "CVS")
            return false;
    c.save_entries();
    for (const std::string& name : sys::list_dir(path_join(dir, "CVS")))
        sys::remove_file(path_join(dir, "CVS/" + name));
    sys::remove_dir(path_join(dir, "CVS"));
    return sys::remove_dir(dir);
}

// checkout -P, and -r or -D, which imply it: the folders this checkout wrote that
// hold no files go, deepest first, and the folders above forget them. The current
// folder stays, as does every folder the server never named.
void prune_checked_out(Client& c) {
    std::vector<std::string> dirs(c.touched_dirs.begin(), c.touched_dirs.end());
    auto depth = [](const std::string& d) { return std::count(d.begin(), d.end(), '/'); };
    std::stable_sort(dirs.begin(), dirs.end(),
                     [&](const std::string& a, const std::string& b) { return depth(a) > depth(b); });
    for (const std::string& dir : dirs) {
        if (dir == "." || !is_safe_relative_path(dir) || !is_cvs_dir(dir) || !prune_dir(c, dir))
            continue;
        std::string parent = path_dir(dir);
        if (is_cvs_dir(parent.empty() ? "." : parent))
            c.entries(parent).remove_dir(path_name(dir));
    }
    c.save_entries();
}

// What of this checkout is in a working copy already: the -d folder, else each
// module as the server expanded it, a working folder or a file of one (an alias
// module may name a single file).
struct ExistingCheckout {
    std::string path;
    bool is_dir;
};

std::vector<ExistingCheckout> existing_checkouts(Client& c, const Options& o) {
    std::vector<std::string> names;
    if (o.has('d'))
        names.push_back(o.value('d'));
    else
        names = c.module_expansions;
    std::vector<ExistingCheckout> out;
    for (std::string n : names) {
        while (!n.empty() && n.back() == '/')
            n.pop_back();
        if (n.empty() || !is_safe_relative_path(n))
            continue;
        if (is_cvs_dir(n)) {
            out.push_back({n, true});
            continue;
        }
        std::string dir = path_dir(n);
        if (!o.has('d') && is_cvs_dir(dir.empty() ? "." : dir) && c.entries(dir).find(path_name(n)))
            out.push_back({n, false});
    }
    return out;
}

// checkout and export: the modules expanded first, then fetched. export leaves
// no CVS folders and so never merges into a working copy.
int fetch_modules(Run& run, const Args& args, const std::string& optstring, bool exporting) {
    Options o = parse_options(args, 0, optstring, run.command);
    // checkout -c and -s list the modules file: the server answers on its own.
    if (!exporting && (o.has('c') || o.has('s'))) {
        auto c = run.open();
        c->argument(o.has('c') ? "-c" : "-s");
        bool ok = c->run("co");
        c->close();
        return finish(ok);
    }
    if (o.rest.empty())
        throw CvsError("must specify at least one module or directory");
    if (exporting && !o.has('r') && !o.has('D'))
        throw CvsError("must specify a tag or date");
    auto c = run.open();
    c->print_files = o.has('p');
    c->exporting = exporting;
    for (const std::string& m : o.rest)
        c->argument(m);
    c->send_cwd_as_root();
    if (!c->run("expand-modules"))
        throw CvsError("cannot expand modules");
    // A module checked out here already is described as update describes it, so
    // the server merges into it instead of replacing the user's work.
    if (!o.has('p') && !exporting) {
        c->report_unknown = true;
        for (const ExistingCheckout& e : existing_checkouts(*c, o)) {
            if (e.is_dir) {
                c->send_tree(e.path, o.recursive(), SendMode::Contents);
            } else {
                c->send_directory(path_dir(e.path));
                c->send_file(path_dir(e.path), path_name(e.path), SendMode::Contents, false);
            }
        }
    }
    send_options(*c, o, optstring, "Rl");
    if (!o.recursive())
        c->argument("-l");
    c->argument("--");
    for (const std::string& m : o.rest)
        c->argument(m);
    c->send_cwd_as_root();
    bool ok = c->run(exporting ? "export" : "co");
    if (ok && !exporting && !o.has('p') && !run.global.no_change && (o.has('P') || o.has('r') || o.has('D')))
        prune_checked_out(*c);
    c->close();
    return finish(ok);
}

} // namespace

int cmd_checkout(Run& run, const Args& args) {
    return fetch_modules(run, args, "ANPRcflnpsk:d:r:D:j:", false);
}

int cmd_export(Run& run, const Args& args) {
    return fetch_modules(run, args, "NflnRk:d:r:D:", true);
}

int cmd_update(Run& run, const Args& args) {
    const std::string optstring = "ACPdflRpuk:r:D:j:I:W:";
    Options o = parse_options(args, 0, optstring, "update");
    auto c = run.open();
    c->print_files = o.has('p');
    c->save_modified_aside = o.has('C') && !o.has('p');
    c->report_unknown = !o.has('p');
    for (const auto& [opt, value] : o.opts)
        if (opt == 'I')
            c->ignore_patterns.push_back(value);
    send_options(*c, o, optstring, "IWRul");
    if (!o.recursive())
        c->argument("-l");
    // Files the working copy holds an exact revision of come as patches, from a
    // server that says it can send them.
    bool patches = !o.has('p') && !run.global.no_change && c->supports("update-patches");
    c->refetch_on_failure = patches;
    if (patches)
        c->argument("-u");
    c->argument("--");
    c->send_files(o.rest, o.recursive(), SendMode::Contents);
    bool ok = c->run("update");
    if (ok && !c->refetch.empty()) {
        // A patch that failed left its file as it was, still at its old revision:
        // asked for again without -u and described by its entry alone, as cvs
        // does, it comes whole (the server warns that it was lost).
        run.host.err("cvs client: refetching unpatchable files\n");
        std::vector<std::string> again = std::move(c->refetch);
        c->refetch.clear();
        c->refetch_on_failure = false;
        send_options(*c, o, optstring, "IWRul");
        c->argument("--");
        c->send_files(again, false, SendMode::EntryOnly);
        ok = c->run("update");
    }
    if (ok && o.has('P') && !o.has('p') && !run.global.no_change) {
        if (o.rest.empty())
            prune_dir(*c, ".");
        for (const std::string& name : o.rest)
            if (is_cvs_dir(name))
                prune_dir(*c, name);
    }
    c->close();
    return finish(ok);
}

} // namespace cmd
} // namespace cvs
