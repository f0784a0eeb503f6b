// client.h - one connection to a CVS server and the working-copy side of it.
//   GlobalOptions  the options before the command word
//   Client         connects, authenticates, sends requests and files, and applies
//                  the server's responses to the working copy
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base.h"
#include "cvsroot.h"
#include "entries.h"
#include "host.h"
#include "stream.h"
#include "sys.h"

namespace cvs {

struct GlobalOptions {
    std::string root_text;   // -d, else CVSROOT, else CVS/Root
    bool quiet = false;      // -q
    bool very_quiet = false; // -Q
    bool trace = false;      // -t
    bool read_only = false;  // -r or CVSREAD
    bool no_change = false;  // -n
    int compression = 0;     // -z
    std::string editor;      // -e: the log message editor
};

// How a file of the working copy is described to the server.
enum class SendMode {
    Contents,   // Modified with the file, for commands that need the text
    IsModified, // only whether it changed (log, editors, admin, ...)
    EntryOnly,  // the entry alone: the server takes the file for lost and sends it whole
};

class Client {
public:
    Client(Host& host, const GlobalOptions& options, const std::string& command, const std::string& program);
    ~Client();

    const CvsRoot& root() const { return root_; }
    const std::string& root_text() const { return root_text_; }
    Host& host() { return host_; }
    const GlobalOptions& options() const { return options_; }
    const std::string& command() const { return command_; }

    // Opens the connection and does the protocol start-up.
    void connect();
    // For login: authenticates with the given password and stops there.
    void verify_login(const std::string& password);
    // CVS_GETPASS, else a password in the CVSROOT, else HOME/.cvspass, else "".
    std::string password_for_connect();
    int pserver_port();
    std::string pass_file_path();
    void close();
    bool supports(const std::string& request) const { return valid_requests_.count(request) > 0; }

    // Requests. Lines are buffered until a command needs an answer.
    void send_line(const std::string& line);
    void send_raw(const std::string& data) { writer_.write(data); }
    void argument(const std::string& text); // Argument / Argumentx for line breaks
    // Sends the command and applies the responses; true for "ok", false for "error".
    bool run(const std::string& request);

    // The working copy side.
    std::string repository_of(const std::string& dir); // from CVS/Repository, absolute on the server
    void send_directory(const std::string& dir);       // with the folder's pending notifications
    void send_cwd_as_root();                           // "Directory ." naming the repository root
    // listed: the file's facts from a listing of its folder, when one was made.
    void send_file(const std::string& dir, const std::string& name, SendMode mode, bool force,
                   const sys::FileInfo* listed = nullptr);
    void send_tree(const std::string& dir, bool recursive, SendMode mode, bool force = false);
    // Sends the state of the named files and folders (or of "." when none) and
    // then one Argument per name.
    void send_files(const std::vector<std::string>& names, bool recursive, SendMode mode, bool force = false);

    EntriesFile& entries(const std::string& dir);
    // Records a file time written into Entries (see wait_for_clock).
    void note_stamp(int64_t t) {
        if (t > latest_stamp_)
            latest_stamp_ = t;
    }
    void wait_for_clock();
    void save_entries();
    bool crlf() const { return crlf_; }
    std::string read_working_file(const std::string& path, bool binary);
    bool is_unchanged(const std::string& path, const Entry& e);
    static bool stamp_matches(const sys::FileInfo& info, const Entry& e);

    // Response hooks for particular commands.
    bool print_files = false;         // update -p, checkout -p
    bool capture_output = false;      // collect M text instead of printing it
    bool leave_working_copy = false;  // ls: the listing never touches local files
    bool save_modified_aside = false; // update -C: copy local edits aside first
    bool trust_replacements = false;  // commit: the server saw every sent file
    bool report_unknown = false;      // update: name files cvs does not know ("? name")
    // update -u: a patch that does not apply, or a file whose checksum is wrong,
    // leaves the file as it was and is listed in refetch, to be asked for whole;
    // otherwise it fails the command.
    bool refetch_on_failure = false;
    std::vector<std::string> refetch;
    std::vector<std::string> ignore_patterns; // update -I: names not to report
    bool exporting = false;           // export: the files alone, no CVS folders or entries
    std::string captured;
    std::vector<std::string> module_expansions;
    std::vector<std::string> edit_files;    // Edit-file: the edits the server recorded (edit -c)
    std::vector<std::string> wrapper_lines; // Wrapper-rcsOption: the server's cvswrappers
    bool name_root_in_hints = false;        // import's merge hint names the root given with -d
    std::set<std::string> touched_dirs;

    // The repository folder relative to the root, from an absolute or relative server path.
    std::string relative_repository(const std::string& server_path) const;
    std::vector<std::string> working_folders_below(); // of ".", sorted
    // Of the names found in dir, those it does not list and nothing ignores, sorted.
    std::vector<std::string> unknown_names(const std::string& dir, const std::vector<Entry>& listed,
                                           std::vector<std::string> names);
    void ensure_local_dir(const std::string& local_dir, const std::string& repo_dir);

private:
    void handshake();
    void authenticate(bool verify_only);
    void apply(const Response& r);
    void send_pending_notifications(const std::string& dir);
    // names: what the folder holds.
    void send_questionable(const std::string& dir, const std::vector<Entry>& listed,
                           std::vector<std::string> names);
    Entry checked_file_entry(const Response& r, size_t min_lines);
    bool usable_subfolder(const std::string& path);
    static int leading_dotdots(const std::string& path);

    void apply_file_update(const Response& r);
    // The text of the local file with the patch of the last response applied (as
    // the server sees it: LF line ends), or nullopt when it does not apply.
    std::optional<std::string> patched_text(const std::string& path, bool binary);
    void file_update_failed(const std::string& path, const std::string& why);
    void print_file(bool binary);
    void apply_checked_in(const Response& r, bool new_entry);
    // replacement: where the file's new content lies, or null for a removal.
    static std::string shown_path(const Response& r, const std::string& name);
    void keep_local_work(const std::string& local, const std::string& name, const std::string* replacement);
    std::string local_dir_of(const Response& r);
    void check_abort();
    int timeout_seconds(); // CVSLIB_TIMEOUT, else 300: how long a connect may take
    void apply_timeout();
    // Makes stream_ the connection of the reader, the writer and the abort hook.
    void use_stream();
    // Runs step; a failure (not an abort) becomes "Error connecting to <where>: <reason>".
    template <typename Step> void naming_connect_errors(const std::string& where, Step step) {
        try {
            step();
        } catch (const Aborted&) {
            throw;
        } catch (const CvsError& e) {
            throw CvsError("Error connecting to " + where + ": " + e.what());
        }
    }
    void write_mt(const std::string& arg);
    void write_out(const std::string& text);
    // The "U name" line of an updated file waits for the file response that
    // follows it, which may turn it into "C name" (see apply_file_update).
    void flush_updated_line();
    // Before a copy is kept aside as dir/backup, an earlier copy of that name moves
    // on to backup-1 (or -2, ...), so no backup ever overwrites another.
    static void make_room_for_backup(const std::string& dir, const std::string& backup);

    Host& host_;
    GlobalOptions options_;
    std::string command_;
    std::string program_;
    CvsRoot root_;
    std::string root_text_;
    std::unique_ptr<Stream> stream_;
    BufferedWriter writer_{nullptr};
    ResponseReader reader_{nullptr};
    std::set<std::string> valid_requests_;
    std::map<std::string, EntriesFile> entries_;
    std::map<std::string, std::string> sent_modified_; // path -> revision sent as Modified
    std::set<std::string> sent_unchanged_;
    std::string copied_aside_;            // the file a Copy-file just saved
    std::set<std::string> saved_aside_;   // files already copied aside by update -C
    std::set<std::string> refetching_;    // files whose patch failed, asked for whole
    std::set<std::string> written_;       // files this command wrote from the server's text
    int copies_set_aside_ = 0;            // files update -C has written, so a listing is stale
    std::set<std::string> known_dirs_;    // local folders known to have CVS/ (a cache)
    std::set<std::string> notified_dirs_; // folders whose CVS/Notify went out already
    std::string pending_mode_;
    std::string pending_checksum_;
    int64_t pending_mtime_ = -1;
    std::string mt_line_;
    bool in_updated_ = false;     // between "MT +updated" and "MT -updated"
    bool in_merge_hint_ = false;  // between "MT +importmergecmd" and "MT -importmergecmd"
    std::string updated_text_;    // the group's text ("U ") before the name
    std::string updated_fname_;   // the name of that group, "" when none waits
    int max_dotdot_ = 0; // the levels above "." the command's names reach
    bool crlf_ = false;
    bool failed_ = false;
    int64_t latest_stamp_ = -1;
};

} // namespace cvs
