// UpdateReader.h - the update file the maker publishes: sections of "key=value" lines.
// No windows.h: the reader builds and runs natively too.
//   CUpdateReader  parses the text once and answers (section, key) look-ups
#pragma once

#include <map>
#include <string>

class CUpdateReader {
public:
    // Reads `text` (line feeds; each line trimmed; "#" and ";" lines are comments).
    // Lines before the first "[section]" are ignored; a repeated section starts afresh.
    void Parse(const std::string& text);

    // The value, or empty text when the section or the key is missing.
    std::string GetValue(const std::string& section, const std::string& key) const;
    bool HasValue(const std::string& section, const std::string& key) const;

private:
    std::map<std::string, std::map<std::string, std::string>> m_sections;
};
