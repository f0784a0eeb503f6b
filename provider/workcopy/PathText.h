#pragma once
// Path and name texts taken apart and compared without touching the file system.
//   IsPathSeparator, LastSeparator   "/" and "\" both separate components
//   PathFileNamePart, PathDirectoryPart
//   JoinPath                         one backslash between two texts
//   NamesDevice                      "NUL", "COM1" ... open devices, not files
//   LowerText, UpperText             byte-wise case mapping of the C locale
//   CompareNoCase, EqualNoCase, LessNoCase
//
// Portable: no windows.h, so the rules can be checked natively as well.

#include <cstddef>
#include <string>

namespace workcopy {

inline bool IsPathSeparator(char c) {
    return c == '\\' || c == '/';
}

// Index of the last "/" or "\", or std::string::npos.
std::size_t LastSeparator(const std::string& text);

// The text after the last separator; the whole text when there is none.
std::string PathFileNamePart(const std::string& text);

// The text before the last separator; empty for a three-character drive root
// ("C:\") and for a text without separator.
std::string PathDirectoryPart(const std::string& text);

// head + "\" + tail, without doubling a separator that head already ends with.
// An empty head gives tail alone.
std::string JoinPath(const std::string& head, const std::string& tail);

// Whether the system takes this path for a device rather than a file: a last
// component such as "NUL", "COM1" or "LPT1.txt". Opening one may open a port
// or wait forever on a console, so the file functions refuse them.
bool NamesDevice(const std::string& path);

// A fixed ASCII table rather than the current locale: the map of the Entries
// cache is ordered by this, and an order that changed with the host's
// setlocale() would corrupt it. Identical to tolower/toupper in the C locale.
inline char LowerChar(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
inline char UpperChar(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
std::string LowerText(std::string text);
std::string UpperText(std::string text);

// Byte-wise comparison of the lower-cased texts (unsigned bytes): <0, 0, >0.
int CompareNoCase(const std::string& a, const std::string& b);
inline bool EqualNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}
inline bool LessNoCase(const std::string& a, const std::string& b) {
    return CompareNoCase(a, b) < 0;
}

} // namespace workcopy
