/*
 * Turns sectioned "key=value" text into a map of maps and answers look-ups from it. Parse replaces
 * whatever an earlier call stored, and the look-ups never add entries, so asking for an unknown
 * name leaves the data unchanged.
 */
#include "ui/UpdateReader.h"

namespace {

std::string Trim(const std::string& text) {
    const char* blanks = " \t\r\n\f\v";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace

void CUpdateReader::Parse(const std::string& text) {
    m_sections.clear();
    std::map<std::string, std::string>* section = nullptr;
    size_t start = 0;
    // The "<=" allows one last pass at the end of the text, where a final line feed leaves an
    // empty line that is skipped. A last line without a line feed sets start to size + 1, which
    // ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = Trim(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        if (line[0] == '[') {
            std::string name = line.size() >= 2 ? line.substr(1, line.size() - 2) : std::string();
            // Map elements stay in place when others are added, so this pointer remains valid
            // while the section's lines are read.
            section = &m_sections[name];
            section->clear();
            continue;
        }
        if (!section)
            continue;
        // The first "=" splits the line, so "a=b=c" stores "b=c" under "a". A line without one is
        // stored under the empty key, where a later such line replaces it.
        size_t equals = line.find('=');
        if (equals == std::string::npos)
            (*section)[std::string()] = line;
        else
            (*section)[line.substr(0, equals)] = line.substr(equals + 1);
    }
}

std::string CUpdateReader::GetValue(const std::string& section, const std::string& key) const {
    auto s = m_sections.find(section);
    if (s == m_sections.end())
        return std::string();
    auto k = s->second.find(key);
    return k == s->second.end() ? std::string() : k->second;
}

// Tells a key with an empty value from a missing key, which GetValue answers alike.
bool CUpdateReader::HasValue(const std::string& section, const std::string& key) const {
    auto s = m_sections.find(section);
    return s != m_sections.end() && s->second.count(key) != 0;
}
