// QueryRecords.h - what the repository queries hand to the windows.
//   CCVSRevision  one revision of a file's log
//   CCVSWatcher   one user watching one file, with the actions watched
//   CCVSEditor    one user editing one file
// No windows.h here: the parsers that fill these records build and run natively.
#pragma once

#include <string>

class CCVSRevision {
public:
    CCVSRevision() = default;
    CCVSRevision(std::string revision, bool isHead, bool isLocalBase)
        : m_revision(std::move(revision)), m_isHead(isHead), m_isLocalBase(isLocalBase) {}

    const std::string& GetComment() const { return m_comment; }
    const std::string& GetRevision() const { return m_revision; }
    const std::string& GetDate() const { return m_date; }
    const std::string& GetAuthor() const { return m_author; }
    const std::string& GetBranches() const { return m_branches; }
    bool IsHead() const { return m_isHead; }
    bool IsLocalBase() const { return m_isLocalBase; }

    bool IsValid() const { return !m_revision.empty(); }
    // The working file was fetched from this revision and a newer one exists.
    bool IsAncestor() const { return m_isLocalBase && !m_isHead; }
    // "head 1.3 <date> <author>", "ancestor 1.2 ..." or "1.1 ...".
    std::string GetDisplayText() const {
        std::string text = m_isHead ? "head " : m_isLocalBase ? "ancestor " : "";
        return text + m_revision + " " + m_date + " " + m_author;
    }

    void SetComment(std::string text) { m_comment = std::move(text); }
    void SetDate(std::string text) { m_date = std::move(text); }
    void SetAuthor(std::string text) { m_author = std::move(text); }
    void SetBranches(std::string text) { m_branches = std::move(text); }

private:
    // The log message with its line breaks as line feeds: a message rewritten through the
    // history page must reach the repository as it was.
    std::string m_comment;
    std::string m_revision;
    std::string m_date;
    std::string m_author;
    std::string m_branches;
    bool m_isHead = false;
    bool m_isLocalBase = false;
};

struct CCVSWatcher {
    bool watchesUnedit = false;
    bool watchesEdit = false;
    bool watchesCommit = false;
    std::string user;
    std::string file;
};

struct CCVSEditor {
    std::string file;
    std::string user;
    std::string date;
    std::string host;
    std::string directory; // the editor's working folder, as cvs prints it
};
