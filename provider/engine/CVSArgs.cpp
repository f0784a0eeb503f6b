/*
 * Fills the argument vector with heap copies, so callers need not keep their texts alive; Reset
 * frees them.
 */
#include "engine/CVSArgs.h"

#include <cstring>

char* CCVSArgs::Copy(const char* text) {
    if (!text)
        return nullptr;
    size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

void CCVSArgs::Add(const char* text) {
    m_entries.push_back(Copy(text));
}

void CCVSArgs::Insert(int index, const char* text) {
    // An index equal to the count is valid and appends.
    if (index < 0 || index > GetArgc() || !text)
        return;
    m_entries.insert(m_entries.begin() + index, Copy(text));
}

void CCVSArgs::Reset() {
    for (char* entry : m_entries)
        delete[] entry;
    m_entries.clear();
}
