// commit, add, remove and rename: the commands that change the repository.
#include <algorithm>
#include <cctype>
#include <map>
#include <optional>

#include "base.h"
#include "command_support.h"
#include "entries.h"
#include "log_message.h"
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

// What a commit will send, found the way cvs's client finds it: walking the
// folders named (or this one), saying "Examining" for each.
struct CommitScan {
    std::vector<ChangedFile> changed; // added, removed or differing from their entries
    std::vector<std::string> unknown; // names given that match no file (for the server to refuse)
    // Per folder, what it holds unlisted: the server names those it does not
    // ignore itself (its CVSROOT/cvsignore), as for update.
    std::vector<std::pair<std::string, std::vector<std::string>>> unlisted;
};

// One file's part in the commit, or nothing when it is unchanged.
std::optional<ChangedFile> change_of(Client& c, const std::string& path, bool force, const std::string& revision) {
    std::string dir = path_dir(path);
    const Entry* e = c.entries(dir).find(path_name(path));
    if (!e)
        return std::nullopt;
    ChangedFile f{ChangedFile::Kind::Modified, path, revision};
    if (e->is_added())
        f.kind = ChangedFile::Kind::Added;
    else if (e->is_removed())
        f.kind = ChangedFile::Kind::Removed;
    else if (!force && c.is_unchanged(path, *e) && e->timestamp.find('+') == std::string::npos)
        return std::nullopt; // (an untouched conflict goes, so the server can refuse it)
    std::string sticky = e->tag.empty() ? read_admin_line(dir.empty() ? "." : dir, "Tag") : e->tag;
    if (f.tag.empty() && !sticky.empty() && sticky[0] == 'T')
        f.tag = sticky.substr(1);
    return f;
}

void scan_folder(Run& run, Client& c, const std::string& dir, bool recursive, bool force,
                 const std::string& revision, CommitScan& scan) {
    if (!run.global.quiet)
        run.host.err("cvs commit: Examining " + (dir.empty() ? std::string(".") : dir) + "\n");
    // In name order, as cvs goes through a folder (and the server reports).
    std::vector<Entry> listed = c.entries(dir).all();
    std::sort(listed.begin(), listed.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    std::vector<std::string> unknown = c.unknown_names(dir.empty() ? "." : dir, listed, sys::list_dir(dir.empty() ? "." : dir));
    if (!unknown.empty())
        scan.unlisted.emplace_back(dir, unknown);
    for (const Entry& e : listed)
        if (!e.is_dir)
            if (auto f = change_of(c, path_join(dir, e.name), force, revision))
                scan.changed.push_back(*f);
    if (!recursive)
        return;
    for (const Entry& e : listed)
        if (e.is_dir && is_safe_name(e.name) && is_cvs_dir(path_join(dir, e.name)))
            scan_folder(run, c, path_join(dir, e.name), true, force, revision, scan);
}

CommitScan scan_for_commit(Run& run, Client& c, const std::vector<std::string>& given, bool recursive, bool force,
                           const std::string& revision) {
    CommitScan scan;
    if (given.empty()) {
        if (is_cvs_dir(".")) {
            scan_folder(run, c, "", recursive, force, revision, scan);
            return scan;
        }
        // A folder that is no working copy stands for the working copies below it.
        std::vector<std::string> below = recursive ? c.working_folders_below() : std::vector<std::string>();
        if (below.empty()) {
            run.host.err("cvs commit: in directory .:\n");
            throw CvsError("there is no version here; run 'cvs checkout' first");
        }
        for (const std::string& dir : below)
            scan_folder(run, c, dir, true, force, revision, scan);
        return scan;
    }
    for (const std::string& g : given) {
        std::string n = g;
        if (sys::backslash_separates())
            std::replace(n.begin(), n.end(), '\\', '/');
        while (n.size() > 1 && n.back() == '/')
            n.pop_back();
        if (sys::stat(n).is_dir && is_cvs_dir(n))
            scan_folder(run, c, n == "." ? "" : n, recursive, force, revision, scan);
        else if (auto f = change_of(c, n, force, revision))
            scan.changed.push_back(*f);
        else if (!c.entries(path_dir(n)).find(path_name(n)))
            scan.unknown.push_back(g);
    }
    return scan;
}

// -m, else -F's file, else what the user writes in the editor.
std::string commit_message(Run& run, const Options& o, const std::vector<ChangedFile>& files) {
    if (o.has('m'))
        return o.value('m');
    std::string message;
    if (o.has('F')) {
        if (!sys::read_file(o.value('F'), message))
            throw CvsError("cannot read log message file " + o.value('F'));
        return message;
    }
    if (files.empty())
        return message; // nothing to describe
    auto edited = edit_log_message(run.host, choose_editor(run.host, run.global.editor), files);
    return edited ? *edited : message;
}

} // namespace

int cmd_commit(Run& run, const Args& args) {
    Options o = parse_options(args, 0, "cflnRm:F:r:", "commit");
    // As with cvs, -f also means this folder only, unless a later -R says otherwise.
    bool recursive = true;
    for (const auto& opt : o.opts)
        if (opt.first == 'l' || opt.first == 'f' || opt.first == 'R')
            recursive = opt.first == 'R';
    if (o.has('m') && o.has('F'))
        throw OptionError("commit: cannot specify both a message and a log file");
    if (o.has('c') && !o.has('f')) {
        // Every changed file must be under an edit of ours (a CVS/Base copy); as
        // with cvs, -f commits without asking.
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
    // As with cvs, "7...." means revision 7, and -r commits every file, changed or not.
    std::string revision = o.value('r');
    if (!revision.empty() && std::isdigit(static_cast<unsigned char>(revision[0])))
        while (revision.size() > 1 && revision.back() == '.')
            revision.pop_back();
    bool force = o.has('f') || o.has('r');
    CommitScan scan;
    {
        Client local(run.host, run.global, "commit", run.program);
        scan = scan_for_commit(run, local, o.rest, recursive, force, revision);
    }
    // Like cvs, a commit with nothing to send ends here, without the server.
    if (scan.changed.empty() && scan.unknown.empty())
        return 0;
    std::string message = commit_message(run, o, scan.changed);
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
        c->argument(revision);
    }
    c->argument("--");
    c->trust_replacements = true;
    // As cvs does, the server hears of the files to commit alone, so no other
    // file's entry counts (a revision number taken from it, a sticky tag set on a
    // folder).
    std::vector<std::string> names = scan.unknown;
    for (const ChangedFile& f : scan.changed)
        names.push_back(f.path);
    for (const auto& [dir, unknown] : scan.unlisted) {
        c->send_directory(dir);
        for (const std::string& name : unknown)
            c->send_line("Questionable " + name);
    }
    std::vector<std::string> described =
        run.global.no_change ? std::vector<std::string>() : described_additions(*c, names);
    c->send_files(names, false, SendMode::Contents, force);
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
    // As with cvs, names are added from within a working copy only.
    if (!is_cvs_dir(".")) {
        run.host.err("cvs add: in directory `.':\n");
        throw CvsError("there is no version here; do `cvs checkout' first");
    }
    std::string kopt = o.value('k');
    if (kopt == "u") {
        // RCS has no -ku: the file goes in as binary, which keeps every byte.
        kopt = "b";
        run.out("cvs add: keyword mode -ku is not available on this server; storing as binary (-kb)\n");
    }
    auto c = run.open();
    WrapperList wrappers = wrappers_for(run, *c, o);
    if (!kopt.empty())
        c->argument("-k" + kopt);
    if (o.has('m')) {
        c->argument("-m");
        c->argument(o.value('m'));
    }
    c->argument("--");
    std::string branch = o.value('r');
    std::vector<std::string> new_dirs;
    std::map<std::string, std::string> new_dir_repos; // folder -> its repository, for "add d d/sub"
    std::vector<std::string> names; // in shape, the special ones left out
    bool skipped = false;
    for (const std::string& given : o.rest) {
        const std::string name = add_name(given);
        std::string dir = path_dir(name), file = path_name(name);
        if (!is_safe_name(file)) {
            // As with cvs, the other names are still added; the command fails.
            if (!run.global.quiet)
                run.host.err("cvs add: cannot add special file `" + name + "'; skipping\n");
            skipped = true;
            continue;
        }
        names.push_back(name);
        std::string d = dir.empty() ? "." : dir;
        auto added_parent = new_dir_repos.find(dir); // a folder added earlier in this command
        if (!is_cvs_dir(d) && added_parent == new_dir_repos.end()) {
            run.host.err("cvs add: in directory `" + d + "':\n");
            throw CvsError("there is no version here; do `cvs checkout' first");
        }
        sys::FileInfo info = sys::stat(name);
        if (info.is_dir) {
            // The parent goes first, as cvs sends it: a server that has not heard
            // of "sub" takes "sub/new" for a folder of CVSROOT/Emptydir.
            std::string repo;
            if (added_parent != new_dir_repos.end()) {
                repo = added_parent->second;
                c->send_line("Directory " + dir);
                c->send_line(repo);
            } else {
                if (!dir.empty())
                    c->send_directory(dir);
                repo = c->repository_of(d);
            }
            c->send_line("Directory " + name);
            new_dir_repos[name] = repo == c->root().path ? file : repo + "/" + file;
            c->send_line(new_dir_repos[name]);
            new_dirs.push_back(name);
            continue;
        }
        if (added_parent != new_dir_repos.end())
            throw CvsError("cannot add " + name + " in the same command as its new folder " + dir +
                           "; add the folder first");
        c->send_directory(dir);
        if (!branch.empty())
            c->send_line("Sticky T" + branch);
        const Entry* e = c->entries(dir).find(file);
        if (e) {
            c->send_file(dir, file, SendMode::Contents, false);
        } else if (info.exists) {
            // Without -k, a new file takes the mode its name calls for (cvswrappers).
            std::string mode = kopt.empty() ? wrappers.keyword_mode(file) : std::string();
            if (!mode.empty())
                c->send_line("Kopt -k" + mode);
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
