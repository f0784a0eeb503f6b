#include "workcopy/RootText.h"

namespace workcopy {
namespace {

// CVSROOT grammar as far as the password matters:
//   root     = [":" method [";" options] ":"] [user [":" password] "@"] host [":" [port]] path
// A password may itself hold "@", ":" and "/", and a repository path may hold "@", so the
// user part ends at the last "@" that is followed by a host (a text free of "@" up to the
// next "/") and whose user part does not hold the ":/" that ends a host. The password is
// the text between the first ":" of the user part and that "@".
struct PasswordSpan {
    std::size_t colon = std::string::npos; // the ":" before the password
    std::size_t at = std::string::npos;    // the "@" after it
    bool found() const { return colon != std::string::npos; }
};

PasswordSpan FindPassword(const std::string& root) {
    PasswordSpan span;
    std::size_t start = 0;
    if (!root.empty() && root[0] == ':') {
        std::size_t methodEnd = root.find(':', 1);
        if (methodEnd == std::string::npos)
            return span;
        start = methodEnd + 1;
    }
    std::size_t at = root.size();
    while (at > start) {
        at = root.rfind('@', at - 1);
        if (at == std::string::npos || at < start)
            return span;
        std::size_t slash = root.find('/', at + 1);
        bool hostFollows = slash != std::string::npos && slash > at + 1 &&
                           root.find('@', at + 1) > slash;
        std::string user = root.substr(start, at - start);
        if (hostFollows && user.find(":/") == std::string::npos) {
            std::size_t colon = user.find(':');
            if (colon != std::string::npos) {
                span.colon = start + colon;
                span.at = at;
            }
            return span;
        }
    }
    return span;
}

} // namespace

std::string RootPassword(const std::string& root) {
    PasswordSpan span = FindPassword(root);
    return span.found() ? root.substr(span.colon + 1, span.at - span.colon - 1) : std::string();
}

bool RootHasPassword(const std::string& root) {
    return FindPassword(root).found();
}

std::string RootWithoutPassword(const std::string& root) {
    PasswordSpan span = FindPassword(root);
    return span.found() ? root.substr(0, span.colon) + root.substr(span.at) : root;
}

std::string RootWithMaskedPassword(const std::string& root) {
    PasswordSpan span = FindPassword(root);
    return span.found() ? root.substr(0, span.colon + 1) + "******" + root.substr(span.at) : root;
}

} // namespace workcopy
