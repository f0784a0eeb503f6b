// Helpers shared by the command implementations.
#include "command_support.h"
#include "base.h"
#include "entries.h"
#include "sys.h"
#include <functional>

namespace cvs {
namespace cmd {
// Sends the options back as the server's own argument list. -k values go with
// the option letter ("-kb") so the server sees one argument, as cvs sends them.
void send_options(Client& c, const Options& o, const std::string& optstring, const std::string& skip) {
    for (const auto& [opt, value] : o.opts) {
        if (skip.find(opt) != std::string::npos)
            continue;
        if (opt == 'k') {
            c.argument("-k" + value);
            continue;
        }
        c.argument(std::string("-") + opt);
        size_t at = optstring.find(opt);
        if (at != std::string::npos && at + 1 < optstring.size() && optstring[at + 1] == ':')
            c.argument(value);
    }
}

// The files named, or every file under the current folder.
std::vector<std::string> expand_files(Client& c, const std::vector<std::string>& names, bool recursive) {
    std::vector<std::string> out;
    std::function<void(const std::string&)> walk = [&](const std::string& dir) {
        if (!is_cvs_dir(dir.empty() ? "." : dir))
            return;
        for (const Entry& e : c.entries(dir).all()) {
            if (!e.is_dir)
                out.push_back(path_join(dir, e.name));
            else if (recursive && is_safe_name(e.name))
                walk(path_join(dir, e.name));
        }
    };
    if (names.empty())
        walk("");
    for (std::string n : names) {
        for (char& ch : n)
            if (ch == '\\')
                ch = '/';
        if (sys::stat(n).is_dir)
            walk(n);
        else
            out.push_back(n);
    }
    return out;
}

WrapperList wrappers_for(Run& run, Client& c, const Options& o) {
    WrapperList list;
    if (c.supports("wrapper-sendme-rcsOptions") && c.run("wrapper-sendme-rcsOptions"))
        for (const std::string& line : c.wrapper_lines)
            list.add(line);
    if (auto home = run.host.env("HOME")) {
        std::string text;
        if (sys::read_file(path_join(*home, ".cvswrappers"), text))
            list.add_lines(text);
    }
    if (auto env = run.host.env("CVSWRAPPERS"))
        list.add_lines(*env);
    for (const auto& [opt, value] : o.opts)
        if (opt == 'W')
            list.add(value);
    return list;
}

} // namespace cmd
} // namespace cvs
