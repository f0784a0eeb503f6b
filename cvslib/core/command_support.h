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

int cmd_checkout(Run& run, const Args& args);
int cmd_update(Run& run, const Args& args);
int cmd_ls(Run& run, const Args& args, bool root_given);
int cmd_simple(Run& run, const Args& args, const std::string& optstring, const std::string& request,
               SendMode mode);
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
