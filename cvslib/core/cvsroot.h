// cvsroot.h - the repository address (CVSROOT) and the pserver password file.
//   CvsRoot          a parsed CVSROOT
//   parse_cvsroot    text to CvsRoot, refusing what could reach ssh as an option
//   scramble         the trivial pserver password encoding
//   PassFile         lookup and update of lines in HOME/.cvspass
#pragma once
#include <optional>
#include <string>

namespace cvs {

struct CvsRoot {
    enum class Method { Pserver, Ext, Server, Local };
    Method method = Method::Local;
    std::string user;     // may be empty
    std::string password; // given inside the CVSROOT text; never shown
    std::string host;
    int port = 0;     // 0: not given
    std::string path; // the repository folder on the server

    // ":pserver:user@host:port/path" - the form stored in .cvspass (no password).
    std::string canonical(int default_port) const;
    // Without the password, for messages.
    std::string display() const;
};

// Throws CvsError with a clear message on an invalid root.
CvsRoot parse_cvsroot(const std::string& text);
// The CVSROOT text without a password written into it ("user:secret@host"),
// the form that may be stored in CVS/Root or shown.
std::string strip_password(const std::string& text);

std::string scramble(const std::string& password);
// Undoes scramble; false for a text that is not in the "A" form.
bool descramble(const std::string& scrambled, std::string& password);

// One .cvspass file held in memory. Lines are "/1 ROOT SCRAMBLED" (the form cvs
// 1.11+ writes) or the older "ROOT SCRAMBLED".
class PassFile {
public:
    explicit PassFile(std::string text) : text_(std::move(text)) {}
    // The scrambled password for a root in its canonical form or the old port-less form.
    std::optional<std::string> find(const std::string& canonical, const std::string& portless) const;
    void store(const std::string& canonical, const std::string& portless, const std::string& scrambled);
    void erase(const std::string& canonical, const std::string& portless);
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

} // namespace cvs
