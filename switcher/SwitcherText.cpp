/*
 * Turns registry and PATH texts into values the switcher can use: icon locations, shortened names
 * and places to load a library from. The functions work on their arguments alone and keep no
 * state, so they can be called in any order. Folder lists such as PathFolders returns can be
 * passed to ProviderLibraryCandidates, which uses IsFullPath to drop entries that depend on the
 * current folder. Nothing here checks whether a file exists.
 */
#include "SwitcherText.h"

namespace {
// Strips the space character alone, so tabs stay; a text of nothing but spaces becomes empty.
std::string Trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool AllDigits(const std::string& text) {
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}
} // namespace

bool ParseIconDll(const std::string& value, IconLocation& location) {
    // These defaults stand when the tail is not a number: "C:\a,b\x.dll" has the tail "b\x.dll"
    // and stays whole, with icon 1.
    location.library = Trimmed(value);
    location.number = 1;
    size_t separator = value.find_last_of(",;");
    if (separator != std::string::npos) {
        std::string tail = Trimmed(value.substr(separator + 1));
        // A separator followed by something other than a number belongs to the path itself.
        if (tail.empty() || AllDigits(tail)) {
            location.library = Trimmed(value.substr(0, separator));
            // Resource numbers are 16-bit; anything else falls back to the first icon.
            if (!tail.empty() && tail.size() <= 5) {
                // At most five digits reach std::stol, so it cannot overflow; "70000" parses but
                // fails the range test and leaves 1.
                long number = std::stol(tail);
                if (number > 0 && number <= 0xFFFF)
                    location.number = static_cast<int>(number);
            }
        }
    }
    return !location.library.empty();
}

std::string FitText(const std::string& text, size_t room, bool (*isLeadByte)(unsigned char)) {
    if (text.size() <= room)
        return text;
    static const char kMark[] = "...";
    const size_t markLength = sizeof(kMark) - 1;
    if (room <= markLength)
        return std::string(kMark, room);
    // With room 10, seven characters are kept and the mark fills the other three.
    size_t keep = room - markLength;
    if (isLeadByte) {
        // Walk whole characters so a lead byte is never kept without its trail byte.
        size_t at = 0;
        while (at < keep) {
            size_t width = isLeadByte(static_cast<unsigned char>(text[at])) ? 2 : 1;
            // A pair that would cross the limit is dropped whole, so the result is then one byte
            // shorter than room.
            if (at + width > keep)
                break;
            at += width;
        }
        keep = at;
    }
    return text.substr(0, keep) + kMark;
}

std::vector<std::string> PathFolders(const std::string& path) {
    std::vector<std::string> folders;
    std::string folder;
    bool quoted = false;
    // The loop runs one step past the end, so the last folder is stored by the same branch that
    // handles ";".
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path[i] == '"') {
            quoted = !quoted;
        } else if (i < path.size() && (quoted || path[i] != ';')) {
            folder += path[i];
        } else {
            if (!folder.empty())
                folders.push_back(folder);
            folder.clear();
        }
    }
    return folders;
}

bool IsFullPath(const std::string& path) {
    auto separator = [](char c) { return c == '\\' || c == '/'; };
    if (path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
        path[1] == ':' && separator(path[2]))
        return true;
    return path.size() >= 3 && separator(path[0]) && separator(path[1]) && !separator(path[2]);
}

std::vector<std::string> ProviderLibraryCandidates(const std::string& library, const std::vector<std::string>& folders) {
    std::vector<std::string> candidates;
    const std::string name = Trimmed(library);
    if (name.empty())
        return candidates;
    if (IsFullPath(name)) {
        candidates.push_back(name);
        return candidates;
    }
    // "C:orvik.dll" and "\\orvik.dll" lean on the current drive's folder: no place of the registry's.
    if (name.find(':') != std::string::npos || name[0] == '\\' || name[0] == '/')
        return candidates;
    const size_t nameStart = name.find_last_of("\\/") == std::string::npos ? 0 : name.find_last_of("\\/") + 1;
    // The dot is looked for after the last slash, so "v1.2\orvik" still gets ".dll".
    const std::string file = name.find('.', nameStart) == std::string::npos ? name + ".dll" : name;
    for (const std::string& folder : folders) {
        if (!IsFullPath(folder))
            continue;
        const char last = folder[folder.size() - 1];
        candidates.push_back(folder + (last == '\\' || last == '/' ? "" : "\\") + file);
    }
    return candidates;
}
