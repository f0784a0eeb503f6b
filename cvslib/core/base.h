// base.h - the error model and small text helpers shared by the whole core.
//   CvsError   a failure with a one-line message for the user
//   ProtocolError  the connection or the server's replies failed
//   Aborted    the host asked us to stop (dllglue_abort)
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cvs {

// Every expected failure of a command travels up as a CvsError; the boundary turns
// it into the error hook text and a non-zero result. Programming errors are asserted.
class CvsError : public std::runtime_error {
public:
    explicit CvsError(const std::string& message) : std::runtime_error(message) {}
};

// The conversation with the server broke: a malformed or cut reply, a dropped
// connection, a server that stopped reading or answering. The command's result
// is then unknown, so it must never be taken for an ordinary failure such as
// "differences found" (see kExitTrouble).
class ProtocolError : public CvsError {
public:
    explicit ProtocolError(const std::string& message) : CvsError(message) {}
};

// Exit codes: 0 success, 1 the command's own failure (as the cvs program gives
// it: differences found, conflicts, refused by the server, bad arguments),
// kExitTrouble when the connection or the protocol failed.
constexpr int kExitTrouble = 2;

// A command line cvs's getopt would refuse ("admin: invalid option -- 'H'"): the
// message is printed as it is, then where to find the usage.
class OptionError : public CvsError {
public:
    explicit OptionError(const std::string& message) : CvsError(message) {}
};

class Aborted : public CvsError {
public:
    Aborted() : CvsError("operation aborted") {}
};

bool starts_with(std::string_view s, std::string_view prefix);
bool ends_with(std::string_view s, std::string_view suffix);
std::string trim(std::string_view s);
std::vector<std::string> split(std::string_view s, char sep);
bool iequals(std::string_view a, std::string_view b);

// Joins two '/'-separated paths, treating "." and "" as the empty prefix.
std::string path_join(std::string_view dir, std::string_view name);
std::string path_dir(std::string_view path);  // "" for a bare name
std::string path_name(std::string_view path); // the last component

// A name a server may ask us to write in a directory: one component, not "." or
// "..", not the CVS administrative folder, no separators or drive colon.
bool is_safe_name(std::string_view name);
// A relative local path made only of safe names ("" and "." mean the current folder).
bool is_safe_relative_path(std::string_view path);

// Parses a decimal length, refusing anything that is not all digits or exceeds limit.
bool parse_length(std::string_view text, uint64_t limit, uint64_t& out);

} // namespace cvs
