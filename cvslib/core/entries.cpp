/*
 * Reads and writes the bookkeeping files in a folder's CVS subfolder, chiefly its list of entries.
 * Loading parses Entries line by line, then replays Entries.Log over the result with the same set
 * and remove calls that outside callers use; saving formats the whole list back and drops the log.
 * Files and directories share one vector, so lookups compare the kind as well as the name.
 */
#include "entries.h"

#include "base.h"
#include "sys.h"

namespace cvs {

// A lone "D" line gives nullopt here, so load drops it and save works out afresh whether to write
// it.
std::optional<Entry> parse_entry(const std::string& line) {
    Entry e;
    std::string rest;
    if (starts_with(line, "D/")) {
        e.is_dir = true;
        rest = line.substr(2);
        size_t slash = rest.find('/');
        e.name = rest.substr(0, slash);
        if (e.name.empty())
            return std::nullopt;
        return e;
    }
    if (line.empty() || line[0] != '/')
        return std::nullopt;
    std::vector<std::string> f = split(std::string_view(line).substr(1), '/');
    if (f.size() < 5 || f[0].empty())
        return std::nullopt;
    e.name = f[0];
    e.version = f[1];
    e.timestamp = f[2];
    e.options = f[3];
    e.tag = f[4];
    // Puts back the slashes that split took out: fields "Ta" and "b" become the tag "Ta/b", which
    // format_entry writes out unchanged.
    for (size_t i = 5; i < f.size(); ++i)
        e.tag += "/" + f[i];
    return e;
}

std::string format_entry(const Entry& e) {
    if (e.is_dir)
        return "D/" + e.name + "////";
    return "/" + e.name + "/" + e.version + "/" + e.timestamp + "/" + e.options + "/" + e.tag;
}

std::string admin_path(const std::string& dir, const std::string& name) {
    return path_join(path_join(dir, "CVS"), name);
}

bool is_cvs_dir(const std::string& dir) {
    return sys::stat(admin_path(dir, "Entries")).exists;
}

void EntriesFile::load(const std::string& dir) {
    entries_.clear();
    dirty_ = false;
    std::string text;
    if (sys::read_file(admin_path(dir, "Entries"), text)) {
        for (const std::string& raw : split(text, '\n')) {
            std::string line = raw;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (auto e = parse_entry(line))
                entries_.push_back(*e);
        }
    }
    std::string log;
    // The log is replayed after Entries is read and in file order, since a later line may undo an
    // earlier one.
    if (sys::read_file(admin_path(dir, "Entries.Log"), log)) {
        for (const std::string& raw : split(log, '\n')) {
            std::string line = raw;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // A log line is a letter, a blank and an entry line, as in "A D/sub////"; other
            // letters than A and R are passed over.
            if (line.size() < 3 || line[1] != ' ')
                continue;
            auto e = parse_entry(line.substr(2));
            if (!e)
                continue;
            if (line[0] == 'A')
                set(*e);
            else if (line[0] == 'R')
                e->is_dir ? remove_dir(e->name) : remove(e->name);
        }
        dirty_ = true; // so the next save folds the log away
    }
}

// Being const, this leaves dirty_ as it was; mark_clean resets it.
void EntriesFile::save(const std::string& dir) const {
    std::string text;
    bool any_dir = false;
    for (const Entry& e : entries_) {
        text += format_entry(e);
        text += '\n';
        any_dir |= e.is_dir;
    }
    // A lone "D" tells cvs that the subfolders are all listed (here: none).
    if (!any_dir)
        text += "D\n";
    // Entries is written before the log goes, because until then the log may hold the only copy on
    // disk of its changes.
    sys::write_file_atomic(admin_path(dir, "Entries"), text, true, false, -1);
    sys::remove_file(admin_path(dir, "Entries.Log"));
}

// The pointer leads into the vector, so a later set, remove or load can leave it dangling.
const Entry* EntriesFile::find(const std::string& name) const {
    for (const Entry& e : entries_)
        if (!e.is_dir && e.name == name)
            return &e;
    return nullptr;
}

void EntriesFile::set(const Entry& e) {
    dirty_ = true;
    for (Entry& old : entries_)
        if (old.is_dir == e.is_dir && old.name == e.name) {
            old = e;
            return;
        }
    entries_.push_back(e);
}

// Marks the list dirty only when a file entry was found; a directory of the same name stays.
void EntriesFile::remove(const std::string& name) {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (!entries_[i].is_dir && entries_[i].name == name) {
            entries_.erase(entries_.begin() + static_cast<long>(i));
            dirty_ = true;
            return;
        }
}

void EntriesFile::remove_dir(const std::string& name) {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].is_dir && entries_[i].name == name) {
            entries_.erase(entries_.begin() + static_cast<long>(i));
            dirty_ = true;
            return;
        }
}

std::string read_admin_line(const std::string& dir, const std::string& name) {
    std::string text;
    if (!sys::read_file(admin_path(dir, name), text))
        return {};
    // Without a line end, end is npos and substr takes the whole text.
    size_t end = text.find('\n');
    std::string line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

void write_admin_file(const std::string& dir, const std::string& name, const std::string& content) {
    sys::write_file_atomic(admin_path(dir, name), content, true, false, -1);
}

void remove_admin_file(const std::string& dir, const std::string& name) {
    sys::remove_file(admin_path(dir, name));
}

// Each file is tested by itself, so an existing Root stays even if root differs. Entries comes
// last, and it is the file is_cvs_dir looks for.
void create_admin(const std::string& dir, const std::string& root, const std::string& repository) {
    sys::make_dirs(path_join(dir, "CVS"));
    if (!sys::stat(admin_path(dir, "Root")).exists)
        write_admin_file(dir, "Root", root + "\n");
    if (!sys::stat(admin_path(dir, "Repository")).exists)
        write_admin_file(dir, "Repository", repository + "\n");
    if (!sys::stat(admin_path(dir, "Entries")).exists)
        write_admin_file(dir, "Entries", "D\n");
}

} // namespace cvs
