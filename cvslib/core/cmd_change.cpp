// commit, add, remove and rename: the commands that change the repository.
#include "base.h"
#include "command_support.h"
#include "entries.h"
#include "sys.h"
#include "timefmt.h"

namespace cvs {
namespace cmd {
namespace {

// The description "add -m" gives a new file waits in CVS/<name>,t (where cvs
// keeps it) until the commit that creates the file.
std::string description_file(const std::string& name) {
    return name + ",t";
}

// The files to be committed that are added with a description.
std::vector<std::string> described_additions(Client& c, const std::vector<std::string>& files) {
    std::vector<std::string> out;
    for (const std::string& f : files) {
        std::string dir = path_dir(f), name = path_name(f);
        const Entry* e = c.entries(dir).find(name);
        if (e && e->is_added() && sys::stat(admin_path(dir.empty() ? "." : dir, description_file(name))).exists)
            out.push_back(f);
    }
    return out;
}

// The protocol carries no description with a commit, so the new file gets it
// right after, the way admin -t- sets one. A refusal costs the description only.
void set_descriptions(Run& run, const std::vector<std::string>& files) {
    for (const std::string& f : files) {
        std::string dir = path_dir(f), name = path_name(f);
        std::string d = dir.empty() ? "." : dir;
        EntriesFile entries;
        entries.load(d);
        const Entry* e = entries.find(name);
        if (!e || e->is_added() || e->is_removed())
            continue; // not created by this commit
        std::string text;
        sys::read_file(admin_path(d, description_file(name)), text);
        bool ok = false;
        try {
            Run quiet{run.host, run.global, run.program, "admin"};
            auto c = quiet.open();
            c->capture_output = true;
            c->argument("-t-" + text);
            c->argument("--");
            c->send_files({f}, false, SendMode::IsModified);
            ok = c->run("admin");
            c->close();
        } catch (const Aborted&) {
            throw;
        } catch (const CvsError&) {
        }
        if (ok)
            remove_admin_file(d, description_file(name));
        else
            run.host.err("cvs commit: could not store the description of " + f + "\n");
    }
}

// A name given to add, with forward slashes (where backslashes separate folders)
// and without a trailing one.
std::string add_name(std::string name) {
    if (sys::backslash_separates())
        for (char& ch : name)
            if (ch == '\\')
                ch = '/';
    while (!name.empty() && name.back() == '/')
        name.pop_back();
    return name;
}

} // namespace

int cmd_commit(Run& run, const Args& args) {
    Options o = parse_options(args, 0, "cflnRm:F:r:", "commit");
    // As with cvs, -f also means this folder only, unless a later -R says otherwise.
    bool recursive = true;
    for (const auto& opt : o.opts)
        if (opt.first == 'l' || opt.first == 'f' || opt.first == 'R')
            recursive = opt.first == 'R';
    std::string message = o.value('m');
    if (o.has('F')) {
        if (!sys::read_file(o.value('F'), message))
            throw CvsError("cannot read log message file " + o.value('F'));
    }
    if (o.has('c')) {
        // Every changed file must be under an edit of ours (a CVS/Base copy).
        Client local(run.host, run.global, "commit", run.program);
        bool missing = false;
        for (const std::string& name : expand_files(local, o.rest, recursive)) {
            std::string dir = path_dir(name), file = path_name(name);
            const Entry* entry = local.entries(dir).find(file);
            if (!entry || entry->is_added() || entry->is_removed() || local.is_unchanged(name, *entry))
                continue;
            if (!sys::stat(path_join(path_join(dir, "CVS/Base"), file)).exists) {
                run.host.err("cvs commit: Valid edit does not exist for " + name + "\n");
                missing = true;
            }
        }
        if (missing)
            throw CvsError("correct above errors first!");
    }
    auto c = run.open();
    c->argument("-m");
    c->argument(message);
    if (o.has('f'))
        c->argument("-f");
    if (!recursive)
        c->argument("-l");
    if (o.has('n'))
        c->argument("-n");
    if (o.has('r')) {
        c->argument("-r");
        c->argument(o.value('r'));
    }
    c->argument("--");
    c->trust_replacements = true;
    c->report_unknown = true; // the server names them ("? name") as for update
    std::vector<std::string> described =
        run.global.no_change ? std::vector<std::string>() : described_additions(*c, expand_files(*c, o.rest, recursive));
    c->send_files(o.rest, recursive, SendMode::Contents, o.has('f'));
    bool ok = c->run("ci");
    c->close();
    if (ok && !described.empty())
        set_descriptions(run, described);
    return finish(ok);
}

int cmd_add(Run& run, const Args& args) {
    Options o = parse_options(args, 0, "k:m:r:", "add");
    if (o.rest.empty())
        throw CvsError("add requires at least one file or directory");
    std::string kopt = o.value('k');
    if (kopt == "u") {
        // RCS has no -ku: the file goes in as binary, which keeps every byte.
        kopt = "b";
        run.out("cvs add: keyword mode -ku is not available on this server; storing as binary (-kb)\n");
    }
    auto c = run.open();
    if (!kopt.empty())
        c->argument("-k" + kopt);
    if (o.has('m')) {
        c->argument("-m");
        c->argument(o.value('m'));
    }
    c->argument("--");
    std::string branch = o.value('r');
    std::vector<std::string> new_dirs;
    std::vector<std::string> names; // in shape, the special ones left out
    bool skipped = false;
    for (const std::string& given : o.rest) {
        const std::string name = add_name(given);
        std::string dir = path_dir(name), file = path_name(name);
        if (!is_safe_name(file)) {
            // As with cvs, the other names are still added; the command fails.
            run.host.err("cvs add: cannot add special file `" + name + "'; skipping\n");
            skipped = true;
            continue;
        }
        names.push_back(name);
        std::string d = dir.empty() ? "." : dir;
        if (!is_cvs_dir(d))
            throw CvsError("cannot open CVS/Entries for reading: No such file or directory");
        sys::FileInfo info = sys::stat(name);
        if (info.is_dir) {
            // The parent goes first, as cvs sends it: a server that has not heard
            // of "sub" takes "sub/new" for a folder of CVSROOT/Emptydir.
            if (!dir.empty())
                c->send_directory(dir);
            std::string repo = c->repository_of(d);
            c->send_line("Directory " + name);
            c->send_line(repo == c->root().path ? file : repo + "/" + file);
            new_dirs.push_back(name);
            continue;
        }
        c->send_directory(dir);
        if (!branch.empty())
            c->send_line("Sticky T" + branch);
        const Entry* e = c->entries(dir).find(file);
        if (e) {
            c->send_file(dir, file, SendMode::Contents, false);
        } else if (info.exists) {
            c->send_line("Is-modified " + file);
        }
    }
    if (names.empty()) {
        c->close();
        return 1;
    }
    c->send_directory("");
    // The names as they were put in shape above, so the server finds each one
    // where its Directory request put it.
    for (const std::string& name : names)
        c->argument(name);
    bool ok = c->run("add");
    if (ok && !run.global.no_change) {
        for (const std::string& name : new_dirs) {
            std::string parent = path_dir(name);
            std::string pd = parent.empty() ? "." : parent;
            std::string rel = read_admin_line(pd, "Repository");
            std::string repo = rel.empty() || rel == "." ? path_name(name) : rel + "/" + path_name(name);
            if (!is_cvs_dir(name))
                create_admin(name, c->root_text(), repo);
            std::string tag = branch.empty() ? read_admin_line(pd, "Tag") : "T" + branch;
            if (!tag.empty())
                write_admin_file(name, "Tag", tag + "\n");
            Entry d;
            d.is_dir = true;
            d.name = path_name(name);
            c->entries(parent).set(d);
        }
        if (o.has('m'))
            for (const std::string& name : names) {
                std::string dir = path_dir(name);
                const Entry* e = c->entries(dir).find(path_name(name));
                if (e && e->is_added())
                    write_admin_file(dir.empty() ? "." : dir, description_file(path_name(name)), o.value('m'));
            }
        c->save_entries();
    }
    c->close();
    return finish(ok && !skipped);
}

int cmd_remove(Run& run, const Args& args) {
    Options o = parse_options(args, 0, "flR", "remove");
    if (o.has('f') && !run.global.no_change) {
        // Like cvs: the files named, and every file a named folder (or, with no
        // names, this one) lists, recursively unless -l.
        Client local(run.host, run.global, "remove", run.program);
        for (const std::string& name : expand_files(local, o.rest, o.recursive())) {
            sys::FileInfo info = sys::stat(name);
            if (info.exists && !info.is_dir)
                sys::remove_file(name);
        }
    }
    auto c = run.open();
    c->argument("--");
    c->send_files(o.rest, o.recursive(), SendMode::Contents);
    bool ok = c->run("remove");
    c->close();
    return finish(ok);
}

int cmd_rename(Run& run, const Args& args) {
    Options o = parse_options(args, 0, "", "rename");
    if (o.rest.size() != 2)
        throw CvsError("rename requires two arguments: the old and the new file name");
    std::string from = o.rest[0], to = o.rest[1];
    for (char& ch : from)
        if (ch == '\\')
            ch = '/';
    for (char& ch : to)
        if (ch == '\\')
            ch = '/';
    if (path_dir(from) != path_dir(to))
        throw CvsError("rename: both names must be in the same folder");
    std::string dir = path_dir(from);
    if (!is_safe_name(path_name(to)))
        throw CvsError("rename: invalid new name `" + to + "'");
    EntriesFile e;
    e.load(dir.empty() ? "." : dir);
    const Entry* old = e.find(path_name(from));
    if (!old || old->is_removed())
        throw CvsError("rename: `" + from + "' is not under version control");
    if (const Entry* n = e.find(path_name(to)); n && !n->is_removed())
        throw CvsError("rename: `" + to + "' is already under version control");
    if (run.global.no_change)
        return 0; // -n: the checks above are all there is to a trial run
    bool moved = false;
    if (sys::stat(from).exists) {
        if (sys::stat(to).exists)
            throw CvsError("rename: `" + to + "' already exists");
        sys::rename_file(from, to);
        moved = true;
    } else if (!sys::stat(to).exists) {
        throw CvsError("rename: `" + from + "' does not exist");
    }
    // This server has no rename of its own: the same effect is an add of the new
    // name and a removal of the old one, both completed by the next commit.
    Args add_args;
    if (!old->options.empty())
        add_args.push_back(old->options);
    add_args.push_back(to);
    Run sub{run.host, run.global, run.program, "add"};
    sub.global.quiet = true;
    int rc = 1;
    try {
        rc = cmd_add(sub, add_args);
    } catch (...) {
        if (moved)
            sys::rename_file(to, from);
        throw;
    }
    if (rc != 0) {
        if (moved)
            sys::rename_file(to, from);
        return rc;
    }
    sub.command = "remove";
    rc = cmd_remove(sub, {from});
    if (rc == 0)
        run.out("cvs rename: `" + from + "' renamed to `" + to +
                "'; use `cvs commit' to make the rename permanent\n");
    return rc;
}

} // namespace cmd
} // namespace cvs
