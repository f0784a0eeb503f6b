// commands.h - runs one cvs command line the way the cvs program takes it.
//   Options    getopt-style parsing of one command's options
//   run_cvs    global options, command word, command options and files -> exit code
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "host.h"

namespace cvs {

// A long option ("--ifdef=NAME"): takes_value as getopt's required_argument,
// optional_value for an optional one (only "--name=value" gives it).
struct LongOption {
    const char* name;
    bool takes_value;
    bool optional_value;
};

struct Options {
    std::vector<std::pair<char, std::string>> opts; // in the order given
    std::vector<std::string> rest;                  // the operands
    // Long options in the order given, as "--name" or "--name=value" for the server.
    std::vector<std::string> long_opts;

    bool has(char c) const;
    std::string value(char c) const; // the last value given, "" when absent
    // -l (this folder only) and -R (recursive) as cvs reads them: the last one wins.
    bool recursive() const;
};

// optstring as for getopt ("k:r:lR"; "r::" takes an optional value, only when
// joined to the letter, as "-r1.2"); stops at "--" or the first operand. Throws
// OptionError naming the command for an unknown option or a missing value.
Options parse_options(const std::vector<std::string>& args, size_t first, const std::string& optstring,
                      const std::string& command, const std::vector<LongOption>& longs = {});

// argv holds the arguments after the program name. Never throws.
int run_cvs(Host& host, const std::string& program, const std::vector<std::string>& argv);

} // namespace cvs
