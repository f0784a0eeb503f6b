// entries.h - CVS/Entries and the other administrative files of one folder.
//   Entry         one line of CVS/Entries, file or directory
//   EntriesFile   the Entries of a folder, Entries.Log folded in, written whole
//   AdminFiles    Root, Repository, Tag, Entries.Static of a folder
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace cvs {

struct Entry {
    bool is_dir = false;
    std::string name;
    std::string version;   // "0" added, "-1.2" removed
    std::string timestamp; // UTC asctime form, "dummy timestamp", "Result of merge[+...]"
    std::string options;   // "-kb"
    std::string tag;       // "Ttag" or "Ddate"

    bool is_added() const { return version == "0"; }
    bool is_removed() const { return !version.empty() && version[0] == '-'; }
    bool is_binary() const { return options == "-kb"; }
};

// Grammar:  file = "/" name "/" version "/" timestamp "/" options "/" tagdate
//           dir  = "D/" name "/" *("/")
// Anything after the fifth slash of a file line is kept in tag (as cvs does).
std::optional<Entry> parse_entry(const std::string& line);
std::string format_entry(const Entry& e);

class EntriesFile {
public:
    // Reads dir/CVS/Entries and applies dir/CVS/Entries.Log; a missing file is empty.
    void load(const std::string& dir);
    // Writes dir/CVS/Entries in one piece and removes Entries.Log.
    void save(const std::string& dir) const;

    const Entry* find(const std::string& name) const;
    void set(const Entry& e); // replaces an entry of the same name and kind
    void remove(const std::string& name);
    void remove_dir(const std::string& name);
    const std::vector<Entry>& all() const { return entries_; }
    bool dirty() const { return dirty_; }
    void mark_clean() { dirty_ = false; }

private:
    std::vector<Entry> entries_;
    bool dirty_ = false;
};

std::string admin_path(const std::string& dir, const std::string& name); // dir/CVS/name
bool is_cvs_dir(const std::string& dir);
std::string read_admin_line(const std::string& dir, const std::string& name); // first line, "" when absent
void write_admin_file(const std::string& dir, const std::string& name, const std::string& content);
void remove_admin_file(const std::string& dir, const std::string& name);
// Makes dir/CVS with Root, Repository and an empty Entries (unless it exists).
void create_admin(const std::string& dir, const std::string& root, const std::string& repository);

} // namespace cvs
