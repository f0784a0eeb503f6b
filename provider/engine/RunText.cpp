/*
 * Turns raw cvs arguments and output into text fit for people. The echo hides passwords in a
 * CVSROOT before the command line is shown, and the error extraction picks the server's and the
 * abort message out of mixed output, using the trimming helper. The functions keep no state.
 */
#include "engine/RunText.h"

#include "workcopy/RootText.h"

#include <cstring>

namespace {
const char kWhiteSpace[] = " \t\r\n\v\f";
} // namespace

std::string TrimText(const std::string& text) {
    size_t first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string::npos)
        return std::string();
    // Cannot fail here, since a non-blank character was found above: " ab " gives first 1, last 2
    // and a length of 2.
    size_t last = text.find_last_not_of(kWhiteSpace);
    return text.substr(first, last - first + 1);
}

std::string FileNameOf(const std::string& path) {
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string MaskCvsRootPassword(const std::string& cvsroot) {
    return workcopy::RootWithMaskedPassword(cvsroot);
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
        // A bare "-d" is too short for the joined form above, so it only marks the next argument
        // as the root to mask.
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
    // Looks for the abort marker only after the server marker, so the server's words can be cut
    // off where the abort text begins.
    size_t aborted = output.find(kAborted, server == std::string::npos ? 0 : server + 1);
    if (server == std::string::npos && aborted == std::string::npos)
        return errors;

    std::string result;
    // The abort text comes first: "cvs server: no module" followed by "cvs [checkout aborted]:
    // stop" gives "stop : no module".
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
