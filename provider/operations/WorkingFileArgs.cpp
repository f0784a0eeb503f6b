/*
 * Turns option tables, comments and names into the word lists of cvs commands, and does the path
 * work that goes with them on the text alone. Nothing here touches the disk or keeps state between
 * calls. CCVSController groups a file list by folder, runs its commands group by group and copies
 * the words into CCVSArgs in the order given here.
 */
#include "operations/WorkingFileArgs.h"

namespace {
bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// Only A to Z are folded; other bytes must match exactly, whatever the locale.
char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

void AddPair(std::vector<std::string>& words, const char* option, const std::string& value) {
    words.push_back(option);
    words.push_back(value);
}

void AddBranch(std::vector<std::string>& words, const CCVSStringMap& options) {
    if (IsSwitchOn(options, "COMMIT_BRANCH"))
        AddPair(words, "-r", options.Lookup("COMMIT_BRANCHNAME"));
}
} // namespace

bool IsSwitchOn(const CCVSStringMap& options, const char* key) {
    return std::string(options.Lookup(key)) == "1";
}

// The last separator of either kind counts: "C:\work\a.c" gives "C:\work".
std::string DirectoryOfPath(const std::string& path) {
    size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

std::vector<std::vector<std::string>> GroupByDirectory(const std::vector<std::string>& files) {
    std::vector<std::vector<std::string>> groups;
    for (const std::string& file : files) {
        // Each file is compared with the last one of the open group, so the empty test must come
        // first. C:\a\x, c:\A\y, C:\b\z, C:\a\w make three groups. No group is ever empty, which
        // lets ProcessUpdateGroup call front().
        if (groups.empty() || !EqualNoCase(DirectoryOfPath(groups.back().back()), DirectoryOfPath(file)))
            groups.emplace_back();
        groups.back().push_back(file);
    }
    return groups;
}

// An empty result has a meaning: ProcessUpdateGroup then adds -C for an undo, or may skip the
// update on a check-out. A word pushed here unconditionally would end both.
std::vector<std::string> BuildUpdateOptions(const CCVSStringMap& options) {
    std::vector<std::string> words;
    if (IsSwitchOn(options, "CHECKOUT_RESETSTICKY"))
        words.push_back("-A");
    if (IsSwitchOn(options, "CHECKOUT_PRUNEEMPTY"))
        words.push_back("-P");
    // The table's value is the complete option word and is passed on unchanged.
    if (IsSwitchOn(options, "CHECKOUT_USEKEYWORDSUB"))
        words.push_back(options.Lookup("CHECKOUT_USEKEYWORD"));
    if (IsSwitchOn(options, "CHECKOUT_GETCLEANCOPY"))
        words.push_back("-C");
    if (IsSwitchOn(options, "CHECKOUT_CREATENEWDIR"))
        words.push_back("-d");
    const bool secondMerge = IsSwitchOn(options, "CHECKOUT_MERGEBRANCH2");
    const std::string firstTag = options.Lookup("CHECKOUT_MERGETAG1");
    // With only the second switch on, tags A and B give -j A -j B, and an empty first tag gives -j
    // B. The order matters: cvs merges the changes leading from the first tag to the second.
    if (IsSwitchOn(options, "CHECKOUT_MERGEBRANCH1") || (secondMerge && !firstTag.empty()))
        AddPair(words, "-j", firstTag);
    if (secondMerge)
        AddPair(words, "-j", options.Lookup("CHECKOUT_MERGETAG2"));
    if (IsSwitchOn(options, "CHECKOUT_USEREVVER"))
        AddPair(words, "-r", options.Lookup("CHECKOUT_GETREVVER"));
    if (IsSwitchOn(options, "CHECKOUT_USEDATEVER"))
        AddPair(words, "-D", options.Lookup("CHECKOUT_GETDATEVER"));
    return words;
}

std::vector<std::string> BuildCommitWords(const CCVSStringMap& options, const std::string& comment) {
    std::vector<std::string> words{"commit", "-m", comment};
    if (IsSwitchOn(options, "COMMIT_FORCED"))
        words.push_back("-f");
    if (IsSwitchOn(options, "COMMIT_CHECKEDITS"))
        words.push_back("-c");
    return words;
}

std::vector<std::string> BuildAddFileWords(const CCVSStringMap& options, int textKind, const std::string& comment,
                                           const std::string& fileName) {
    std::vector<std::string> words{"add"};
    // Any other kind gets no -k word, which leaves the mode to cvs.
    if (textKind == 2)
        words.push_back("-ku");
    else if (textKind == 3)
        words.push_back("-kb");
    AddPair(words, "-m", comment);
    AddBranch(words, options);
    words.push_back(fileName);
    return words;
}

std::vector<std::string> BuildAddDirectoryWords(const CCVSStringMap& options, const std::string& name) {
    std::vector<std::string> words{"add", name};
    AddBranch(words, options);
    return words;
}

std::vector<std::string> SplitPathComponents(const std::string& path, std::string* root) {
    if (root) {
        // The network test goes first, since such a path also passes the single-separator test
        // below.
        if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]))
            *root = "\\\\";
        else if (!path.empty() && IsSeparator(path[0]))
            *root = "\\";
        else
            root->clear();
    }
    std::vector<std::string> components;
    std::string current;
    for (char c : path) {
        if (IsSeparator(c)) {
            // Doubled and trailing separators leave nothing to push: "C:\work\\src\" gives C:,
            // work, src.
            if (!current.empty())
                components.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        components.push_back(current);
    return components;
}

// MoveAside counts attempts up from 0 until a name is free.
std::string MovedAsideName(const std::string& path, int attempt) {
    std::string name = path + ".in-the-way";
    return attempt == 0 ? name : name + "." + std::to_string(attempt);
}
