/*
 * Lists the full paths at which a program may be found, in the order to try them, without touching
 * the disk. A full path stands for itself, a bare name is joined to the folders of PATH, and any
 * other form is refused with a message. The windows flag picks the path rules.
 */
#include "program_search.h"

#include <cctype>

namespace cvs {
namespace {

bool is_separator(char c, bool windows) {
    return c == '/' || (windows && c == '\\');
}

// On Windows the colon counts too, so "C:tool", which depends on the drive's current folder, is no
// bare name.
bool has_separator(const std::string& name, bool windows) {
    for (char c : name)
        if (is_separator(c, windows) || (windows && c == ':'))
            return true;
    return false;
}

// The extension is what follows the last "." of the last name part.
bool has_extension(const std::string& name) {
    // A name such as "tool." counts as having none. The find must come first, as back() needs a
    // non-empty name.
    return name.find('.') != std::string::npos && name.back() != '.';
}

// Windows lets a PATH entry be quoted, so that a folder name may hold ";".
std::vector<std::string> split_path_variable(const std::string& text, bool windows) {
    std::vector<std::string> folders;
    const char separator = windows ? ';' : ':';
    std::string folder;
    bool quoted = false;
    // Runs one step past the end so that the last folder is stored as well.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && windows && text[i] == '"') {
            quoted = !quoted;
            continue;
        }
        if (i < text.size() && (quoted || text[i] != separator)) {
            folder += text[i];
            continue;
        }
        // "C:\bin\" becomes "C:\bin", but "C:\" and "/" keep their separator, without which they
        // would no longer be full paths.
        while (folder.size() > 1 && is_separator(folder.back(), windows) &&
               !(windows && folder.size() == 3 && folder[1] == ':'))
            folder.pop_back();
        if (!folder.empty())
            folders.push_back(folder);
        folder.clear();
    }
    return folders;
}

std::string join(const std::string& folder, const std::string& name, bool windows) {
    if (is_separator(folder.back(), windows))
        return folder + name;
    return folder + (windows ? "\\" : "/") + name;
}

} // namespace

bool is_full_path(const std::string& path, bool windows) {
    if (!windows)
        return !path.empty() && path[0] == '/';
    // Accepts "C:\x" and "\\server\share"; "\x" and "C:x" fail because they depend on the current
    // drive or folder.
    if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
        is_separator(path[2], true))
        return true;
    return path.size() >= 3 && is_separator(path[0], true) && is_separator(path[1], true) &&
           !is_separator(path[2], true);
}

ProgramSearch search_program(const std::string& name, const std::string& path_variable, bool windows) {
    ProgramSearch search;
    if (name.empty()) {
        search.refusal = "no program named";
        return search;
    }
    if (is_full_path(name, windows)) {
        search.candidates.push_back(name);
        if (windows && !has_extension(name.substr(name.find_last_of("\\/") + 1)))
            search.candidates.push_back(name + ".exe");
        return search;
    }
    if (has_separator(name, windows)) {
        search.refusal = "`" + name +
                         "' is neither a full path nor a program name to look for on PATH "
                         "(a program is never started from the current folder)";
        return search;
    }
    const bool try_extensions = windows && !has_extension(name);
    for (const std::string& folder : split_path_variable(path_variable, windows)) {
        // Skips entries such as ".", which would bring the current folder into the search.
        if (!is_full_path(folder, windows))
            continue;
        // For "ssh" each folder gives ssh.exe, then ssh.com, before the next folder's turn.
        if (try_extensions) {
            search.candidates.push_back(join(folder, name + ".exe", windows));
            search.candidates.push_back(join(folder, name + ".com", windows));
        } else {
            search.candidates.push_back(join(folder, name, windows));
        }
    }
    return search;
}

} // namespace cvs
