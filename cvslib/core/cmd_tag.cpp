// tag and rtag: a symbolic name on the revisions of the working copy, or on the
// repository's own revisions of whole modules.
#include "base.h"
#include "command_support.h"

namespace cvs {
namespace cmd {
namespace {

// The options as cvs sends them: -l when local (never -R), -Q/-q as global ones,
// values joined to nothing (-r REV, -D DATE as two arguments).
void send_tag_options(Client& c, const Options& o) {
    for (const auto& [opt, value] : o.opts) {
        if (opt == 'l' || opt == 'R' || opt == 'Q' || opt == 'q')
            continue;
        c.argument(std::string("-") + opt);
        if (opt == 'r' || opt == 'D')
            c.argument(value);
    }
    if (!o.recursive())
        c.argument("-l");
}

void quiet_options(Run& run, const Options& o) {
    if (o.has('q'))
        run.global.quiet = true;
    if (o.has('Q'))
        run.global.quiet = run.global.very_quiet = true;
}

} // namespace

int cmd_tag(Run& run, const Args& args) {
    Options o = parse_options(args, 0, "BbcdFflQqRr:D:", "tag");
    if (o.rest.empty())
        throw CvsError("tag: a tag name is required\nUsage: cvs tag [-bcdFflR] [-r rev|-D date] tag [files...]");
    quiet_options(run, o);
    std::string tag = o.rest[0];
    std::vector<std::string> files(o.rest.begin() + 1, o.rest.end());
    auto c = run.open();
    send_tag_options(*c, o);
    c->argument("--");
    c->argument(tag);
    // With -c the server judges whether each file is up to date: like cvs (and as
    // for status), the texts go along, so a touched but unchanged file passes.
    c->send_files(files, o.recursive(), o.has('c') ? SendMode::Contents : SendMode::IsModified);
    bool ok = c->run("tag");
    c->close();
    return finish(ok);
}

int cmd_rtag(Run& run, const Args& args) {
    Options o = parse_options(args, 0, "aBbdFflnQqRr:D:", "rtag");
    if (o.rest.size() < 2)
        throw CvsError("rtag: a tag name and a module are required\n"
                       "Usage: cvs rtag [-abdFflnR] [-r rev|-D date] tag modules...");
    quiet_options(run, o);
    auto c = run.open();
    send_tag_options(*c, o);
    c->argument("--");
    for (const std::string& a : o.rest)
        c->argument(a);
    bool ok = c->run("rtag");
    c->close();
    return finish(ok);
}

} // namespace cmd
} // namespace cvs
