// The commands that name modules of the repository rather than files of a working
// copy (rdiff, rlog, rannotate, rls) and history: the client sends the options and
// the names, and prints what the server answers.
#include "base.h"
#include "command_support.h"

namespace cvs {
namespace cmd {
namespace {

// Whether the option letter takes a value in optstring ("r:" or "r::").
bool takes_value(const std::string& optstring, char opt) {
    size_t at = optstring.find(opt);
    return at != std::string::npos && at + 1 < optstring.size() && optstring[at + 1] == ':';
}

} // namespace

void send_joined_options(Client& c, const Options& o, const std::string& optstring, const std::string& skip) {
    for (const auto& [opt, value] : o.opts) {
        if (skip.find(opt) != std::string::npos)
            continue;
        // A value joined to its letter reads the same to the server's getopt and is
        // the only form an optional value has (rlog -r, -w); an empty value cannot
        // be joined, or the server would take the next argument for it.
        if (takes_value(optstring, opt) && value.empty() && optstring.find(std::string(1, opt) + "::") == std::string::npos) {
            c.argument(std::string("-") + opt);
            c.argument(value);
        } else {
            c.argument(std::string("-") + opt + value);
        }
    }
}

int cmd_remote(Run& run, const Args& args, const std::string& optstring, const std::string& request,
               bool own_lR) {
    Options o = parse_options(args, 0, optstring, run.command);
    if (o.rest.empty())
        throw OptionError(run.command + ": you must specify at least one module or directory");
    if (o.has('Q'))
        run.global.quiet = run.global.very_quiet = true;
    else if (o.has('q'))
        run.global.quiet = true;
    auto c = run.open();
    // rlog's -R (names only) and -l are its own; elsewhere they choose the
    // recursion and the server hears -l when it ends local.
    send_joined_options(*c, o, optstring, own_lR ? "qQ" : "lRqQ");
    if (!own_lR && !o.recursive())
        c->argument("-l");
    c->argument("--");
    for (const std::string& name : o.rest)
        c->argument(name);
    bool ok = c->run(request);
    c->close();
    return finish(ok);
}

int cmd_history(Run& run, const Args& args) {
    const std::string optstring = "Tacelowz:D:b:f:m:n:p:r:t:u:x:X:";
    Options o = parse_options(args, 0, optstring, "history");
    if (!o.rest.empty())
        throw OptionError("history: too many arguments (" + o.rest[0] + ")");
    auto c = run.open();
    send_joined_options(*c, o, optstring, "");
    bool ok = c->run("history");
    c->close();
    return finish(ok);
}

} // namespace cmd
} // namespace cvs
