// command_support.h - what the command implementations share.
//   Run             one command line being run: host, global options, command name
//   send_options    a command's options back to the server as its arguments
//   expand_files    the files named, or every file of the working copy below "."
//   cmd_*           one function per command (cmd_update.cpp, cmd_change.cpp, ...)
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "client.h"
#include "commands.h"
#include "host.h"
#include "wrappers.h"

namespace cvs {
namespace cmd {

using Args = std::vector<std::string>;

struct Run {
    Host& host;
    GlobalOptions global;
    std::string program;
    std::string command;     // canonical name
    bool root_given = false; // -d on the command line

    std::unique_ptr<Client> open() {
        auto client = std::make_unique<Client>(host, global, command, program);
        client->connect();
        return client;
    }
    void out(const std::string& text) {
        if (!global.very_quiet)
            host.out(text);
    }
};

void send_options(Client& c, const Options& o, const std::string& optstring, const std::string& skip);
std::vector<std::string> expand_files(Client& c, const std::vector<std::string>& names, bool recursive);
inline int finish(bool ok) {
    return ok ? 0 : 1;
}

// Options sent back with each value joined to its letter ("-rTAG"), the one form
// an optional value has; an empty value goes as an argument of its own.
void send_joined_options(Client& c, const Options& o, const std::string& optstring, const std::string& skip);

// The keyword modes that file names call for: the server's cvswrappers (asked
// for on c), ~/.cvswrappers, CVSWRAPPERS and the -W options, the last match winning.
WrapperList wrappers_for(Run& run, Client& c, const Options& o);

int cmd_checkout(Run& run, const Args& args);
int cmd_export(Run& run, const Args& args);
// Commands on modules of the repository (rdiff, rlog, rannotate): own_lR when -l
// and -R are the command's own options rather than the recursion.
int cmd_remote(Run& run, const Args& args, const std::string& optstring, const std::string& request,
               bool own_lR);
int cmd_history(Run& run, const Args& args);
int cmd_release(Run& run, const Args& args);
int cmd_update(Run& run, const Args& args);
int cmd_ls(Run& run, const Args& args, bool root_given);
int cmd_simple(Run& run, const Args& args, const std::string& optstring, const std::string& request,
               SendMode mode, const std::vector<LongOption>& longs = {});
int cmd_commit(Run& run, const Args& args);
int cmd_add(Run& run, const Args& args);
int cmd_remove(Run& run, const Args& args);
int cmd_rename(Run& run, const Args& args);
int cmd_edit(Run& run, const Args& args);
int cmd_unedit(Run& run, const Args& args);
int cmd_watch(Run& run, const Args& args);
int cmd_import(Run& run, const Args& args);
int cmd_login(Run& run, const Args& args, bool login);
int cmd_version(Run& run, const Args& args);
int cmd_tag(Run& run, const Args& args);
int cmd_rtag(Run& run, const Args& args);
int cmd_init(Run& run, const Args& args);
std::string version_text(); // what --version prints

} // namespace cmd
} // namespace cvs
