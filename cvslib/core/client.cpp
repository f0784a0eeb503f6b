#include "client.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "base.h"
#include "ignore.h"
#include "md5.h"
#include "rcs_diff.h"
#include "sys.h"
#include "timefmt.h"
#include "zstream.h"

namespace cvs {
namespace {

void append_crlf(std::string& out, const char* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n')
            out += '\r';
        out += data[i];
    }
}

// Hands a file's bytes on to the working file as it is kept here (where text
// files have CR LF, every line feed of a text file gains its carriage return),
// gathered into writes of a useful size whatever pieces the connection gives.
class WorkingFileSink {
public:
    WorkingFileSink(sys::FileWriter& file, bool crlf) : file_(file), crlf_(crlf) {}
    void write(const char* data, size_t size) {
        if (crlf_)
            append_crlf(pending_, data, size);
        else
            pending_.append(data, size);
        if (pending_.size() >= kWrite)
            finish();
    }
    void finish() {
        file_.write(pending_.data(), pending_.size());
        pending_.clear();
    }

private:
    static constexpr size_t kWrite = 1 << 16;
    sys::FileWriter& file_;
    bool crlf_;
    std::string pending_;
};

// Reads both files in pieces: a large file costs no more memory than a small one.
bool same_content(const std::string& a, const std::string& b) {
    auto ra = sys::open_file(a), rb = sys::open_file(b);
    if (!ra || !rb)
        return false;
    const size_t kPiece = 1 << 16;
    std::unique_ptr<char[]> pa(new char[kPiece]), pb(new char[kPiece]);
    for (;;) {
        size_t na = ra->read(pa.get(), kPiece);
        size_t nb = 0;
        while (nb < na) {
            size_t got = rb->read(pb.get() + nb, na - nb);
            if (got == 0)
                return false;
            nb += got;
        }
        if (na == 0)
            return rb->read(pb.get(), 1) == 0;
        if (std::memcmp(pa.get(), pb.get(), na) != 0)
            return false;
    }
}

// False when from cannot be read.
bool copy_file(const std::string& from, const std::string& to, bool writable, bool executable, int64_t mtime) {
    auto in = sys::open_file(from);
    if (!in)
        return false;
    auto out = sys::begin_file(to);
    const size_t kPiece = 1 << 16;
    std::unique_ptr<char[]> piece(new char[kPiece]);
    while (size_t got = in->read(piece.get(), kPiece))
        out->write(piece.get(), got);
    out->commit(writable, executable, mtime);
    return true;
}

std::string from_crlf(const std::string& data) {
    std::string out;
    out.reserve(data.size());
    for (size_t i = 0; i < data.size(); ++i) {
        if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n')
            continue;
        out += data[i];
    }
    return out;
}

// "u=rw,g=r,o=r": the owner's part decides writability and execution here.
void parse_mode(const std::string& mode, bool& writable, bool& executable) {
    writable = false;
    executable = false;
    for (const std::string& part : split(mode, ',')) {
        if (starts_with(part, "u=")) {
            writable = part.find('w') != std::string::npos;
            executable = part.find('x') != std::string::npos;
        }
    }
}

std::string mode_text(const sys::FileInfo& info) {
    std::string u = "u=r";
    if (info.writable)
        u += "w";
    if (info.executable)
        u += "x";
    return u + ",g=r,o=r";
}

std::string strip_slash(std::string s) {
    while (!s.empty() && s.back() == '/')
        s.pop_back();
    if (s == ".")
        s.clear();
    if (starts_with(s, "./"))
        s = s.substr(2);
    return s;
}

} // namespace

Client::Client(Host& host, const GlobalOptions& options, const std::string& command,
               const std::string& program)
    : host_(host), options_(options), command_(command), program_(program) {
    root_ = parse_cvsroot(options.root_text);
    // Like cvs, a root without a user name means the user running the command.
    if (root_.user.empty() && root_.method == CvsRoot::Method::Pserver)
        root_.user = sys::user_name();
    // The working copy never keeps a password that was written into the CVSROOT.
    root_text_ = strip_password(options.root_text);
    auto unix_lf = host_.env("CVSUSEUNIXLF");
    crlf_ = sys::native_crlf() && !(unix_lf && *unix_lf == "1");
}

Client::~Client() {
    try {
        save_entries();
        wait_for_clock();
    } catch (...) {
    }
    host_.set_active_stream(nullptr);
    if (stream_) {
        try {
            stream_->close();
        } catch (...) {
        }
    }
}

void Client::check_abort() {
    if (host_.aborted())
        throw Aborted();
}

std::string Client::pass_file_path() {
    auto home = host_.env("HOME");
    if (!home)
        throw CvsError("could not find out home directory (HOME is not set)");
    return path_join(*home, ".cvspass");
}

// The port of the CVSROOT, else CVS_PSERVER_PORT, else 2401.
int Client::pserver_port() {
    if (root_.port)
        return root_.port;
    uint64_t value = 0;
    auto text = host_.env("CVS_PSERVER_PORT");
    return text && parse_length(*text, 65535, value) && value ? static_cast<int>(value) : 2401;
}

std::string Client::password_for_connect() {
    if (auto pass = host_.env("CVS_GETPASS"))
        return *pass;
    if (!root_.password.empty())
        return root_.password;
    auto home = host_.env("HOME");
    if (home) {
        std::string text;
        if (sys::read_file(path_join(*home, ".cvspass"), text)) {
            PassFile file(text);
            CvsRoot portless = root_;
            portless.port = 0;
            if (auto found = file.find(root_.canonical(pserver_port()), portless.display())) {
                std::string clear;
                if (descramble(*found, clear))
                    return clear;
            }
        }
    }
    return {};
}

int Client::timeout_seconds() {
    uint64_t seconds = 300;
    if (auto text = host_.env("CVSLIB_TIMEOUT")) {
        uint64_t value = 0;
        if (parse_length(*text, 86400, value) && value > 0)
            seconds = value;
    }
    return static_cast<int>(seconds);
}

// Waiting on an open connection has no limit unless CVSLIB_TIMEOUT sets one: a
// working server may be silent for minutes (preparing a large file), the host's
// abort ends any wait at once, and a dead peer is noticed all the same (the
// pipe closes with its process; a socket's keepalive probes fail).
void Client::apply_timeout() {
    bool chosen = host_.env("CVSLIB_TIMEOUT").has_value();
    stream_->set_idle_timeout(chosen ? timeout_seconds() : 0);
}

void Client::connect() {
    check_abort();
    std::string where, missing_root, exec_failure;
    naming_connect_errors(where, [&] {
        stream_ = host_.connection_override();
        if (!stream_)
            switch (root_.method) {
            case CvsRoot::Method::Pserver: {
                int port = pserver_port();
                where = root_.host + ":" + std::to_string(port);
                if (options_.trace)
                    host_.err(" -> connecting to " + where + "\n");
                stream_ = sys::connect_tcp(root_.host, port, [this] { return host_.aborted(); }, timeout_seconds());
                break;
            }
            case CvsRoot::Method::Ext:
            case CvsRoot::Method::Server: {
                std::string rsh = host_.env("CVS_RSH").value_or("ssh");
                std::string server = host_.env("CVS_SERVER").value_or("cvs");
                std::vector<std::string> argv{rsh, root_.host};
                if (!root_.user.empty()) {
                    argv.push_back("-l");
                    argv.push_back(root_.user);
                }
                argv.push_back(server);
                argv.push_back("server");
                where = root_.host;
                if (options_.trace)
                    host_.err(" -> starting " + rsh + " for " + root_.host + "\n");
                stream_ = sys::spawn(argv);
                break;
            }
            case CvsRoot::Method::Local: {
                // The repository is on this machine: like cvs, name the one that is
                // not there rather than what the server makes of it.
                if (command_ != "init" && !sys::stat(path_join(root_.path, "CVSROOT")).is_dir) {
                    missing_root = path_join(root_.path, "CVSROOT");
                    return;
                }
                where = "local server";
                // As with cvs, CVS_SERVER names the server program for :fork: too.
                std::string server = host_.env("CVS_SERVER").value_or(program_.empty() ? "cvs" : program_);
                try {
                    stream_ = sys::spawn({server, "server"});
                } catch (const Aborted&) {
                    throw;
                } catch (const CvsError& e) {
                    // Said as cvs says it: the program, then why it did not start.
                    std::string why = e.what();
                    size_t colon = why.rfind(": ");
                    exec_failure = "cannot exec " + server + ": " +
                                   (colon == std::string::npos ? why : why.substr(colon + 2));
                    return;
                }
                break;
            }
            }
    });
    if (!missing_root.empty())
        throw CvsError(missing_root + ": No such file or directory");
    if (!exec_failure.empty())
        throw CvsError(exec_failure);
    use_stream();
    if (root_.method == CvsRoot::Method::Pserver) {
        authenticate(false);
        handshake();
        return;
    }
    // A server program that could not start shows up as a pipe that breaks here.
    naming_connect_errors(where, [&] { handshake(); });
}

void Client::verify_login(const std::string& password) {
    int port = pserver_port();
    std::string where = root_.host + ":" + std::to_string(port);
    naming_connect_errors(where, [&] {
        stream_ = host_.connection_override();
        if (!stream_)
            stream_ = sys::connect_tcp(root_.host, port, [this] { return host_.aborted(); }, timeout_seconds());
    });
    use_stream();
    root_.password = password;
    authenticate(true);
}

void Client::use_stream() {
    apply_timeout();
    host_.set_active_stream(stream_.get());
    writer_.set_stream(stream_.get());
    reader_.set_stream(stream_.get());
}

void Client::authenticate(bool verify_only) {
    std::string user = root_.user;
    const char* kind = verify_only ? "VERIFICATION" : "AUTH";
    std::string password = verify_only ? root_.password : password_for_connect();
    writer_.write(std::string("BEGIN ") + kind + " REQUEST\n" + root_.path + "\n" + user + "\n" +
                  scramble(password) + "\nEND " + kind + " REQUEST\n");
    writer_.flush();
    std::string messages;
    for (;;) {
        check_abort();
        std::string line = reader_.next_line(4096);
        if (line == "I LOVE YOU")
            return;
        if (starts_with(line, "E ")) {
            messages += line.substr(2) + "\n";
            continue;
        }
        std::string reason = "authorization failed: server " + root_.host + " rejected access to " +
                             root_.path + " for user " + user;
        if (starts_with(line, "error ")) {
            std::string text = line.substr(6);
            size_t blank = text.find(' ');
            text = blank == std::string::npos ? std::string() : trim(text.substr(blank + 1));
            if (!text.empty())
                reason += " (" + text + ")";
        } else if (line != "I HATE YOU") {
            reason = "unrecognized auth response from " + root_.host + ": " + line.substr(0, 80);
        }
        if (!messages.empty())
            host_.err(messages);
        // The login command reports the bare rejection; every other command says how
        // to fix it, in the words the provider looks for.
        if (verify_only)
            throw CvsError(reason);
        throw CvsError(reason + "\ncvs [" + command_ +
                       " aborted]: " + (password.empty() ? "used empty password; " : "") +
                       "try \"cvs login\" with a real password");
    }
}

void Client::handshake() {
    // init creates the root, so there is none to name yet (cvs sends none either).
    if (command_ != "init")
        send_line("Root " + root_.path);
    send_line(std::string("Valid-responses ") + valid_responses());
    send_line("valid-requests");
    writer_.flush();
    for (;;) {
        check_abort();
        Response r = reader_.next();
        if (r.name == "Valid-requests") {
            for (const std::string& name : split(r.arg, ' '))
                if (!name.empty())
                    valid_requests_.insert(name);
        } else if (r.name == "ok") {
            break;
        } else if (r.name == "error") {
            throw CvsError("server refused the connection: " + trim(r.arg));
        } else {
            apply(r);
        }
    }
    if (supports("UseUnchanged"))
        send_line("UseUnchanged");
    if (options_.quiet && supports("Global_option"))
        send_line("Global_option -q");
    if (options_.very_quiet && supports("Global_option"))
        send_line("Global_option -Q");
    if (options_.no_change && supports("Global_option"))
        send_line("Global_option -n");
    if (options_.compression > 0 && supports("Gzip-stream")) {
        send_line("Gzip-stream " + std::to_string(options_.compression));
        writer_.flush();
        std::unique_ptr<Stream> raw = std::move(stream_);
        stream_ = make_zstream(std::move(raw), options_.compression, reader_.take_buffered());
        host_.set_active_stream(stream_.get());
        writer_.set_stream(stream_.get());
        reader_.set_stream(stream_.get());
    }
}

// A file changed later in the same second as its Entries time would look
// unchanged; like cvs, wait until the clock has passed every time we recorded.
void Client::wait_for_clock() {
    for (int i = 0; i < 30 && latest_stamp_ >= sys::now(); ++i) {
        if (host_.aborted())
            return;
        sys::sleep_ms(50);
    }
    latest_stamp_ = -1;
}

void Client::close() {
    save_entries();
    wait_for_clock();
    host_.set_active_stream(nullptr);
    if (stream_) {
        try {
            writer_.flush();
        } catch (...) {
        }
        stream_->close();
        stream_.reset();
    }
}

void Client::send_line(const std::string& line) {
    writer_.write(line.data(), line.size());
    writer_.write("\n", 1);
}

void Client::argument(const std::string& text) {
    std::vector<std::string> lines = split(text, '\n');
    send_line("Argument " + lines[0]);
    for (size_t i = 1; i < lines.size(); ++i)
        send_line("Argumentx " + lines[i]);
}

bool Client::run(const std::string& request) {
    send_line(request);
    writer_.flush();
    failed_ = false;
    for (;;) {
        check_abort();
        Response r = reader_.next();
        if (r.name == "ok")
            break;
        if (r.name == "error") {
            std::string text = r.arg;
            size_t blank = text.find(' ');
            text = blank == std::string::npos ? std::string() : trim(text.substr(blank + 1));
            if (!text.empty())
                host_.err("cvs [" + command_ + " aborted]: " + text + "\n");
            failed_ = true;
            break;
        }
        apply(r);
    }
    flush_updated_line();
    // A last line without a newline (update -p of such a file) ends as "MT text"
    // with no "MT newline" after it; like cvs, it is printed as it is.
    if (!mt_line_.empty()) {
        write_out(mt_line_);
        mt_line_.clear();
    }
    save_entries();
    return !failed_;
}

std::string Client::relative_repository(const std::string& server_path) const {
    std::string p = strip_slash(server_path);
    std::string rootp = strip_slash(root_.path);
    if (p == rootp)
        return ".";
    if (starts_with(p, rootp + "/"))
        return p.substr(rootp.size() + 1);
    if (!p.empty() && p[0] == '/')
        throw ProtocolError("protocol error: the server named a folder outside the repository");
    return p.empty() ? "." : p;
}

std::string Client::repository_of(const std::string& dir) {
    // Sent as CVS/Repository holds it, relative to the root or absolute, the way
    // cvs sends it (an absolute form changes how "update -d" sees new folders).
    std::string repo = read_admin_line(dir, "Repository");
    if (repo.empty() || repo == ".")
        return root_.path;
    return repo;
}

void Client::send_directory(const std::string& dir) {
    send_line("Directory " + (dir.empty() ? std::string(".") : dir));
    send_line(repository_of(dir.empty() ? "." : dir));
    std::string tag = read_admin_line(dir.empty() ? "." : dir, "Tag");
    if (!tag.empty())
        send_line("Sticky " + tag);
    if (sys::stat(admin_path(dir.empty() ? "." : dir, "Entries.Static")).exists)
        send_line("Static-directory");
    send_pending_notifications(dir.empty() ? "." : dir);
}

// Edits and unedits not yet confirmed by a server (CVS/Notify) go with the next
// command that names their folder, as cvs does; "Notified" then clears them.
void Client::send_pending_notifications(const std::string& dir) {
    if (!notified_dirs_.insert(dir).second)
        return;
    std::string text;
    if (!sys::read_file(admin_path(dir, "Notify"), text))
        return;
    for (const std::string& line : split(text, '\n')) {
        size_t tab = line.find('\t');
        if (line.size() < 2 || tab == std::string::npos || !is_safe_name(line.substr(1, tab - 1)))
            continue;
        send_line("Notify " + line.substr(1, tab - 1));
        send_line(line.substr(0, 1) + line.substr(tab));
    }
}

void Client::send_cwd_as_root() {
    send_line("Directory .");
    send_line(root_.path);
}

EntriesFile& Client::entries(const std::string& dir) {
    std::string key = dir.empty() ? "." : dir;
    auto it = entries_.find(key);
    if (it != entries_.end())
        return it->second;
    EntriesFile& file = entries_[key];
    file.load(key);
    return file;
}

void Client::save_entries() {
    for (auto& [dir, file] : entries_) {
        if (!file.dirty())
            continue;
        if (!is_cvs_dir(dir) && !sys::stat(path_join(dir, "CVS")).is_dir)
            continue;
        file.save(dir);
        file.mark_clean();
    }
}

std::string Client::read_working_file(const std::string& path, bool binary) {
    std::string data;
    if (!sys::read_file(path, data))
        throw CvsError("cannot read " + path);
    return (crlf_ && !binary) ? from_crlf(data) : data;
}

bool Client::is_unchanged(const std::string& path, const Entry& e) {
    return stamp_matches(sys::stat(path), e);
}

// The file still has the time its entry recorded (after a conflict, the time
// after the "+").
bool Client::stamp_matches(const sys::FileInfo& info, const Entry& e) {
    if (!info.exists)
        return false;
    std::string stamp = format_entries_time(info.mtime);
    if (e.timestamp == stamp)
        return true;
    size_t plus = e.timestamp.find('+');
    return plus != std::string::npos && e.timestamp.substr(plus + 1) == stamp;
}

void Client::send_file(const std::string& dir, const std::string& name, SendMode mode, bool force,
                       const sys::FileInfo* listed) {
    std::string path = path_join(dir, name);
    const Entry* e = entries(dir).find(name);
    sys::FileInfo info = listed ? *listed : sys::stat(path);
    if (e) {
        Entry sent = *e;
        bool unchanged = stamp_matches(info, *e);
        if (e->timestamp.find('+') != std::string::npos)
            sent.timestamp = unchanged ? "+=" : "+modified";
        else
            sent.timestamp.clear();
        send_line("Entry " + format_entry(sent));
        if (mode == SendMode::EntryOnly)
            return;
        // A file scheduled for removal that is there again goes with its text,
        // as cvs sends it: the server then refuses to remove it.
        if (!info.exists)
            return;
        // diff shows a conflicted file's markers even when it is as the merge left
        // it, so cvs sends its text then (the server answers "+=" entries with nothing).
        bool conflict_for_diff = e->timestamp.find('+') != std::string::npos && command_ == "diff";
        if (unchanged && !force && !conflict_for_diff && !e->is_added() && !e->is_removed()) {
            send_line("Unchanged " + name);
            sent_unchanged_.insert(path);
            return;
        }
    } else if (!info.exists || info.is_dir || mode == SendMode::EntryOnly) {
        return;
    }
    if (mode == SendMode::IsModified) {
        send_line("Is-modified " + name);
        return;
    }
    bool binary = e ? e->is_binary() : false;
    if (save_modified_aside && e && !e->is_added()) {
        // update -C replaces local edits; cvs first keeps them as .#name.revision.
        std::string raw;
        if (sys::read_file(path, raw)) {
            std::string backup = ".#" + name + "." + e->version;
            if (!options_.no_change) {
                make_room_for_backup(dir, backup);
                sys::write_file_atomic(path_join(dir, backup), raw, true, info.executable, info.mtime);
            }
            host_.out("(Locally modified " + name + " moved to " + backup + ")\n");
            saved_aside_.insert(path);
            ++copies_set_aside_;
        }
    }
    std::string data = read_working_file(path, binary);
    send_line("Modified " + name);
    send_line(mode_text(info));
    send_line(std::to_string(data.size()));
    writer_.write(data);
    if (e)
        sent_modified_[path] = e->version;
}

void Client::send_tree(const std::string& dir, bool recursive, SendMode mode, bool force) {
    check_abort();
    std::string key = dir.empty() ? "." : dir;
    if (!is_cvs_dir(key))
        return;
    send_directory(dir);
    std::vector<Entry> list = entries(dir).all();
    // One listing describes every file of the folder; a name it does not hold
    // as written (another case, a trailing dot) is still asked for by its path.
    std::vector<sys::DirEntry> found = sys::list_dir_info(key);
    std::unordered_map<std::string, const sys::FileInfo*> by_name;
    for (const sys::DirEntry& d : found)
        by_name.emplace(d.name, &d.info);
    int copies_before = copies_set_aside_;
    for (const Entry& e : list) {
        if (e.is_dir)
            continue;
        // After update -C has written a copy into the folder the listing is old.
        auto it = copies_set_aside_ == copies_before ? by_name.find(e.name) : by_name.end();
        send_file(dir, e.name, mode, force, it != by_name.end() ? it->second : nullptr);
    }
    if (report_unknown) {
        std::vector<std::string> names;
        if (copies_set_aside_ != copies_before)
            names = sys::list_dir(key);
        else
            for (const sys::DirEntry& d : found)
                names.push_back(d.name);
        send_questionable(dir, list, names);
    }
    if (!recursive)
        return;
    for (const Entry& e : list)
        if (e.is_dir && is_safe_name(e.name) && usable_subfolder(path_join(dir, e.name)))
            send_tree(path_join(dir, e.name), true, mode, force);
}

// A listed folder that is there with its CVS folder; like cvs, one whose CVS
// folder is damaged is named and passed over (one without any is "? name").
bool Client::usable_subfolder(const std::string& path) {
    if (!sys::stat(path_join(path, "CVS")).is_dir)
        return false;
    for (const char* file : {"Repository", "Entries"})
        if (!sys::stat(admin_path(path, file)).exists) {
            host_.err("cvs " + command_ + ": ignoring " + path + " (CVS/" + file + " missing)\n");
            return false;
        }
    return true;
}

// Names the folder's files and folders that are not listed and not ignored, so
// the server answers with "? name" lines as cvs prints them.
void Client::send_questionable(const std::string& dir, const std::vector<Entry>& listed,
                               std::vector<std::string> names) {
    // After "-I !" the server's own lists no longer apply: like cvs, the client
    // then names the files itself.
    bool own_list_only = std::find(ignore_patterns.begin(), ignore_patterns.end(), "!") != ignore_patterns.end();
    for (const std::string& name : unknown_names(dir, listed, std::move(names))) {
        if (own_list_only)
            write_out("? " + path_join(dir == "." ? "" : dir, name) + "\n");
        else
            send_line("Questionable " + name);
    }
}

std::vector<std::string> Client::unknown_names(const std::string& dir, const std::vector<Entry>& listed,
                                               std::vector<std::string> names) {
    IgnoreList ignore;
    if (auto home = host_.env("HOME"))
        ignore.add_file(path_join(*home, ".cvsignore"));
    if (auto env = host_.env("CVSIGNORE"))
        ignore.add(*env);
    for (const std::string& p : ignore_patterns)
        ignore.add(p);
    ignore.add_file(path_join(dir, ".cvsignore"));
    std::sort(names.begin(), names.end());
    std::vector<std::string> out;
    for (const std::string& name : names) {
        // A listed folder without its CVS folder is no working folder (any more).
        bool known = false;
        for (const Entry& e : listed)
            known |= e.name == name && (!e.is_dir || sys::stat(path_join(path_join(dir, name), "CVS")).is_dir);
        if (!known && !ignore.ignored(name) && is_safe_name(name) && name.find('\n') == std::string::npos)
            out.push_back(name);
    }
    return out;
}

void Client::send_files(const std::vector<std::string>& names, bool recursive, SendMode mode, bool force) {
    if (names.empty()) {
        if (!is_cvs_dir(".")) {
            // Like cvs, a folder that is no working copy stands for the working
            // copies right below it.
            std::vector<std::string> below = recursive ? working_folders_below() : std::vector<std::string>();
            if (!below.empty()) {
                send_files(below, recursive, mode, force);
                return;
            }
            host_.err("cvs " + command_ + ": in directory .:\n");
            throw CvsError("there is no version here; run 'cvs checkout' first");
        }
        send_tree("", recursive, mode, force);
        send_directory("");
        return;
    }
    // Names above this folder ("../f") need the server's leave to go up so far.
    for (const std::string& raw : names)
        max_dotdot_ = std::max(max_dotdot_, leading_dotdots(raw));
    if (max_dotdot_ > 0 && supports("Max-dotdot"))
        send_line("Max-dotdot " + std::to_string(max_dotdot_));
    // Files of one folder named one after another share its Directory request.
    std::optional<std::string> current;
    for (const std::string& raw : names) {
        std::string name = strip_slash(raw);
        for (char& c : name)
            if (c == '\\')
                c = '/';
        sys::FileInfo info = sys::stat(name.empty() ? "." : name);
        if (info.is_dir && is_cvs_dir(name.empty() ? "." : name)) {
            send_tree(name, recursive, mode, force);
            current.reset();
            continue;
        }
        std::string dir = path_dir(name);
        if (!is_cvs_dir(dir.empty() ? "." : dir))
            continue;
        if (current != dir)
            send_directory(dir);
        current = dir;
        send_file(dir, path_name(name), mode, force);
    }
    if (is_cvs_dir("."))
        send_directory("");
    else
        send_cwd_as_root();
    for (const std::string& raw : names) {
        std::string name = raw;
        for (char& c : name)
            if (c == '\\')
                c = '/';
        argument(name);
    }
}

std::vector<std::string> Client::working_folders_below() {
    std::vector<std::string> out;
    for (const sys::DirEntry& d : sys::list_dir_info("."))
        if (d.info.is_dir && is_safe_name(d.name) && is_cvs_dir(d.name))
            out.push_back(d.name);
    std::sort(out.begin(), out.end());
    return out;
}

// How many ".." a path starts with ("../../f": 2).
int Client::leading_dotdots(const std::string& path) {
    std::string p = path;
    if (sys::backslash_separates())
        std::replace(p.begin(), p.end(), '\\', '/');
    int n = 0;
    for (const std::string& part : split(p, '/')) {
        if (part == "..")
            ++n;
        else if (!part.empty() && part != ".")
            break;
    }
    return n;
}

std::string Client::local_dir_of(const Response& r) {
    std::string local = strip_slash(r.arg);
    // The folders above this one that the command's own names reach (Max-dotdot)
    // are the server's to write in; no others.
    if (!local.empty() && local[0] == '/')
        throw ProtocolError("protocol error: the server named an unsafe local path \"" + local.substr(0, 80) + "\"");
    std::string below;
    int ups = 0;
    for (const std::string& part : split(local, '/')) {
        if (below.empty() && part == "..")
            ++ups;
        else
            below = path_join(below, part);
    }
    if (ups > max_dotdot_ || !is_safe_relative_path(below))
        throw ProtocolError("protocol error: the server named an unsafe local path \"" + local.substr(0, 80) +
                       "\"");
    return local;
}

void Client::ensure_local_dir(const std::string& local_dir, const std::string& repo_dir) {
    if (local_dir.empty()) {
        if (!is_cvs_dir("."))
            create_admin(".", root_text_, repo_dir);
        return;
    }
    std::vector<std::string> parts;
    for (const std::string& p : split(local_dir, '/'))
        if (!p.empty() && p != ".")
            parts.push_back(p);
    std::vector<std::string> repo_parts;
    if (repo_dir != ".")
        for (const std::string& p : split(repo_dir, '/'))
            if (!p.empty())
                repo_parts.push_back(p);
    if (known_dirs_.count(local_dir))
        return;
    std::string current;
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string parent = current;
        current = path_join(current, parts[i]);
        if (known_dirs_.count(current))
            continue;
        if (is_cvs_dir(current)) {
            known_dirs_.insert(current);
            continue;
        }
        // The repository of a level above the named folder drops as many trailing
        // components as there are levels below it.
        size_t below = parts.size() - 1 - i;
        std::string repo;
        if (repo_parts.size() > below) {
            for (size_t k = 0; k + below < repo_parts.size(); ++k)
                repo = path_join(repo, repo_parts[k]);
        } else {
            repo = ".";
        }
        // A folder that was there already is the user's: as cvs does, it gets its
        // CVS files but is not listed in its parent.
        bool existed = sys::stat(current).is_dir;
        sys::make_dirs(current);
        create_admin(current, root_text_, repo);
        std::string tag = read_admin_line(parent.empty() ? "." : parent, "Tag");
        if (!tag.empty() && !sys::stat(admin_path(current, "Tag")).exists)
            write_admin_file(current, "Tag", tag + "\n");
        if (!existed && is_cvs_dir(parent.empty() ? "." : parent)) {
            Entry d;
            d.is_dir = true;
            d.name = parts[i];
            EntriesFile& pe = entries(parent);
            bool listed = false;
            for (const Entry& e : pe.all())
                if (e.is_dir && e.name == d.name)
                    listed = true;
            if (!listed)
                pe.set(d);
        }
        known_dirs_.insert(current);
    }
}

void Client::write_out(const std::string& text) {
    if (capture_output)
        captured += text;
    else
        host_.out(text);
}

void Client::flush_updated_line() {
    if (updated_fname_.empty())
        return;
    write_out(updated_text_ + updated_fname_ + "\n");
    updated_fname_.clear();
    updated_text_.clear();
}

void Client::write_mt(const std::string& arg) {
    size_t blank = arg.find(' ');
    std::string tag = arg.substr(0, blank);
    std::string data = blank == std::string::npos ? std::string() : arg.substr(blank + 1);
    // With -n no file response follows an updated group: like cvs, its line goes
    // out when the next group begins (or when the command ends).
    if (tag == "+updated") {
        flush_updated_line();
        in_updated_ = true;
        updated_text_.clear();
        updated_fname_.clear();
    } else if (tag == "-updated") {
        in_updated_ = false;
    } else if (tag == "+importmergecmd" || tag == "-importmergecmd") {
        in_merge_hint_ = tag[0] == '+';
    } else if (tag == "text" && data == "cvs" && in_merge_hint_ && name_root_in_hints) {
        // The command to run names the repository as the user named it, as cvs prints it.
        mt_line_ += "cvs -d " + root_text_;
    } else if (in_updated_) {
        if (tag == "fname")
            updated_fname_ = data;
        else if (tag == "text")
            updated_text_ += data;
    } else if (tag == "newline") {
        std::string line = mt_line_ + "\n";
        mt_line_.clear();
        write_out(line);
    } else if (!tag.empty() && (tag[0] == '+' || tag[0] == '-')) {
        // Structure only.
    } else {
        mt_line_ += data;
    }
}

void Client::apply(const Response& r) {
    const std::string& n = r.name;
    const char* line_end = r.continues ? "" : "\n";
    if (n == "M" || n == "LOGM") {
        if (capture_output)
            captured += r.arg + line_end;
        else
            host_.out(r.arg + line_end);
    } else if (n == "E") {
        host_.err(r.arg + line_end);
    } else if (n == "F") {
    } else if (n == "MT") {
        write_mt(r.arg);
    } else if (n == "Mbinary") {
        reader_.read_file([this](const char* data, size_t size) {
            if (capture_output)
                captured.append(data, size);
            else
                host_.out_binary(std::string(data, size));
        });
    } else if (n == "Mode") {
        pending_mode_ = r.arg;
    } else if (n == "Mod-time") {
        int64_t t = 0;
        if (!parse_rfc822(r.arg, t))
            throw ProtocolError("protocol error: invalid Mod-time \"" + r.arg.substr(0, 60) + "\"");
        pending_mtime_ = t;
    } else if (n == "Checksum") {
        pending_checksum_ = r.arg;
    } else if (n == "Edit-file") {
        std::string name = path_name(strip_slash(r.lines.empty() ? std::string() : r.lines[0]));
        if (!is_safe_name(name))
            throw ProtocolError("protocol error: unsafe file name in Edit-file");
        edit_files.push_back(path_join(local_dir_of(r), name));
    } else if (n == "Wrapper-rcsOption") {
        wrapper_lines.push_back(r.arg);
    } else if (n == "Force-gzip") {
    } else if (n == "Valid-requests") {
        for (const std::string& name : split(r.arg, ' '))
            if (!name.empty())
                valid_requests_.insert(name);
    } else if (n == "Module-expansion") {
        module_expansions.push_back(r.arg);
    } else if (leave_working_copy || options_.no_change ||
               (exporting && n != "Updated" && n != "Created" && n != "Update-existing")) {
        // A listing from the root can carry folder responses about the root's
        // folders; they describe the repository, not this working copy. With -n
        // nothing local may change, whatever the server answers.
    } else if (n == "Updated" || n == "Created" || n == "Update-existing" || n == "Merged" || n == "Rcs-diff" ||
               n == "Patched") {
        apply_file_update(r);
    } else if (n == "Checked-in" || n == "New-entry") {
        apply_checked_in(r, n == "New-entry");
    } else {
        // Responses about one folder or one file of it.
        std::string local = local_dir_of(r);
        std::string repo_path = r.lines.empty() ? std::string() : r.lines[0];
        if (n == "Removed" || n == "Remove-entry" || n == "Copy-file" || n == "Notified") {
            std::string name = path_name(strip_slash(repo_path));
            if (!is_safe_name(name))
                throw ProtocolError("protocol error: unsafe file name in " + n);
            std::string path = path_join(local, name);
            if (n == "Removed") {
                if (!sys::stat(local.empty() ? "." : local).is_dir)
                    return;
                keep_local_work(local, name, nullptr);
                sys::remove_file(path);
                entries(local).remove(name);
            } else if (n == "Remove-entry") {
                if (!sys::stat(local.empty() ? "." : local).is_dir)
                    return;
                entries(local).remove(name);
                // An added file given up takes its waiting description with it.
                remove_admin_file(local.empty() ? "." : local, name + ",t");
            } else if (n == "Copy-file") {
                std::string target = r.lines.size() > 1 ? r.lines[1] : std::string();
                if (!is_safe_name(target))
                    throw ProtocolError("protocol error: unsafe file name in Copy-file");
                sys::FileInfo info = sys::stat(path);
                if (info.exists && !info.is_dir) {
                    make_room_for_backup(local, target);
                    if (copy_file(path, path_join(local, target), info.writable, info.executable, info.mtime))
                        copied_aside_ = path;
                }
            } else { // Notified: the oldest pending notification of that file is done
                std::string dir = local.empty() ? "." : local;
                std::string text;
                if (!sys::read_file(admin_path(dir, "Notify"), text))
                    return;
                std::string out;
                bool dropped = false;
                for (const std::string& line : split(text, '\n')) {
                    if (line.empty())
                        continue;
                    if (!dropped && line.size() > 1 && line.substr(1, line.find('\t') - 1) == name) {
                        dropped = true;
                        continue;
                    }
                    out += line + "\n";
                }
                if (out.empty())
                    remove_admin_file(dir, "Notify");
                else
                    write_admin_file(dir, "Notify", out);
            }
            return;
        }
        std::string repo_dir = relative_repository(repo_path);
        ensure_local_dir(local, repo_dir);
        std::string dir = local.empty() ? "." : local;
        touched_dirs.insert(dir);
        if (n == "Set-static-directory")
            write_admin_file(dir, "Entries.Static", "");
        else if (n == "Clear-static-directory")
            remove_admin_file(dir, "Entries.Static");
        else if (n == "Set-sticky")
            write_admin_file(dir, "Tag", (r.lines.size() > 1 ? r.lines[1] : "") + "\n");
        else if (n == "Clear-sticky")
            remove_admin_file(dir, "Tag");
        else if (n == "Template")
            write_admin_file(dir, "Template", reader_.read_file_text());
        else if (n == "Clear-template")
            remove_admin_file(dir, "Template");
    }
}

// A file of a response as cvs names it in messages: the folder as the server gave
// it ("./" at the top), then the name.
std::string Client::shown_path(const Response& r, const std::string& name) {
    return r.arg + (r.arg.empty() || r.arg.back() == '/' ? "" : "/") + name;
}

// Before a server reply replaces or removes a file whose text the server never
// saw (not described at all, or described as unchanged when it was not), the file
// is copied aside as ".#name.revision", the way cvs keeps the local edits of
// "update -C". A file sent with its text is the server's to replace, as with cvs:
// it answered for that text. Its removal is still kept aside, and a Copy-file just
// before has already saved it.
void Client::keep_local_work(const std::string& local, const std::string& name,
                             const std::string* replacement) {
    std::string path = path_join(local, name);
    // A file this command wrote holds the server's text, not the user's.
    if (trust_replacements || saved_aside_.count(path) || written_.count(path))
        return;
    if (copied_aside_ == path) {
        copied_aside_.clear();
        return;
    }
    if (sent_unchanged_.count(path) || !sys::stat(path).exists)
        return;
    auto sent = sent_modified_.find(path);
    if (sent != sent_modified_.end() && replacement)
        return;
    sys::FileInfo info = sys::stat(path);
    if (replacement ? same_content(path, *replacement) : info.size == 0)
        return;
    std::string backup = ".#" + name + "." + (sent != sent_modified_.end() ? sent->second : "local");
    make_room_for_backup(local, backup);
    if (!copy_file(path, path_join(local, backup), true, info.executable, info.mtime))
        return;
    host_.out("(Locally modified " + name + " moved to " + backup + ")\n");
}

void Client::make_room_for_backup(const std::string& dir, const std::string& backup) {
    std::string path = path_join(dir, backup);
    if (!sys::stat(path).exists)
        return;
    std::string earlier = path + "-1";
    for (int n = 2; sys::stat(earlier).exists; ++n)
        earlier = path + "-" + std::to_string(n);
    sys::rename_file(path, earlier);
}

// The pathname and entry line that open a file response: the name must be a safe
// plain name and the entry must describe that file.
Entry Client::checked_file_entry(const Response& r, size_t min_lines) {
    if (r.lines.size() < min_lines)
        throw ProtocolError("protocol error: short " + r.name + " response");
    std::string name = path_name(strip_slash(r.lines[0]));
    if (!is_safe_name(name))
        throw ProtocolError("protocol error: unsafe file name in " + r.name);
    auto entry = parse_entry(r.lines[1]);
    if (!entry || entry->is_dir || entry->name != name)
        throw ProtocolError("protocol error: invalid entry line in " + r.name + " response");
    return *entry;
}

void Client::print_file(bool binary) {
    reader_.read_file([&](const char* data, size_t size) {
        if (binary)
            host_.out_binary(std::string(data, size));
        else
            host_.out(std::string(data, size));
    });
}

// Patched is meant to carry a context diff; one that is not an RCS change text
// fails to apply here, and the file is then asked for whole.
std::optional<std::string> Client::patched_text(const std::string& path, bool binary) {
    std::string diff = reader_.read_file_text();
    std::string old;
    if (!sys::read_file(path, old))
        return std::nullopt;
    if (crlf_ && !binary)
        old = from_crlf(old);
    return apply_rcs_diff(old, diff);
}

void Client::file_update_failed(const std::string& path, const std::string& why) {
    if (refetch_on_failure) {
        host_.err("cvs " + command_ + ": " + why + "; will refetch\n");
        refetch.push_back(path);
        refetching_.insert(path);
        return;
    }
    host_.err("cvs " + command_ + ": " + why + "\n");
    failed_ = true;
}

void Client::apply_file_update(const Response& r) {
    std::string local = local_dir_of(r);
    const Entry entry = checked_file_entry(r, 3);
    const std::string& name = entry.name;
    int64_t mtime = pending_mtime_;
    pending_mtime_ = -1;
    pending_mode_.clear();
    std::string checksum = pending_checksum_;
    pending_checksum_.clear();
    bool patch = r.name == "Rcs-diff" || r.name == "Patched";
    bool binary = entry.is_binary();
    if (print_files) {
        if (patch)
            throw ProtocolError("protocol error: a patch where the whole file was asked for");
        print_file(binary);
        return;
    }
    if (exporting)
        sys::make_dirs(local.empty() ? "." : local);
    else
        ensure_local_dir(local, relative_repository(path_dir(strip_slash(r.lines[0]))));
    std::string path = path_join(local, name);
    touched_dirs.insert(local.empty() ? "." : local);
    // A file whose patch failed is asked for again by its entry alone, so the
    // server takes it for lost and creates it anew: that one is its to replace.
    if (r.name == "Created" && sys::stat(path).exists && !refetching_.count(path)) {
        // The server knows of no file here, so the one that is here is the user's
        // own: it stays as it is, and the command fails as cvs makes it fail.
        host_.err("cvs " + command_ + ": move away `" + shown_path(r, name) + "'; it is in the way\n");
        if (!updated_fname_.empty())
            write_out("C " + updated_fname_ + "\n");
        updated_fname_.clear();
        updated_text_.clear();
        failed_ = true;
        return;
    }

    bool writable = true, executable = false;
    parse_mode(r.lines[2], writable, executable);
    // -r and CVSREAD make checked-out files read-only, but not one that is
    // scheduled to be added (resurrected): like cvs, that one is for working on.
    if (options_.read_only && !entry.is_added())
        writable = false;
    std::optional<std::string> patched;
    if (patch && !(patched = patched_text(path, binary))) {
        file_update_failed(path, "could not patch " + shown_path(r, name));
        updated_fname_.clear();
        return;
    }
    // The new content goes beside the file until it is whole and verified: a cut
    // connection or a wrong checksum leaves the old file as it was.
    auto file = sys::begin_file(path);
    WorkingFileSink sink(*file, crlf_ && !binary);
    Md5 md5;
    if (patched) {
        md5.update(*patched);
        for (size_t at = 0; at < patched->size(); at += 1 << 16)
            sink.write(patched->data() + at, std::min<size_t>(1 << 16, patched->size() - at));
    } else {
        reader_.read_file([&](const char* data, size_t size) {
            md5.update(data, size);
            sink.write(data, size);
        });
    }
    sink.finish();
    if (!checksum.empty() && !iequals(md5.hex(), checksum)) {
        file_update_failed(path, std::string(patch ? "checksum failure after patch to " : "checksum failure on ") +
                                     shown_path(r, name));
        updated_fname_.clear();
        return;
    }
    if (file->written_path() != path)
        keep_local_work(local, name, &file->written_path());
    file->commit(writable, executable, mtime);
    if (r.name != "Merged") // a merge holds the user's own changes too
        written_.insert(path);
    int64_t written = mtime >= 0 ? mtime : sys::stat(path).mtime;
    if (exporting) {
        flush_updated_line();
        return;
    }

    Entry e = entry;
    if (r.name == "Merged") {
        bool conflict = !entry.timestamp.empty() && entry.timestamp[0] == '+';
        e.timestamp = "Result of merge";
        if (conflict)
            e.timestamp += "+" + format_entries_time(written);
    } else {
        e.timestamp = format_entries_time(written);
    }
    note_stamp(written);
    entries(local).set(e);
    flush_updated_line();
}

void Client::apply_checked_in(const Response& r, bool new_entry) {
    std::string local = local_dir_of(r);
    Entry e = checked_file_entry(r, 2);
    const std::string name = e.name;
    ensure_local_dir(local, relative_repository(path_dir(strip_slash(r.lines[0]))));
    std::string dir = local.empty() ? "." : local;
    std::string path = path_join(local, name);
    std::string mode = pending_mode_;
    pending_mode_.clear();
    pending_mtime_ = -1;
    pending_checksum_.clear();
    sys::FileInfo info = sys::stat(path);
    if (new_entry || e.is_added() || e.is_removed() || !info.exists) {
        e.timestamp = "dummy timestamp";
    } else {
        if (!mode.empty()) {
            bool writable = true, executable = false;
            parse_mode(mode, writable, executable);
            if (writable != info.writable)
                sys::set_writable(path, writable);
        }
        e.timestamp = format_entries_time(sys::stat(path).mtime);
        note_stamp(sys::stat(path).mtime);
        // The server dated the new revision about now: a second commit within the
        // same second would give two revisions one date, which a checkout by date
        // cannot tell apart. Like cvs, the command ends past that second.
        note_stamp(sys::now());
        // As with cvs, a commit drops the pristine copy; the edit itself
        // (CVS/Baserev, the server's editor list) lasts until unedit. Other
        // commands (status of a touched file) only renew the entry's time: the
        // copy stays for unedit to revert to.
        if (command_ == "commit")
            sys::remove_file(path_join(path_join(dir, "CVS/Base"), name));
    }
    entries(local).set(e);
}

} // namespace cvs
