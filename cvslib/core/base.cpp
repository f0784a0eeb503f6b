/*
 * Supplies the text, path and number helpers the client uses on server replies, local names and
 * settings. They keep no state, and those returning text return copies that outlive the views
 * passed in. Paths are cut at '/' alone. A relative path is judged by splitting it and passing its
 * parts to the single-name check, which ends by asking sys for the platform's own rules.
 */
#include "base.h"

#include <cctype>

#include "sys.h"

namespace cvs {

bool starts_with(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

bool ends_with(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return std::string(s.substr(b, e - b));
}

// One separator more gives one part more: "a//b" gives "a", "", "b", and empty text gives one
// empty part. Client::argument relies on that when it takes the first part unchecked.
std::vector<std::string> split(std::string_view s, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t pos = s.find(sep, start);
        if (pos == std::string_view::npos) {
            parts.emplace_back(s.substr(start));
            return parts;
        }
        parts.emplace_back(s.substr(start, pos - start));
        start = pos + 1;
    }
}

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string path_join(std::string_view dir, std::string_view name) {
    if (dir.empty() || dir == ".")
        return std::string(name);
    if (name.empty() || name == ".")
        return std::string(dir);
    std::string out(dir);
    if (out.back() != '/')
        out += '/';
    out += name;
    return out;
}

// A trailing slash counts: "a/b/" gives "a/b" here and "" from path_name, so the client strips it
// first.
std::string path_dir(std::string_view path) {
    size_t pos = path.find_last_of('/');
    return pos == std::string_view::npos ? std::string() : std::string(path.substr(0, pos));
}

std::string path_name(std::string_view path) {
    size_t pos = path.find_last_of('/');
    return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

bool is_safe_name(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || iequals(name, "CVS"))
        return false;
    for (char c : name)
        if (c == '/' || (c == '\\' && sys::backslash_separates()) || c == ':' || c == '\0' || c == '\n' ||
            c == '\r')
            return false;
    return sys::name_allowed(std::string(name));
}

bool is_safe_relative_path(std::string_view path) {
    if (path.empty() || path == ".")
        return true;
    if (path.front() == '/')
        return false;
    for (const std::string& part : split(path, '/')) {
        // Doubled slashes and "." name no new level, so "a/./b" is judged as "a" and "b".
        if (part.empty() || part == ".")
            continue;
        if (!is_safe_name(part))
            return false;
    }
    return true;
}

bool parse_length(std::string_view text, uint64_t limit, uint64_t& out) {
    // Nineteen digits reach at most 9999999999999999999, below the 64-bit maximum, so the sum
    // cannot wrap. Leading zeros count too, and out is left untouched on refusal.
    if (text.empty() || text.size() > 19)
        return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > limit)
        return false;
    out = value;
    return true;
}

} // namespace cvs
