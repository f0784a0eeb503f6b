// CVSStringMap.h - CCVSStringMap: a table from names to texts. An absent name reads as
// the empty text. The context keeps two: its run environment and its command options.
#pragma once

#include <string>
#include <unordered_map>

class CCVSStringMap {
public:
    // A null value stores the empty text.
    void Set(const std::string& name, const char* value) { m_entries[name] = value ? value : ""; }
    void Set(const std::string& name, const std::string& value) { m_entries[name] = value; }
    void Remove(const std::string& name) { m_entries.erase(name); }
    // The stored text, or "" when there is none; never null. Valid until the entry changes.
    const char* Lookup(const std::string& name) const {
        auto found = m_entries.find(name);
        return found == m_entries.end() ? "" : found->second.c_str();
    }
    bool Contains(const std::string& name) const { return m_entries.count(name) != 0; }
    void RemoveAll() { m_entries.clear(); }
    size_t GetCount() const { return m_entries.size(); }

private:
    std::unordered_map<std::string, std::string> m_entries;
};
