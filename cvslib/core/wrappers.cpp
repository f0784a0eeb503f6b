#include "wrappers.h"

#include "base.h"
#include "ignore.h"

namespace cvs {
namespace {

// The value of "-k 'b'", "-k b" or "-kb" among a wrapper line's words.
std::string k_option(const std::vector<std::string>& words) {
    std::string mode;
    for (size_t i = 1; i < words.size(); ++i) {
        std::string value;
        if (words[i] == "-k" && i + 1 < words.size())
            value = words[++i];
        else if (starts_with(words[i], "-k"))
            value = words[i].substr(2);
        else
            continue;
        if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
            value = value.substr(1, value.size() - 2);
        mode = value;
    }
    return mode;
}

} // namespace

void WrapperList::add(const std::string& line) {
    std::string text = line;
    for (char& c : text)
        if (c == '\t' || c == '\r')
            c = ' ';
    std::vector<std::string> words;
    for (const std::string& w : split(trim(text), ' '))
        if (!w.empty())
            words.push_back(trim(w));
    if (words.empty() || words[0][0] == '#')
        return;
    std::string mode = k_option(words);
    // A mode that is not a keyword mode (a stray quote, a letter RCS lacks) would
    // make the server refuse the file; such a line sets nothing.
    if (!mode.empty() && mode.find_first_not_of("kvlbo") == std::string::npos)
        modes_.emplace_back(words[0], mode);
}

void WrapperList::add_lines(const std::string& text) {
    for (const std::string& line : split(text, '\n'))
        add(line);
}

std::string WrapperList::keyword_mode(const std::string& name) const {
    for (auto it = modes_.rbegin(); it != modes_.rend(); ++it)
        if (wildcard_match(it->first.c_str(), name.c_str()))
            return it->second;
    return {};
}

} // namespace cvs
