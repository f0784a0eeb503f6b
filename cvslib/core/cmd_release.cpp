// release: says what a working folder holds that the repository does not, asks
// whether to give it up, records the release on the server and, with -d, deletes
// the folder.
#include "base.h"
#include "command_support.h"
#include "entries.h"
#include "sys.h"

namespace cvs {
namespace cmd {
namespace {

// Deletes a folder and everything below it; links are removed, never followed.
void remove_tree(const std::string& path) {
    for (const sys::DirEntry& d : sys::list_dir_info(path)) {
        std::string child = path_join(path, d.name);
        if (d.info.is_dir && !d.info.is_link)
            remove_tree(child);
        else if (!sys::remove_file(child))
            throw CvsError("cannot remove " + child);
    }
    if (!sys::remove_dir(path))
        throw CvsError("cannot remove " + path);
}

// Relays the text of the query that release makes, naming paths relative to the
// released folder (as cvs shows them: it runs the query inside that folder), and
// keeps the lines for counting.
class InsideFolderHost : public Host {
public:
    InsideFolderHost(Host& outer, const std::string& dir) : outer_(outer), dir_(dir) {}
    void out(const std::string& text) override {
        std::string shown = inside(text);
        report += shown;
        outer_.out(shown);
    }
    void err(const std::string& text) override { outer_.err(inside(text)); }
    std::optional<std::string> env(const char* name) override { return outer_.env(name); }
    bool aborted() override { return outer_.aborted(); }
    void set_active_stream(Stream* stream) override { outer_.set_active_stream(stream); }
    std::unique_ptr<Stream> connection_override() override { return outer_.connection_override(); }

    std::string report; // what went to standard output

private:
    // "dir/name" becomes "name" and a line ending in the folder itself ends empty.
    std::string inside(const std::string& text) const {
        std::string out;
        for (const std::string& line : split(text, '\n')) {
            std::string l = line;
            for (size_t at; (at = l.find(dir_ + "/")) != std::string::npos && (at == 0 || l[at - 1] == ' ');)
                l.erase(at, dir_.size() + 1);
            if (ends_with(l, " " + dir_))
                l.erase(l.size() - dir_.size());
            out += l + "\n";
        }
        out.pop_back(); // split gave one piece more than there are line ends
        return out;
    }

    Host& outer_;
    std::string dir_;
};

// Lines that stand for work the repository does not have.
int count_altered(const std::string& report) {
    int n = 0;
    for (const std::string& line : split(report, '\n'))
        if (line.size() > 1 && line[1] == ' ' && std::string("MARC").find(line[0]) != std::string::npos)
            ++n;
    return n;
}

// A folder strictly below the current one: deleting "." or one above it would
// take away the folder we stand in.
bool below_current(const std::string& dir) {
    if (!is_safe_relative_path(dir))
        return false;
    for (const std::string& part : split(dir, '/'))
        if (!part.empty() && part != ".")
            return true;
    return false;
}

bool answered_yes(Host& host) {
    auto answer = host.env("CVSLIB_YESNO");
    std::string a = answer ? trim(*answer) : std::string();
    return !a.empty() && (a[0] == 'y' || a[0] == 'Y');
}

// Shows the folder's pending work ("update -n -q" inside it) and asks whether to
// release it anyway.
bool confirmed(Run& run, const std::string& dir, bool remove) {
    InsideFolderHost shown(run.host, dir);
    Run query{shown, run.global, run.program, "update"};
    query.global.no_change = true;
    query.global.quiet = true;
    auto c = query.open();
    c->report_unknown = true;
    c->argument("--");
    c->send_files({dir}, true, SendMode::Contents);
    bool ok = c->run("update");
    c->close();
    if (!ok)
        throw CvsError("unable to release `" + dir + "'");
    run.host.out("You have [" + std::to_string(count_altered(shown.report)) +
                 "] altered files in this repository.\n");
    run.host.out(std::string("Are you sure you want to release ") + (remove ? "(and delete) " : "") +
                 "directory `" + dir + "': ");
    if (answered_yes(run.host))
        return true;
    run.host.err("** `release' aborted by user choice.\n");
    return false;
}

} // namespace

int cmd_release(Run& run, const Args& args) {
    Options o = parse_options(args, 0, "Qqd", "release");
    if (o.has('Q'))
        run.global.very_quiet = run.global.quiet = true;
    bool remove = o.has('d');
    bool ok = true;
    for (std::string dir : o.rest) {
        while (dir.size() > 1 && dir.back() == '/')
            dir.pop_back();
        if (!sys::stat(dir).is_dir) {
            run.host.err("cvs release: no such directory: " + dir + "\n");
            ok = false;
            continue;
        }
        if (!is_cvs_dir(dir)) {
            run.host.err("cvs release: no repository directory: " + dir + "\n");
            ok = false;
            continue;
        }
        // As with cvs, -Q releases without a report or a question.
        if (!run.global.very_quiet && !confirmed(run, dir, remove))
            continue;
        // The server records the release in its history.
        auto record = run.open();
        record->argument(dir);
        ok = record->run("release") && ok;
        record->close();
        if (!remove || run.global.no_change)
            continue;
        // Unlike cvs, never the folder the command runs in or one above it: the
        // release stands, as it does in cvs when the deletion fails.
        if (below_current(dir))
            remove_tree(dir);
        else
            run.host.err("cvs release: deletion of directory " + dir + " failed: it holds the current folder\n");
    }
    return finish(ok);
}

} // namespace cmd
} // namespace cvs
