/*
 * Splits, joins and compares path texts as plain bytes, with LastSeparator under both part
 * functions and the ASCII case mapping under both the device check and the comparison.
 */
#include "workcopy/PathText.h"

namespace workcopy {

std::size_t LastSeparator(const std::string& text) {
    return text.find_last_of("\\/");
}

std::string PathFileNamePart(const std::string& text) {
    std::size_t sep = LastSeparator(text);
    return sep == std::string::npos ? text : text.substr(sep + 1);
}

std::string PathDirectoryPart(const std::string& text) {
    // A drive root has no directory part: without this case "C:\" would give "C:", which means the
    // current directory of that drive.
    if (text.size() == 3 && text[1] == ':' && IsPathSeparator(text[2]))
        return std::string();
    std::size_t sep = LastSeparator(text);
    return sep == std::string::npos ? std::string() : text.substr(0, sep);
}

std::string JoinPath(const std::string& head, const std::string& tail) {
    if (head.empty())
        return tail;
    if (IsPathSeparator(head.back()))
        return head + tail;
    return head + '\\' + tail;
}

bool NamesDevice(const std::string& text) {
    std::string base = LowerText(PathFileNamePart(text));
    // Only the text before the first dot counts, less trailing blanks: "NUL .tar.gz" becomes "nul"
    // and so names a device.
    base = base.substr(0, base.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    static const char* const kDevices[] = {"con", "prn", "aux", "nul", "conin$", "conout$"};
    for (const char* device : kDevices)
        if (base == device)
            return true;
    bool numbered = base.size() == 4 && (base.compare(0, 3, "com") == 0 || base.compare(0, 3, "lpt") == 0);
    return numbered && base[3] >= '0' && base[3] <= '9';
}

std::string LowerText(std::string text) {
    for (char& c : text)
        c = LowerChar(c);
    return text;
}

std::string UpperText(std::string text) {
    for (char& c : text)
        c = UpperChar(c);
    return text;
}

int CompareNoCase(const std::string& a, const std::string& b) {
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Compared unsigned, so bytes from 0x80 up sort after ASCII even where char is signed.
        unsigned char ca = static_cast<unsigned char>(LowerChar(a[i]));
        unsigned char cb = static_cast<unsigned char>(LowerChar(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // When one text begins the other, the shorter sorts first: "ab" against "abc" gives -1.
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

} // namespace workcopy
