/*
 * Decides which file names to pass over by testing each name against a list of shell-style
 * patterns. The list starts with the built-in ones and grows through add, which add_file also uses
 * for a file's content.
 */
#include "ignore.h"

#include "base.h"
#include "sys.h"

namespace cvs {

// Compares case-sensitively and must use up the whole name. For "*.o" and "a.o.o" the star tries
// each rest in turn until ".o" matches at the end.
bool wildcard_match(const char* p, const char* s) {
    for (; *p; ++p, ++s) {
        if (*p == '*') {
            while (p[1] == '*')
                ++p;
            if (!p[1])
                return true;
            for (; *s; ++s)
                if (wildcard_match(p + 1, s))
                    return true;
            return false;
        }
        if (!*s || (*p != '?' && *p != *s))
            return false;
    }
    return !*s;
}

IgnoreList::IgnoreList()
    : patterns_{"RCS",         "SCCS",         "CVS",   "CVS.adm", "RCSLOG", "cvslog.*", "tags", "TAGS",
                ".make.state", ".nse_depinfo", "*~",    "#*",      ".#*",    ",*",       "_$*",  "*$",
                "*.old",       "*.bak",        "*.BAK", "*.orig",  "*.rej",  ".del-*",   "*.a",  "*.olb",
                "*.o",         "*.obj",        "*.so",  "*.exe",   "*.Z",    "*.elc",    "*.ln", "core"} {}

void IgnoreList::add(const std::string& patterns) {
    std::string text = patterns;
    for (char& c : text)
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    // Words take effect in order: "*.x ! *.y" leaves only "*.y", the built-in patterns gone too.
    for (const std::string& p : split(text, ' ')) {
        if (p == "!")
            patterns_.clear();
        else if (!p.empty())
            patterns_.push_back(p);
    }
}

void IgnoreList::add_file(const std::string& path) {
    std::string text;
    if (sys::read_file(path, text))
        add(text);
}

bool IgnoreList::ignored(const std::string& name) const {
    for (const std::string& p : patterns_)
        if (wildcard_match(p.c_str(), name.c_str()))
            return true;
    return false;
}

} // namespace cvs
