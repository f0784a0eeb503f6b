// ignore.h - the file names cvs passes over: its built-in list, a folder's
// .cvsignore and -I patterns.
//   IgnoreList   patterns in the order given; "!" clears what came before
#pragma once
#include <string>
#include <vector>

namespace cvs {

// Shell-style match of one name: "*" any run, "?" any one character.
bool wildcard_match(const char* pattern, const char* name);

class IgnoreList {
public:
    IgnoreList(); // the built-in patterns of cvs
    // Blank-separated patterns, as in .cvsignore or "-I"; "!" clears the list.
    void add(const std::string& patterns);
    void add_file(const std::string& path); // a .cvsignore, if there is one
    bool ignored(const std::string& name) const;

private:
    std::vector<std::string> patterns_;
};

} // namespace cvs
