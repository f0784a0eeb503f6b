/*
 * Turns one cvs command line into a call of the function that carries out the command, and its
 * outcome into an exit code. run_cvs parses the global options, replaces a short command name by
 * its canonical one and settles which repository root applies, recording all this in a Run;
 * dispatch then picks the cmd_ function by the canonical name. parse_options serves the global
 * options and, called by the commands, their own, with an option string saying which letters exist
 * and which take a value. Errors travel as exceptions up to run_cvs, which prints them and chooses
 * the exit code.
 */
#include "commands.h"

#include <map>

#include "base.h"
#include "command_support.h"
#include "entries.h"

namespace cvs {

bool Options::has(char c) const {
    for (const auto& o : opts)
        if (o.first == c)
            return true;
    return false;
}

// Runs through the whole list so that a repeated option ends with its last value: -r A -r B gives
// B. An empty result may also mean an option given without a value; has() tells the two apart.
std::string Options::value(char c) const {
    std::string v;
    for (const auto& o : opts)
        if (o.first == c)
            v = o.second;
    return v;
}

// With neither letter given the answer is true. For -l -R the loop ends on true, for -R -l on
// false, so tag and update can send one -l or none instead of both letters.
bool Options::recursive() const {
    bool recursive = true;
    for (const auto& o : opts)
        if (o.first == 'l' || o.first == 'R')
            recursive = o.first == 'R';
    return recursive;
}

namespace {

// "--name[=value]" as getopt_long reads it: the whole name or a prefix of just one.
// Returns the option in the form the server is sent, moving i past a value that
// was given as the next argument.
std::string parse_long_option(const std::vector<std::string>& args, size_t& i,
                              const std::vector<LongOption>& longs, const std::string& command) {
    const std::string& a = args[i];
    size_t eq = a.find('=');
    // For --unified=5 the = is at index 9, so substr(2, 7) yields unified; without = the name runs
    // to the end of the word.
    std::string name = a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
    const LongOption* found = nullptr;
    int matches = 0;
    for (const LongOption& l : longs) {
        // A whole name wins at once and resets the count, so a name that is also the start of a
        // longer one is not reported as ambiguous.
        if (name == l.name) {
            found = &l;
            matches = 1;
            break;
        }
        // With diff's table --ignore-c matches ignore-case alone, while --ignore- matches five
        // names and is refused. An empty name, from a word such as --=x, would be a prefix of
        // every entry; the test makes it unrecognized instead.
        if (!name.empty() && starts_with(l.name, name)) {
            found = &l;
            ++matches;
        }
    }
    if (matches == 0)
        throw OptionError(command + ": unrecognized option '--" + name + "'");
    if (matches > 1)
        throw OptionError(command + ": option '--" + name + "' is ambiguous");
    std::string shown = std::string("--") + found->name;
    if (eq != std::string::npos) {
        if (!found->takes_value && !found->optional_value)
            throw OptionError(command + ": option '" + shown + "' doesn't allow an argument");
        return shown + "=" + a.substr(eq + 1);
    }
    if (found->takes_value) {
        if (i + 1 >= args.size())
            throw OptionError(command + ": option '" + shown + "' requires an argument");
        // --label X and --label=X both come out as --label=X. The increment makes the caller's
        // loop skip X, which it would otherwise read as the first operand.
        return shown + "=" + args[++i];
    }
    // An option with an optional value ends here when it has no =, so in --context 5 the 5 is left
    // as the next word.
    return shown;
}

} // namespace

// Letters may share a word, and a value is the rest of that word or else the next argument: with
// lr:, both -lrREL and -l -r REL give l and then r with REL. There is no reordering as in GNU
// getopt, so an option after the first operand counts as an operand.
Options parse_options(const std::vector<std::string>& args, size_t first, const std::string& optstring,
                      const std::string& command, const std::vector<LongOption>& longs) {
    Options out;
    size_t i = first;
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") {
            ++i;
            break;
        }
        if (a.size() < 2 || a[0] != '-')
            break;
        // Without a table of long options a word like --brief falls through to the letters, where
        // its second dash is rejected as an invalid option.
        if (a[1] == '-' && !longs.empty()) {
            out.long_opts.push_back(parse_long_option(args, i, longs, command));
            continue;
        }
        for (size_t k = 1; k < a.size(); ++k) {
            char c = a[k];
            size_t at = optstring.find(c);
            if (c == ':' || at == std::string::npos)
                throw OptionError(command + ": invalid option -- '" + std::string(1, c) + "'");
            // The double colon is tested before the single one, whose test it would also pass.
            // With r::, -r1.2 stores 1.2, while -r 1.2 stores an empty value and leaves 1.2 to be
            // read as an operand.
            if (at + 2 < optstring.size() && optstring[at + 1] == ':' && optstring[at + 2] == ':') {
                out.opts.emplace_back(c, a.substr(k + 1)); // optional: only a joined value
                break;
            }
            // The next argument is taken as it stands, even if it begins with a dash: with k:, -k
            // -b stores -b as the value.
            if (at + 1 < optstring.size() && optstring[at + 1] == ':') {
                std::string value;
                if (k + 1 < a.size())
                    value = a.substr(k + 1);
                else if (i + 1 < args.size())
                    value = args[++i];
                else
                    throw OptionError(command + ": option requires an argument -- '" + std::string(1, c) + "'");
                out.opts.emplace_back(c, value);
                break;
            }
            out.opts.emplace_back(c, std::string());
        }
    }
    for (; i < args.size(); ++i)
        out.rest.push_back(args[i]);
    return out;
}

namespace {

using namespace cmd;

// Looked up once per run without following chains, so a value has to be a canonical name that
// dispatch compares against, not another alias. A word missing from the table goes on unchanged,
// whether it is canonical already or unknown.
const std::map<std::string, std::string>& aliases() {
    static const std::map<std::string, std::string> table = {
        {"co", "checkout"}, {"get", "checkout"}, {"up", "update"},  {"upd", "update"}, {"ci", "commit"},
        {"com", "commit"},  {"ad", "add"},       {"new", "add"},    {"rm", "remove"},  {"delete", "remove"},
        {"lo", "log"},      {"di", "diff"},      {"dif", "diff"},   {"list", "ls"},    {"dir", "ls"},
        {"adm", "admin"},   {"rcs", "admin"},    {"im", "import"},  {"imp", "import"}, {"logon", "login"},
        {"lgn", "login"},   {"lgo", "logout"},   {"ren", "rename"}, {"mv", "rename"},  {"ve", "version"},
        {"ver", "version"}, {"ta", "tag"},     {"freeze", "tag"}, {"rt", "rtag"},    {"rfreeze", "rtag"},
        {"st", "status"},   {"stat", "status"}, {"exp", "export"}, {"ex", "export"}, {"patch", "rdiff"},
        {"pa", "rdiff"},    {"ann", "annotate"}, {"blame", "annotate"}, {"rann", "rannotate"},
        {"ra", "rannotate"}, {"rblame", "rannotate"}, {"rl", "rlog"}, {"rdir", "rls"}, {"rlist", "rls"},
        {"hi", "history"},  {"his", "history"}, {"re", "release"}, {"rel", "release"},
    };
    return table;
}

// diff's long options, which the server hands to its diff as they are.
const std::vector<LongOption>& diff_long_options() {
    // The two flags are takes_value and optional_value. Only context and unified have the second
    // set, so --unified works bare or as --unified=5.
    static const std::vector<LongOption> table = {
        {"binary", false, false},
        {"brief", false, false},
        {"changed-group-format", true, false},
        {"context", false, true},
        {"ed", false, false},
        {"expand-tabs", false, false},
        {"forward-ed", false, false},
        {"horizon-lines", true, false},
        {"ifdef", true, false},
        {"ignore-all-space", false, false},
        {"ignore-blank-lines", false, false},
        {"ignore-case", false, false},
        {"ignore-matching-lines", true, false},
        {"ignore-space-change", false, false},
        {"initial-tab", false, false},
        {"label", true, false},
        {"left-column", false, false},
        {"line-format", true, false},
        {"minimal", false, false},
        {"new-file", false, false},
        {"new-group-format", true, false},
        {"new-line-format", true, false},
        {"old-group-format", true, false},
        {"old-line-format", true, false},
        {"paginate", false, false},
        {"rcs", false, false},
        {"report-identical-files", false, false},
        {"show-c-function", false, false},
        {"show-function-line", true, false},
        {"side-by-side", false, false},
        {"speed-large-files", false, false},
        {"suppress-common-lines", false, false},
        {"text", false, false},
        {"unchanged-group-format", true, false},
        {"unchanged-line-format", true, false},
        {"unidirectional-new-file", false, false},
        {"unified", false, true},
        {"width", true, false},
    };
    return table;
}

// run.command must hold the canonical name by now. Commands that share cmd_simple or cmd_remote
// differ in what is passed here: the option string, the request and either the send mode or the
// meaning of -l and -R.
int dispatch(Run& run, const Args& args) {
    const std::string& c = run.command;
    if (c == "checkout")
        return cmd_checkout(run, args);
    if (c == "update")
        return cmd_update(run, args);
    if (c == "export")
        return cmd_export(run, args);
    if (c == "ls" || c == "rls")
        return cmd_ls(run, args, run.root_given);
    if (c == "rdiff")
        return cmd_remote(run, args, "cuftshQqlRD:r:V:k:", "rdiff", false);
    if (c == "rlog")
        return cmd_remote(run, args, "bhtNSRlr::d:s:w::", "rlog", true);
    if (c == "rannotate")
        return cmd_remote(run, args, "bfFlRk:r:D:", "rannotate", false);
    if (c == "annotate")
        return cmd_simple(run, args, "bfFlRk:r:D:", "annotate", SendMode::IsModified);
    if (c == "history")
        return cmd_history(run, args);
    if (c == "release")
        return cmd_release(run, args);
    if (c == "log")
        return cmd_simple(run, args, "bhtNSRlr::d:s:w::", "log", SendMode::IsModified);
    if (c == "diff")
        return cmd_simple(run, args, "abcdeilnpstuwyBHNRTk:r:D:C:F:I:U:L:W:", "diff", SendMode::Contents,
                          diff_long_options());
    if (c == "editors")
        return cmd_simple(run, args, "lR", "editors", SendMode::IsModified);
    if (c == "watchers")
        return cmd_simple(run, args, "lR", "watchers", SendMode::IsModified);
    if (c == "admin")
        return cmd_simple(run, args, "ib::c:a:A:e::l::u::LUn:N:m:o:s:t::IqxV:k:", "admin", SendMode::IsModified);
    if (c == "status")
        return cmd_simple(run, args, "vlR", "status", SendMode::Contents);
    if (c == "commit")
        return cmd_commit(run, args);
    if (c == "add")
        return cmd_add(run, args);
    if (c == "remove")
        return cmd_remove(run, args);
    if (c == "edit")
        return cmd_edit(run, args);
    if (c == "unedit")
        return cmd_unedit(run, args);
    if (c == "watch")
        return cmd_watch(run, args);
    if (c == "rename")
        return cmd_rename(run, args);
    if (c == "import")
        return cmd_import(run, args);
    if (c == "login")
        return cmd_login(run, args, true);
    if (c == "logout")
        return cmd_login(run, args, false);
    if (c == "tag")
        return cmd_tag(run, args);
    if (c == "rtag")
        return cmd_rtag(run, args);
    if (c == "version")
        return cmd_version(run, args);
    if (c == "init")
        return cmd_init(run, args);
    // Reached after run_cvs has found a root, so with none set the missing root is reported before
    // an unknown command is.
    throw CvsError("Unknown command: `" + c + "'");
}

} // namespace

// Failures below arrive as exceptions, and the catches turn them into a message on host.err and
// exit code 1, or kExitTrouble for a ProtocolError. command starts as cvs and changes once the
// command word is read, so a message names the stage reached.
int run_cvs(Host& host, const std::string& program, const std::vector<std::string>& argv) {
    std::string command = "cvs";
    try {
        // --version (or -v) before the command word prints the version and stops.
        for (const std::string& a : argv) {
            if (a == "--version" || a == "-v") {
                host.out(version_text());
                return 0;
            }
            if (a.empty() || a[0] != '-' || a == "--")
                break;
        }
        // Parsing ends at the command word, which keeps letters with two meanings apart: in -d
        // /cvs up -d the first -d names the root and the second stays in g.rest for update.
        Options g = parse_options(argv, 0, "QqrwtnlvfHab:T:e:d:s:z:", "cvs");
        Run run{host, GlobalOptions{}, program, ""};
        for (const auto& [opt, value] : g.opts) {
            switch (opt) {
            case 'Q':
                run.global.very_quiet = run.global.quiet = true;
                break;
            case 'q':
                run.global.quiet = true;
                break;
            case 'r':
                run.global.read_only = true;
                break;
            case 't':
                run.global.trace = true;
                break;
            case 'n':
                run.global.no_change = true;
                break;
            case 'e':
                run.global.editor = value;
                break;
            case 'd':
                run.global.root_text = value;
                run.root_given = true;
                break;
            case 'z': {
                uint64_t level = 0;
                if (!parse_length(value, 9, level))
                    throw CvsError("gzip compression level must be between 0 and 9");
                run.global.compression = static_cast<int>(level);
                break;
            }
            // The remaining letters set nothing here but have to be in the option string: the
            // colons of b, T and s keep their values from being taken for the command word.
            default:
                break;
            }
        }
        if (g.rest.empty())
            throw CvsError("no command given");
        command = g.rest[0];
        auto alias = aliases().find(command);
        if (alias != aliases().end())
            command = alias->second;
        // The canonical name is what dispatch compares and what open() gives to the Client, so up
        // runs, and reports its errors, as update.
        run.command = command;
        if (host.env("CVSREAD"))
            run.global.read_only = true;
        if (run.global.root_text.empty()) {
            if (auto root = host.env("CVSROOT"))
                run.global.root_text = *root;
        }
        // A working copy names its own repository, and it wins over the environment
        // (also for a checkout run inside it, as with cvs).
        bool uses_working_copy = command != "login" && command != "logout" && command != "import" &&
                                 command != "init" && command != "version";
        // With CVSROOT set to A and the working copy's Root naming B, B is used; with -d C, C is.
        // login, logout, import, init and version go by -d or CVSROOT alone.
        if (!run.root_given && uses_working_copy) {
            std::string wc_root = read_admin_line(".", "Root");
            if (!wc_root.empty())
                run.global.root_text = wc_root;
        }
        if (run.global.root_text.empty() && command != "version")
            throw CvsError("No CVSROOT specified!  Please use the `-d' option\ncvs [" + command +
                           " aborted]: or set the CVSROOT environment variable.");
        Args rest(g.rest.begin() + 1, g.rest.end());
        return dispatch(run, rest);
    } catch (const Aborted&) {
        host.err("cvs [" + command + " aborted]: operation aborted by the user\n");
        return 1;
    } catch (const OptionError& e) {
        host.err(std::string(e.what()) + "\n");
        host.err("cvs [" + command + " aborted]: specify cvs -H " + command + " for usage information\n");
        return 1;
    } catch (const ProtocolError& e) {
        host.err("cvs [" + command + " aborted]: " + std::string(e.what()) + "\n");
        return kExitTrouble;
    } catch (const CvsError& e) {
        // Before the command word is known, cvs names only itself.
        host.err((command == "cvs" ? std::string("cvs: ") : "cvs [" + command + " aborted]: ") +
                 std::string(e.what()) + "\n");
        return 1;
    } catch (const std::bad_alloc&) {
        // This handler has to come before the one for std::exception, the base class, which would
        // otherwise take the error.
        host.err("cvs [" + command + " aborted]: out of memory\n");
        return 1;
    } catch (const std::exception& e) {
        host.err("cvs [" + command + " aborted]: " + std::string(e.what()) + "\n");
        return 1;
    }
}

} // namespace cvs
