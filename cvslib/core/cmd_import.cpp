// import, with -C turning the imported folder into a working copy.
#include "base.h"
#include "command_support.h"
#include "entries.h"
#include "ignore.h"
#include "sys.h"
#include "timefmt.h"
#include <cctype>
#include <functional>
#include <map>

namespace cvs {
namespace cmd {
namespace {

std::string valid_tag(const std::string& text, const std::string& fallback) {
    std::string tag;
    for (char ch : text)
        tag += (std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_') ? ch : '_';
    if (tag.empty() || !std::isalpha(static_cast<unsigned char>(tag[0])))
        tag = fallback + (tag.empty() ? "" : "_" + tag);
    return tag;
}

// What import passes over: cvs's own list, ~/.cvsignore, CVSIGNORE and -I, in
// that order ("!" clearing what came before).
IgnoreList import_ignore_list(Run& run, const Options& o) {
    IgnoreList ignore;
    if (auto home = run.host.env("HOME"))
        ignore.add_file(path_join(*home, ".cvsignore"));
    if (auto env = run.host.env("CVSIGNORE"))
        ignore.add(*env);
    for (const auto& [opt, value] : o.opts)
        if (opt == 'I')
            ignore.add(value);
    return ignore;
}

} // namespace

int cmd_import(Run& run, const Args& args) {
    Options o = parse_options(args, 0, "CdXk:I:m:b:W:", "import");
    if (o.rest.empty())
        throw CvsError("import requires a repository (module) name");
    std::string module = o.rest[0];
    while (!module.empty() && module.back() == '/')
        module.pop_back();
    if (module.empty() || module[0] == '/' || !is_safe_relative_path(module))
        throw CvsError("directory " + module + " not relative within the repository");
    std::string vendor = o.rest.size() > 1 ? o.rest[1] : std::string();
    std::string fixed_vendor = valid_tag(vendor, "vendor");
    if (fixed_vendor != vendor)
        run.out("cvs import: using vendor tag `" + fixed_vendor + "'\n");
    std::vector<std::string> releases(o.rest.begin() + (o.rest.size() > 2 ? 2 : o.rest.size()), o.rest.end());
    if (releases.empty()) {
        releases.push_back("start");
        run.out("cvs import: using release tag `start'\n");
    }
    for (std::string& r : releases)
        r = valid_tag(r, "release");

    IgnoreList ignore = import_ignore_list(run, o);
    auto c = run.open();
    c->name_root_in_hints = run.root_given;
    WrapperList wrappers = wrappers_for(run, *c, o);
    std::map<std::string, std::string> modes; // relative path -> keyword mode sent
    std::vector<std::string> imported; // relative paths of the files sent
    std::vector<std::string> folders;  // relative paths of the subfolders met
    bool skipped_links = false;
    std::function<void(const std::string&)> send_tree = [&](const std::string& dir) {
        bool sent_dir = false;
        std::vector<std::string> subdirs;
        for (const std::string& name : sys::list_dir(dir.empty() ? "." : dir)) {
            std::string path = path_join(dir, name);
            if (ignore.ignored(name)) {
                run.out("I " + path_join(module, path) + "\n");
                continue;
            }
            sys::FileInfo info = sys::stat(path);
            if (info.is_link) {
                // A link may lead out of the tree (a private key) or back into it
                // (endlessly): like cvs, links are never followed, only named.
                run.out("L " + path_join(module, path) + "\n");
                skipped_links = true;
                continue;
            }
            if (info.is_dir) {
                subdirs.push_back(path);
                continue;
            }
            if (!sent_dir) {
                c->send_line("Directory " + (dir.empty() ? std::string(".") : dir));
                c->send_line(path_join(path_join(c->root().path, module), dir));
                sent_dir = true;
            }
            std::string mode = o.has('k') ? o.value('k') : wrappers.keyword_mode(name);
            std::string data = c->read_working_file(path, mode == "b");
            if (!mode.empty())
                c->send_line("Kopt -k" + mode);
            modes[path] = mode;
            // -d: the file's own time becomes the revision's, as cvs sends it.
            if (o.has('d'))
                c->send_line("Checkin-time " + format_rfc822(info.mtime));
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
    if (o.has('k'))
        c->argument("-k" + o.value('k'));
    // The server applies the ignore patterns and wrappers again to what it gets.
    for (const auto& [opt, value] : o.opts)
        if (opt == 'I' || opt == 'W') {
            c->argument(std::string("-") + opt);
            c->argument(value);
        }
    if (o.has('X'))
        c->argument("-X");
    std::string message = o.value('m');
    if (message.empty() || message.back() != '\n')
        message += "\n";
    c->argument("-m");
    c->argument(message);
    c->argument(module);
    c->argument(fixed_vendor);
    for (const std::string& r : releases)
        c->argument(r);
    c->send_line("Directory .");
    c->send_line(path_join(c->root().path, module));
    bool ok = c->run("import");
    c->close();
    if (ok && o.has('C') && !run.global.no_change) {
        // The imported folder becomes a working copy of the new module. Imported
        // files are listed with the first vendor revision; a later update settles them.
        create_admin(".", c->root_text(), module);
        for (const std::string& f : folders)
            create_admin(f, c->root_text(), path_join(module, f));
        std::map<std::string, EntriesFile> lists;
        for (const std::string& f : folders) {
            Entry d;
            d.is_dir = true;
            d.name = path_name(f);
            std::string parent = path_dir(f);
            if (!lists.count(parent))
                lists[parent].load(parent.empty() ? "." : parent);
            lists[parent].set(d);
        }
        for (const std::string& f : imported) {
            Entry e;
            e.name = path_name(f);
            e.version = "1.1.1.1";
            e.timestamp = format_entries_time(sys::stat(f).mtime);
            if (modes[f] == "b")
                e.options = "-kb";
            std::string parent = path_dir(f);
            if (!lists.count(parent))
                lists[parent].load(parent.empty() ? "." : parent);
            lists[parent].set(e);
        }
        for (auto& [dir, list] : lists)
            list.save(dir.empty() ? "." : dir);
    }
    // cvs counts each skipped link as an error of the import.
    return finish(ok && !skipped_links);
}

} // namespace cmd
} // namespace cvs
