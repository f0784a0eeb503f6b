// CVSArgs.h - CCVSArgs: the argument vector of one cvs command (global options, command
// word, its options and files), owning a private copy of every text.
#pragma once

#include <string>
#include <vector>

class CCVSArgs {
public:
    CCVSArgs() = default;
    virtual ~CCVSArgs() { Reset(); }
    CCVSArgs(const CCVSArgs&) = delete;
    CCVSArgs& operator=(const CCVSArgs&) = delete;

    // Appends a copy of text; a null text appends a null entry.
    virtual void Add(const char* text);
    void Add(const std::string& text) { Add(text.c_str()); }
    // Inserts a copy of text (not null) at index 0..count.
    void Insert(int index, const char* text);
    void Reset();

    // The entries as the library takes them; null entries pass as null.
    char** GetArgv() { return m_entries.empty() ? nullptr : m_entries.data(); }
    int GetArgc() const { return static_cast<int>(m_entries.size()); }
    const char* GetArg(int index) const { return m_entries[static_cast<size_t>(index)]; }

private:
    static char* Copy(const char* text);
    std::vector<char*> m_entries;
};
