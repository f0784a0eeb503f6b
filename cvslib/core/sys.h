// sys.h - what the core needs from the operating system, implemented once for
// POSIX (platform/posix_*.cpp) and once for Win32 (platform/win32_*.cpp).
//   FileInfo     the facts of one file that the working copy cares about
//   connect_tcp  a socket stream to host:port
//   spawn        a child process with its standard input and output as a stream
// Paths use '/' (Win32 accepts it) and are relative to the current directory.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "stream.h"

namespace cvs {
namespace sys {

struct FileInfo {
    bool exists = false;
    bool is_dir = false;
    bool writable = false;
    bool executable = false;
    // A symbolic link (on Windows, any reparse point); the other facts are those
    // of what it points to.
    bool is_link = false;
    int64_t mtime = 0; // seconds since 1970, UTC
    uint64_t size = 0;
};

FileInfo stat(const std::string& path);
bool read_file(const std::string& path, std::string& out);
// Replaces an existing file by writing a temporary name in the same folder and
// renaming it over path, so the old content stays whole until the new one is;
// a new file is written in place (nothing can be lost, and a create and a rename
// cost twice a create on Windows). mtime < 0 leaves the time of writing.
void write_file_atomic(const std::string& path, const std::string& data, bool writable, bool executable,
                       int64_t mtime);

// The same, written piece by piece, so a file of any size passes through a small
// buffer. Until commit() nothing replaces the file at path; dropped before that,
// the pieces written so far are removed again (a cut connection leaves the old
// file whole, and no partial new one).
class FileWriter {
public:
    virtual ~FileWriter() = default;
    virtual void write(const char* data, size_t size) = 0;
    // Where the pieces written so far lie (to compare them before committing).
    virtual const std::string& written_path() const = 0;
    virtual void commit(bool writable, bool executable, int64_t mtime) = 0;
};
std::unique_ptr<FileWriter> begin_file(const std::string& path);

class FileReader {
public:
    virtual ~FileReader() = default;
    // Up to size bytes; 0 at the end. Throws CvsError when the read fails.
    virtual size_t read(char* buffer, size_t size) = 0;
};
// Null when the file cannot be opened.
std::unique_ptr<FileReader> open_file(const std::string& path);
// The same for a file holding secrets (the password file): always through a
// temporary name, readable and writable by this user alone, whatever the umask,
// the folder or the file it replaces allowed (POSIX mode 0600; on Windows an
// access list that names only the user and inherits nothing).
void write_private_file(const std::string& path, const std::string& data);
void make_dirs(const std::string& path);
bool remove_file(const std::string& path);
bool remove_dir(const std::string& path);                         // an empty folder
void rename_file(const std::string& from, const std::string& to); // replaces to
void set_writable(const std::string& path, bool writable);
std::vector<std::string> list_dir(const std::string& path); // names, without . and ..
std::string current_dir();                                  // absolute, with '/' separators
std::string host_name();
std::string user_name(); // the login name of this process's user
int64_t now();
void sleep_ms(int ms);

struct DirEntry {
    std::string name;
    FileInfo info; // as stat() of the entry's path would give it
};
// The folder's names with their facts in one pass: on Windows the listing
// carries them already, so describing a folder of n files costs one query, not
// n + 1 (each of which pays for path translation under Wine).
std::vector<DirEntry> list_dir_info(const std::string& path);

// False for a name this system would not store as given: on Windows the device
// names (CON, AUX, COM1, ... with any extension) and names ending in a dot or a
// blank, which Windows trims (so "CVS." would reach the CVS folder).
bool name_allowed(const std::string& name);

// True where text files get CR LF in the working copy.
bool native_crlf();

// True where "\\" separates folders in a path the user types (Windows); elsewhere
// it is an ordinary character of a file name.
bool backslash_separates();

// Gives up (throwing Aborted) soon after cancelled() turns true, so an abort does
// not wait for the system's connect timeout on a host that never answers, and
// fails once timeout_seconds have passed without an answer.
std::unique_ptr<Stream> connect_tcp(const std::string& host, int port, const std::function<bool()>& cancelled,
                                    int timeout_seconds);
// argv[0] is the program: a full path, or a name searched in the full-path folders of PATH
// only, never in the current folder (program_search.h).
std::unique_ptr<Stream> spawn(const std::vector<std::string>& argv);
// Starts the program (found as for spawn) on this process's own console and
// standard handles and waits for it to end: its exit status.
int run_and_wait(const std::vector<std::string>& argv);

// A new file in the system's folder for temporary files, readable and writable by
// this user alone, holding data: its path.
std::string new_private_file(const std::string& prefix, const std::string& data);

// The editor a user of this system expects when none is named ("vi", "notepad").
const char* default_editor();

} // namespace sys
} // namespace cvs
