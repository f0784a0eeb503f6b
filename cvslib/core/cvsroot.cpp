/*
 * Takes a CVSROOT text apart into access method, user, password, host, port and path, and handles
 * the passwords kept for such roots. parse_cvsroot does the splitting and refuses bad input with a
 * CvsError; canonical and display build a text again without the password, and strip_password
 * removes it from a text that is not parsed. The pass file holds a root and a scrambled password
 * per line, in a text that PassFile searches and edits in memory. scramble and descramble convert
 * the passwords through one pair of tables, built on first use.
 */
#include "cvsroot.h"

#include <cctype>
#include <vector>

#include "base.h"

namespace cvs {
namespace {

// The encoding table of the pserver password scrambling (character, code).
const unsigned char kScramblePairs[][2] = {
    {'!', 120}, {'"', 53},  {'%', 109}, {'&', 72},  {'\'', 108}, {'(', 70},  {')', 64},  {'*', 76},
    {'+', 67},  {',', 116}, {'-', 74},  {'.', 68},  {'/', 87},   {'0', 111}, {'1', 52},  {'2', 75},
    {'3', 119}, {'4', 49},  {'5', 34},  {'6', 82},  {'7', 81},   {'8', 95},  {'9', 65},  {':', 112},
    {';', 86},  {'<', 118}, {'=', 110}, {'>', 122}, {'?', 105},  {'A', 57},  {'B', 83},  {'C', 43},
    {'D', 46},  {'E', 102}, {'F', 40},  {'G', 89},  {'H', 38},   {'I', 103}, {'J', 45},  {'K', 50},
    {'L', 42},  {'M', 123}, {'N', 91},  {'O', 35},  {'P', 125},  {'Q', 55},  {'R', 54},  {'S', 66},
    {'T', 124}, {'U', 126}, {'V', 59},  {'W', 47},  {'X', 92},   {'Y', 71},  {'Z', 115}, {'_', 56},
    {'a', 121}, {'b', 117}, {'c', 104}, {'d', 101}, {'e', 100},  {'f', 69},  {'g', 73},  {'h', 99},
    {'i', 63},  {'j', 94},  {'k', 93},  {'l', 39},  {'m', 37},   {'n', 61},  {'o', 48},  {'p', 58},
    {'q', 113}, {'r', 32},  {'s', 90},  {'t', 44},  {'u', 98},   {'v', 60},  {'w', 51},  {'x', 33},
    {'y', 97},  {'z', 62},
};

// Starting from the identity leaves a byte that appears in no pair unchanged, so the tables have
// an answer for all 256 values.
struct Tables {
    unsigned char forward[256];
    unsigned char backward[256];
    Tables() {
        // The encoding is its own inverse: a character and its code swap places,
        // which also fixes the characters the table leaves out (blank <-> 'r').
        for (int i = 0; i < 256; ++i)
            forward[i] = static_cast<unsigned char>(i);
        for (const auto& p : kScramblePairs) {
            forward[p[0]] = p[1];
            forward[p[1]] = p[0];
        }
        for (int i = 0; i < 256; ++i)
            backward[i] = forward[i];
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

// A host, user or path that begins with "-" would reach ssh as an option.
void refuse_option_like(const std::string& what, const std::string& value) {
    if (!value.empty() && value[0] == '-')
        throw CvsError("invalid CVSROOT: the " + what + " must not begin with \"-\"");
}

// ";port=N" gives the port where the host part names none; the other options of
// cvs 1.12 (proxies, CVS_RSH, CVS_SERVER) are not used by this client.
void apply_method_options(CvsRoot& root, const std::vector<std::string>& options) {
    // Runs after the host part has been read, so root.port may already be set. An option without =
    // has an empty value, and a name other than port is passed over without an error.
    for (const std::string& option : options) {
        size_t eq = option.find('=');
        std::string name = option.substr(0, eq);
        std::string value = eq == std::string::npos ? std::string() : option.substr(eq + 1);
        if (!iequals(name, "port"))
            continue;
        uint64_t port = 0;
        // 0 is refused because a port of 0 in CvsRoot means that none was given.
        if (!parse_length(value, 65535, port) || port == 0)
            throw CvsError("invalid CVSROOT: the port `" + value.substr(0, 16) +
                           "' is not a number from 1 to 65535");
        // :pserver;port=2402:h:2402/cvs is accepted, as the two agree; with h:2401 it is refused
        // rather than letting one of them win.
        if (root.port && root.port != static_cast<int>(port))
            throw CvsError("invalid CVSROOT: two different ports are given");
        root.port = static_cast<int>(port);
    }
}

} // namespace

// The leading A marks the encoding, and descramble insists on it. Reading the bytes as unsigned
// char keeps those above 127 from becoming negative indexes.
std::string scramble(const std::string& password) {
    std::string out = "A";
    for (unsigned char c : password)
        out += static_cast<char>(tables().forward[c]);
    return out;
}

// On false the password is left as it was. A lone A is valid and gives an empty password.
bool descramble(const std::string& scrambled, std::string& password) {
    if (scrambled.empty() || scrambled[0] != 'A')
        return false;
    password.clear();
    for (size_t i = 1; i < scrambled.size(); ++i)
        password += static_cast<char>(tables().backward[static_cast<unsigned char>(scrambled[i])]);
    return true;
}

// Spells out the port so that a root with it and one without compare equal: user ann, host h, path
// /cvs, port 0 and default 2401 give :pserver:ann@h:2401/cvs.
std::string CvsRoot::canonical(int default_port) const {
    if (method != Method::Pserver)
        return display();
    return ":pserver:" + user + "@" + host + ":" + std::to_string(port ? port : default_port) + path;
}

// The colon after the host is written without a port too, as in :pserver:ann@h:/cvs, a form
// parse_cvsroot reads back as no port given.
std::string CvsRoot::display() const {
    switch (method) {
    case Method::Pserver:
        return ":pserver:" + (user.empty() ? "" : user + "@") + host + ":" +
               (port ? std::to_string(port) : "") + path;
    case Method::Ext:
    case Method::Server:
        return std::string(method == Method::Ext ? ":ext:" : ":server:") + (user.empty() ? "" : user + "@") +
               host + ":" + path;
    case Method::Local:
        return ":local:" + path;
    }
    return path;
}

CvsRoot parse_cvsroot(const std::string& text) {
    if (text.empty())
        throw CvsError(
            "No CVSROOT specified!  Please use the `-d' option or set the CVSROOT environment variable.");
    if (text.size() > 4096)
        throw CvsError("invalid CVSROOT: too long");
    for (char c : text)
        if (c == '\n' || c == '\r' || c == '\0')
            throw CvsError("invalid CVSROOT: it contains a line break");
    CvsRoot root;
    std::string rest = text;
    std::string method;
    std::vector<std::string> method_options; // ";name=value" after the method (cvs 1.12)
    if (rest[0] == ':') {
        size_t end = rest.find(':', 1);
        if (end == std::string::npos)
            throw CvsError("invalid CVSROOT: missing `:' after the method");
        // :pserver;port=2402:h:/cvs gives the method text pserver;port=2402, whose first piece is
        // the method and whose others are its options; rest becomes h:/cvs.
        method = rest.substr(1, end - 1);
        method_options = split(method, ';');
        method = method_options[0];
        method_options.erase(method_options.begin());
        rest = rest.substr(end + 1);
    } else if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
        // Tested before ext, which would take C:/repo for host C and path /repo. A one-letter host
        // therefore needs the :ext: prefix.
        method = "local"; // a drive-letter path
    } else if (rest[0] == '/' || rest[0] == '\\') {
        method = "local";
    } else {
        method = "ext"; // user@host:/path
    }

    // Returns before any user, host or port is looked for; the path is kept as written.
    if (method == "local" || method == "fork") {
        root.method = CvsRoot::Method::Local;
        root.path = rest;
        if (root.path.empty())
            throw CvsError("invalid CVSROOT: missing repository path");
        refuse_option_like("path", root.path);
        return root;
    }
    if (method == "pserver")
        root.method = CvsRoot::Method::Pserver;
    else if (method == "ext")
        root.method = CvsRoot::Method::Ext;
    else if (method == "server")
        root.method = CvsRoot::Method::Server;
    else
        throw CvsError("invalid CVSROOT: unknown access method `" + method + "'");

    // [user[:password]@]host[:[port]]/path
    size_t at = rest.rfind('@', rest.find('/') == std::string::npos ? std::string::npos : rest.find('/'));
    // at is the last @ before the first slash, so a password may contain one and an @ in the path
    // is not mistaken for it: ann:p@ss@h:/cvs gives user ann, password p@ss and rest h:/cvs.
    if (at != std::string::npos) {
        std::string userinfo = rest.substr(0, at);
        rest = rest.substr(at + 1);
        size_t colon = userinfo.find(':');
        root.user = userinfo.substr(0, colon);
        if (colon != std::string::npos)
            root.password = userinfo.substr(colon + 1);
    }
    size_t slash = rest.find('/');
    if (slash == std::string::npos)
        throw CvsError("invalid CVSROOT: missing repository path");
    std::string hostport = rest.substr(0, slash);
    root.path = rest.substr(slash);
    size_t colon = hostport.find(':');
    root.host = hostport.substr(0, colon);
    if (colon != std::string::npos) {
        std::string port = hostport.substr(colon + 1);
        if (!port.empty()) {
            uint64_t value = 0;
            if (!parse_length(port, 65535, value) || value == 0)
                throw CvsError("invalid CVSROOT: the port `" + port.substr(0, 16) +
                               "' is not a number from 1 to 65535");
            root.port = static_cast<int>(value);
        }
    }
    apply_method_options(root, method_options);
    if (root.host.empty())
        throw CvsError("invalid CVSROOT: missing host name");
    refuse_option_like("user name", root.user);
    refuse_option_like("host name", root.host);
    refuse_option_like("path", root.path);
    return root;
}

// Cuts from the colon after the user up to the @, so :pserver:ann:pw@h:/cvs becomes
// :pserver:ann@h:/cvs. It edits the text directly, so input that parse_cvsroot would refuse comes
// back instead of throwing.
std::string strip_password(const std::string& text) {
    if (text.empty() || text[0] != ':')
        return text;
    size_t method_end = text.find(':', 1);
    if (method_end == std::string::npos)
        return text;
    size_t slash = text.find('/', method_end + 1);
    size_t at = text.rfind('@', slash);
    if (at == std::string::npos || at < method_end)
        return text;
    size_t colon = text.find(':', method_end + 1);
    // In :pserver:ann@h:2402/cvs the first colon after the method lies behind the @ and belongs to
    // the port, so there is nothing to cut.
    if (colon == std::string::npos || colon > at)
        return text;
    return text.substr(0, colon) + text.substr(at);
}

namespace {

// Splits a .cvspass line into its root and scrambled password.
bool parse_pass_line(const std::string& line, std::string& root, std::string& scrambled) {
    std::string rest = line;
    if (starts_with(rest, "/1 "))
        rest = rest.substr(3);
    // Split at the first blank, not the last: r scrambles to a blank, so the password part may
    // hold blanks itself, even at its end. For the same reason blanks at the end of a line must
    // not be trimmed.
    size_t blank = rest.find(' ');
    if (blank == std::string::npos)
        return false;
    root = rest.substr(0, blank);
    scrambled = rest.substr(blank + 1);
    return true;
}

} // namespace

// The first matching line wins, and its password is returned still scrambled. Lines without a
// blank are skipped.
std::optional<std::string> PassFile::find(const std::string& canonical, const std::string& portless) const {
    for (std::string line : split(text_, '\n')) {
        // With CRLF line ends the carriage return would otherwise be taken as part of the
        // password.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string root, scrambled;
        if (!parse_pass_line(line, root, scrambled))
            continue;
        if (root == canonical || root == portless)
            return scrambled;
    }
    return std::nullopt;
}

// Drops every line for either spelling and keeps lines it cannot parse. The text is rebuilt on the
// way, so empty lines vanish and CRLF becomes LF even if nothing matched.
void PassFile::erase(const std::string& canonical, const std::string& portless) {
    std::string out;
    for (std::string line : split(text_, '\n')) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        std::string root, scrambled;
        if (parse_pass_line(line, root, scrambled) && (root == canonical || root == portless))
            continue;
        out += line + "\n";
    }
    text_ = out;
}

// Erasing first is needed because find takes the first match: an old line above the new one would
// keep winning.
void PassFile::store(const std::string& canonical, const std::string& portless,
                     const std::string& scrambled) {
    erase(canonical, portless);
    text_ += "/1 " + canonical + " " + scrambled + "\n";
}

} // namespace cvs
