#include "workcopy/AdminText.h"

#include "workcopy/PathText.h"

#include <cstdio>
#include <cstring>

namespace workcopy {

std::string TextModeBytes(const std::string& raw) {
    std::string text;
    text.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '\x1A')
            break;
        if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')
            continue;
        text += c;
    }
    return text;
}

std::string EntryField(const std::string& line, int field) {
    std::size_t pos = line.find('/');
    for (int i = 0; i < field && pos != std::string::npos; ++i)
        pos = line.find('/', pos + 1);
    if (pos == std::string::npos)
        return std::string();
    std::size_t end = line.find('/', pos + 1);
    return line.substr(pos + 1, end == std::string::npos ? std::string::npos : end - pos - 1);
}

EntryLines ParseEntries(const std::string& contents) {
    EntryLines lines;
    std::size_t start = 0;
    while (start < contents.size()) {
        std::size_t end = contents.find('\n', start);
        std::size_t next = end == std::string::npos ? contents.size() : end + 1;
        if (end == std::string::npos)
            end = contents.size();
        if (end > start && contents[end - 1] == '\r')
            --end;
        std::string line = contents.substr(start, end - start);
        lines[LowerText(EntryField(line, kEntryName))] = std::move(line);
        start = next;
    }
    return lines;
}

bool FirstLine(const std::string& contents, std::size_t bufferSize, std::string* line) {
    if (contents.empty() || bufferSize < 2)
        return false;
    std::size_t end = contents.find('\n');
    std::size_t length = end == std::string::npos ? contents.size() : end;
    if (length > 0 && contents[length - 1] == '\r')
        --length;                // text-mode reading turns CR LF into LF
    if (length + 1 > bufferSize) // the terminator needs its byte too
        return false;
    *line = contents.substr(0, length);
    return true;
}

std::string FormatEntriesTime(int year, int month, int day, int dayOfWeek, int hour, int minute, int second) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (month < 1 || month > 12 || dayOfWeek < 0 || dayOfWeek > 6 || day < 1 || day > 31 || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60 || year < 0 || year > 99999)
        return std::string();
    char text[40];
    std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %d", kDays[dayOfWeek], kMonths[month - 1],
                  day, hour, minute, second, year);
    return text;
}

bool TimestampMatches(const std::string& entryTimestamp, const std::string& fileTime) {
    if (entryTimestamp.size() != fileTime.size())
        return false;
    for (std::size_t i = 0; i < entryTimestamp.size(); ++i) {
        char c = (i == 8 && entryTimestamp[i] == ' ') ? '0' : entryTimestamp[i];
        if (c != fileTime[i])
            return false;
    }
    return true;
}

bool IsMergeTimestamp(const std::string& entryTimestamp) {
    static const char kMarker[] = "Result of merge";
    return entryTimestamp.compare(0, sizeof kMarker - 1, kMarker) == 0;
}

bool JoinProjectRepository(const std::string& rootRepository, const std::string& relative,
                           std::size_t bufferSize, std::string* result) {
    std::size_t skip = relative.find_first_not_of('\\');
    // Like PathAppendA: leading backslashes of the tail are dropped, and an
    // empty tail adds no separator.
    std::string joined =
        skip == std::string::npos ? rootRepository : JoinPath(rootRepository, relative.substr(skip));
    if (joined.size() + 1 > bufferSize)
        return false;
    for (char& c : joined)
        if (c == '\\')
            c = '/';
    std::size_t first = joined.find_first_not_of("\\/.");
    *result = first == std::string::npos ? joined : joined.substr(first);
    return true;
}

TextKind ClassifyTextSample(const unsigned char* bytes, std::size_t count, bool systemSaysUnicode) {
    const bool hasNul = std::memchr(bytes, 0, count) != nullptr;
    if (count >= 2 && ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0xFF && bytes[1] == 0xFE)))
        return kTextKindUnicode;
    // The platform's guess is statistical and takes some 8-bit texts for UTF-16; UTF-16
    // without a byte-order mark always has NUL bytes, an 8-bit text never has one.
    if (count > 0 && systemSaysUnicode && hasNul)
        return kTextKindUnicode;
    if (count >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        return kTextKindText;
    // Bytes of 0x80 and above are letters of a code page or of UTF-8 ("int caf\xE9;"):
    // text that must keep merges, line ends and keywords. Binary needs a clear sign: a NUL
    // or a control byte that no text file holds.
    for (std::size_t i = 0; i < count; ++i) {
        unsigned char c = bytes[i];
        bool control = c < 0x20 || c == 0x7F;
        bool space = c >= 0x09 && c <= 0x0D;
        bool escape = c == 0x1B; // colour codes in logs and build output
        if (control && !space && !escape)
            return kTextKindBinary;
    }
    return kTextKindText;
}

} // namespace workcopy
