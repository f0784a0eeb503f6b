#include "engine/RunText.h"

#include <cstring>

namespace {
const char kWhiteSpace[] = " \t\r\n\v\f";
} // namespace

std::string TrimText(const std::string& text) {
    size_t first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string::npos)
        return std::string();
    size_t last = text.find_last_not_of(kWhiteSpace);
    return text.substr(first, last - first + 1);
}

std::string FileNameOf(const std::string& path) {
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string MaskCvsRootPassword(const std::string& cvsroot) {
    // [:method:][user[:password]@]host[:port]:/path - the password sits between the first
    // colon after the method and the last "@" before the path.
    size_t start = 0;
    if (!cvsroot.empty() && cvsroot[0] == ':') {
        size_t methodEnd = cvsroot.find(':', 1);
        if (methodEnd == std::string::npos)
            return cvsroot;
        start = methodEnd + 1;
    }
    // The repository path begins at the first "/": an "@" there is part of the path.
    size_t pathStart = cvsroot.find('/', start);
    size_t at = cvsroot.rfind('@', pathStart == std::string::npos ? std::string::npos : pathStart);
    if (at == std::string::npos || at < start)
        return cvsroot;
    size_t colon = cvsroot.find(':', start);
    if (colon == std::string::npos || colon > at)
        return cvsroot;
    return cvsroot.substr(0, colon + 1) + "******" + cvsroot.substr(at);
}

std::string FormatCommandEcho(const std::vector<const char*>& args) {
    std::string echo = "cvs";
    bool rootFollows = false;
    for (const char* arg : args) {
        std::string text = arg ? arg : "";
        if (rootFollows)
            text = MaskCvsRootPassword(text);
        else if (text.size() > 2 && text.compare(0, 2, "-d") == 0)
            text = "-d" + MaskCvsRootPassword(text.substr(2));
        rootFollows = text == "-d";
        echo += ' ';
        echo += text;
    }
    echo += '\n';
    return echo;
}

std::string ExtractErrorText(const std::string& output, const std::string& errors) {
    static const char kServer[] = "cvs server:";
    static const char kAborted[] = "cvs [checkout aborted]:";
    size_t server = output.find(kServer);
    size_t aborted = output.find(kAborted, server == std::string::npos ? 0 : server + 1);
    if (server == std::string::npos && aborted == std::string::npos)
        return errors;

    std::string result;
    if (aborted != std::string::npos)
        result = TrimText(output.substr(aborted + std::strlen(kAborted)));
    if (server != std::string::npos) {
        size_t from = server + std::strlen(kServer);
        // Without an abort marker after it, the server's words run to the end of the output.
        size_t to = aborted == std::string::npos ? output.size() : aborted;
        result += " : ";
        result += TrimText(output.substr(from, to > from ? to - from : 0));
    }
    return result;
}
