// checkout and update: the commands that bring the repository into the working copy.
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

// The local folders of this checkout that are working folders already: the
// -d folder, else each module as the server expanded it.
std::vector<std::string> existing_checkouts(Client& c, const Options& o) {
    std::vector<std::string> folders;
    if (o.has('d'))
        folders.push_back(o.value('d'));
    else
        folders = c.module_expansions;
    std::vector<std::string> out;
    for (std::string f : folders) {
        while (!f.empty() && f.back() == '/')
            f.pop_back();
        if (!f.empty() && is_safe_relative_path(f) && is_cvs_dir(f))
            out.push_back(f);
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
        for (const std::string& dir : existing_checkouts(*c, o))
            c->send_tree(dir, o.recursive(), SendMode::Contents);
    }
    send_options(*c, o, optstring, "Rl");
    if (!o.recursive())
        c->argument("-l");
    c->argument("--");
    for (const std::string& m : o.rest)
        c->argument(m);
    c->send_cwd_as_root();
    bool ok = c->run(exporting ? "export" : "co");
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
        // asked for again without -u, it comes whole.
        run.host.err("cvs update: refetching unpatchable files\n");
        std::vector<std::string> again = std::move(c->refetch);
        c->refetch.clear();
        c->refetch_on_failure = false;
        send_options(*c, o, optstring, "IWRul");
        c->argument("--");
        c->send_files(again, false, SendMode::Contents);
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
