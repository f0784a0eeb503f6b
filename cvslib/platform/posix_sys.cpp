// The POSIX side of sys.h, so the core and its tests run natively on Linux.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <ctime>

#include "../core/base.h"
#include "../core/program_search.h"
#include "../core/sys.h"

namespace cvs {
namespace sys {
namespace {

// Reads errno when called, so it has to run before any other system call can overwrite the reason.
std::string errno_text() {
    return std::strerror(errno);
}

// Writing to a pipe whose reader is gone raises SIGPIPE, whose default action
// ends the whole process: the host's, for a library. The signal is blocked on
// this thread for the write, and one that our own write raised is taken back, so
// the dropped connection comes back as EPIPE and is reported like any other.
ssize_t write_without_sigpipe(int fd, const char* data, size_t size) {
    sigset_t pipe_only, previous, pending;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    sigemptyset(&pending);
    ::sigpending(&pending);
    // A SIGPIPE that was already waiting belongs to someone else and must stay pending; only when
    // there was none may the one raised below be consumed.
    bool was_pending = sigismember(&pending, SIGPIPE) == 1;
    ::pthread_sigmask(SIG_BLOCK, &pipe_only, &previous);
    ssize_t put = ::write(fd, data, size);
    int saved = errno;
    if (put < 0 && saved == EPIPE && !was_pending) {
        // A zero timeout makes sigtimedwait collect the pending signal without waiting. It must be
        // gone before the old mask returns, or it would be delivered at that moment.
        timespec zero{0, 0};
        while (::sigtimedwait(&pipe_only, nullptr, &zero) < 0 && errno == EINTR) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    // The signal calls above may change errno, and FdStream::write decides by it whether to retry
    // or to fail.
    errno = saved;
    return put;
}

// Reads and writes on descriptors, waking every 200 ms so an interrupt (which
// sets the flag from another thread) ends a blocked call, and counting the
// wakings without progress against the idle limit, when one is set, in both
// directions: a server that stops reading hangs a large commit as surely as one
// that stops answering. Without one a dead peer is still noticed: a pipe ends
// with its process, and a socket's keepalive probes fail.
class FdStream : public Stream {
public:
    // A socket is passed as both in and out with child -1; a spawned server has two pipe ends and
    // its process id. The stream owns the descriptors and the child.
    FdStream(int in, int out, pid_t child) : in_(in), out_(out), child_(child) {}
    ~FdStream() override { close(); }

    // Returns 0 only at the end of input (for a size above 0). The idle count starts anew with
    // each call, so the limit applies to one wait and not to the whole conversation.
    size_t read(char* buffer, size_t size) override {
        int idle_ticks = 0;
        for (;;) {
            if (interrupted_)
                throw Aborted();
            pollfd p{in_, POLLIN, 0};
            int rc = ::poll(&p, 1, 200);
            if (rc < 0 && errno != EINTR)
                fail("read failed: " + errno_text());
            // Only a poll that ran its full 200 ms counts. With a limit of 60 seconds there are
            // 300 ticks, and the 301st silent one fails, after about 60.2 seconds.
            if (rc == 0 && idle_limit_ticks_ > 0 && ++idle_ticks > idle_limit_ticks_)
                fail("the server did not answer in time");
            if (rc <= 0)
                continue;
            ssize_t got = ::read(in_, buffer, size);
            if (got < 0) {
                if (errno == EINTR || errno == EAGAIN)
                    continue;
                fail("read failed: " + errno_text());
            }
            return static_cast<size_t>(got);
        }
    }

    void write(const char* data, size_t size) override {
        int idle_ticks = 0;
        while (size > 0) {
            if (interrupted_)
                throw Aborted();
            pollfd p{out_, POLLOUT, 0};
            int rc = ::poll(&p, 1, 200);
            if (rc < 0 && errno != EINTR)
                fail("write failed: " + errno_text());
            if (rc == 0 && idle_limit_ticks_ > 0 && ++idle_ticks > idle_limit_ticks_)
                fail("the server did not read what was sent in time");
            if (rc <= 0)
                continue;
            // send() keeps a socket from raising SIGPIPE and from blocking, but it refuses a pipe
            // with ENOTSOCK; the pipe to a spawned server then takes the plain write. Either may
            // accept only part of the data, hence the outer loop.
            ssize_t put = ::send(out_, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (put < 0 && errno == ENOTSOCK)
                put = write_without_sigpipe(out_, data, size);
            if (put < 0) {
                if (errno == EINTR || errno == EAGAIN)
                    continue;
                if (errno == EPIPE || errno == ECONNRESET)
                    fail("the server closed the connection (" + errno_text() + ")");
                fail("write failed: " + errno_text());
            }
            // Any accepted bytes restart the idle count, so a slow server that keeps reading never
            // hits the limit, however long the whole write takes.
            idle_ticks = 0;
            data += put;
            size -= static_cast<size_t>(put);
        }
    }

    // May run twice, once by the caller and once from the destructor; the fields set to -1 make
    // the second run do nothing. The descriptors are closed before the child is reaped, because
    // the end of its input is what tells a server to exit.
    void close() override {
        if (in_ >= 0)
            ::close(in_);
        // For a socket both fields hold the same number. Closing it twice could hit a descriptor
        // that another thread has just opened.
        if (out_ >= 0 && out_ != in_)
            ::close(out_);
        in_ = out_ = -1;
        if (child_ > 0)
            reap_child();
    }

    void interrupt() override { interrupted_ = true; }
    // Five ticks of 200 ms make a second; 0 turns the limit off.
    void set_idle_timeout(int seconds) override { idle_limit_ticks_ = seconds * 5; }

private:
    [[noreturn]] void fail(const std::string& why) {
        // Tells reap_child() not to wait politely for a child whose connection has already failed.
        broken_ = true;
        throw ProtocolError(why);
    }

    bool child_ended() {
        int status = 0;
        pid_t r = ::waitpid(child_, &status, WNOHANG);
        // waitpid gives 0 while the child runs. An error other than EINTR, such as no such child,
        // counts as ended, or the loop in reap_child() would go on until its limit.
        return r == child_ || (r < 0 && errno != EINTR);
    }

    // A server exits once its input ends; a remote shell that does not is waited
    // for no longer than a silent server would be, and not at all after an abort
    // or a broken connection: then it is ended, so the caller gets its error.
    void reap_child() {
        // The naps double from 1 ms to 64 ms (1, 2, 4, 8, 16, 32, 64), so a server that exits at
        // once costs almost nothing and a slow one is not polled hard. Without an idle limit the
        // wait is 1500 ticks of 200 ms, which is 300 seconds.
        int waited_ms = 0, nap = 1;
        int limit_ms = (idle_limit_ticks_ > 0 ? idle_limit_ticks_ : kReapTicks) * 200;
        while (!child_ended()) {
            if (interrupted_ || broken_ || waited_ms > limit_ms) {
                end_child();
                break;
            }
            ::usleep(static_cast<useconds_t>(nap) * 1000);
            waited_ms += nap;
            if (nap < 50)
                nap *= 2;
        }
        child_ = -1;
    }

    void end_child() {
        ::kill(child_, SIGTERM);
        // The child gets 40 naps of 25 ms, one second, to act on SIGTERM. SIGKILL cannot be
        // ignored, so the blocking waitpid after it collects the child and leaves no zombie.
        for (int i = 0; i < 40; ++i) {
            if (child_ended())
                return;
            ::usleep(25000);
        }
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
    }

    static constexpr int kReapTicks = 300 * 5;
    int idle_limit_ticks_ = 0; // none: a working server may be silent for minutes
    int in_, out_;
    pid_t child_;
    std::atomic<bool> interrupted_{false};
    bool broken_ = false;
};

} // namespace

FileInfo stat(const std::string& path) {
    FileInfo info;
    struct stat st;
    // lstat looks at the link itself and stat at its target. A link to a folder therefore reports
    // both is_link and is_dir, with the times and size of the target.
    bool link = ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    if (::stat(path.c_str(), &st) != 0) {
        info.exists = info.is_link = link; // a link to nothing is still there
        return info;
    }
    info.is_link = link;
    info.exists = true;
    info.is_dir = S_ISDIR(st.st_mode);
    info.writable = (st.st_mode & S_IWUSR) != 0;
    // On a folder the x bit means that it may be searched, so it is not reported as executable.
    info.executable = !info.is_dir && (st.st_mode & S_IXUSR) != 0;
    info.mtime = static_cast<int64_t>(st.st_mtime);
    info.size = static_cast<uint64_t>(st.st_size);
    return info;
}

// When the file cannot be opened, out keeps its old content; when a read fails midway, out holds
// the part read so far. Callers must use out only after true.
bool read_file(const std::string& path, std::string& out) {
    auto in = open_file(path);
    if (!in)
        return false;
    out.clear();
    try {
        char piece[1 << 16];
        while (size_t got = in->read(piece, sizeof piece))
            out.append(piece, got);
    } catch (const CvsError&) {
        return false;
    }
    return true;
}

namespace {

// Writes a file so that a failure leaves nothing half done: a new file goes straight to its path,
// an existing one is built in a temporary file beside it and replaced by rename. Without a
// successful commit() the destructor deletes what was written. The temporary name holds the
// process id, and its folder is the target's, so the rename stays within one file system.
class PosixFileWriter : public FileWriter {
public:
    explicit PosixFileWriter(const std::string& path) : path_(path) {
        temp_ = path_join(path_dir(path), ".#cvstmp." + std::to_string(::getpid()) + "." + path_name(path));
        // A new file is written in place; O_EXCL makes sure it really is new.
        bool fresh = ::access(path.c_str(), F_OK) != 0;
        written_ = fresh ? path : temp_;
        fd_ = ::open(written_.c_str(), O_WRONLY | O_CREAT | (fresh ? O_EXCL : O_TRUNC), 0600);
        // The path can turn out to be taken after all: another process made it since the check, or
        // it is a link to nothing, which access() reports as missing but O_EXCL refuses. The
        // temporary file is used then, and the rename replaces whatever is there.
        if (fd_ < 0 && fresh && errno == EEXIST) {
            written_ = temp_;
            fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        }
        if (fd_ < 0)
            throw CvsError("cannot write " + path + ": " + errno_text());
    }
    ~PosixFileWriter() override {
        if (fd_ >= 0)
            ::close(fd_);
        if (!committed_)
            ::unlink(written_.c_str());
    }

    void write(const char* data, size_t size) override {
        while (size > 0) {
            ssize_t put = ::write(fd_, data, size);
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                throw CvsError("cannot write " + path_ + ": " + errno_text());
            }
            data += put;
            size -= static_cast<size_t>(put);
        }
    }

    const std::string& written_path() const override { return written_; }

    // The order matters: the time is set after the last write, which would change it, and the
    // rename comes last, so that an existing path shows the old file or the finished new one. A
    // negative mtime leaves the time of writing.
    void commit(bool writable, bool executable, int64_t mtime) override {
        // Everyone may read; the flags add the rest. Writable alone gives 0644, executable alone
        // 0555, both 0755, neither 0444.
        mode_t mode = 0444 | (writable ? 0200 : 0) | (executable ? 0111 : 0);
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd_, mode & ~(mask & 0022));
        int closed = ::close(fd_);
        // Cleared before the check, so the destructor does not close the number again when this
        // throws.
        fd_ = -1;
        if (closed != 0)
            throw CvsError("cannot write " + path_ + ": " + errno_text());
        if (mtime >= 0) {
            struct timeval tv[2];
            tv[0].tv_sec = tv[1].tv_sec = static_cast<time_t>(mtime);
            tv[0].tv_usec = tv[1].tv_usec = 0;
            ::utimes(written_.c_str(), tv);
        }
        if (written_ != path_ && ::rename(temp_.c_str(), path_.c_str()) != 0)
            throw CvsError("cannot replace " + path_ + ": " + errno_text());
        // Set only after every step succeeded; any throw above leaves it false and the destructor
        // removes the file.
        committed_ = true;
    }

private:
    std::string path_, temp_, written_;
    int fd_ = -1;
    bool committed_ = false;
};

// Owns the descriptor it is given. A read returns 0 at the end of the file and starts over when a
// signal interrupts it.
class PosixFileReader : public FileReader {
public:
    explicit PosixFileReader(int fd) : fd_(fd) {}
    ~PosixFileReader() override { ::close(fd_); }
    size_t read(char* buffer, size_t size) override {
        for (;;) {
            ssize_t got = ::read(fd_, buffer, size);
            if (got >= 0)
                return static_cast<size_t>(got);
            if (errno != EINTR)
                throw CvsError("read failed: " + errno_text());
        }
    }

private:
    int fd_;
};

} // namespace

std::unique_ptr<FileWriter> begin_file(const std::string& path) {
    return std::make_unique<PosixFileWriter>(path);
}

std::unique_ptr<FileReader> open_file(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return nullptr;
    struct stat st;
    // Opening a folder for reading succeeds on POSIX and only the read would fail, so folders are
    // turned away here and look like a file that cannot be opened.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<PosixFileReader>(fd);
}

// If the write or the commit throws, file goes out of scope uncommitted and its destructor cleans
// up.
void write_file_atomic(const std::string& path, const std::string& data, bool writable, bool executable,
                       int64_t mtime) {
    auto file = begin_file(path);
    file->write(data.data(), data.size());
    file->commit(writable, executable, mtime);
}

// Replaces path with a file that only its owner can read, at no moment open to others. A leftover
// temporary file is removed first, and O_EXCL then guarantees that the data goes into a newly made
// file and not into one, or a link, that already stood there.
void write_private_file(const std::string& path, const std::string& data) {
    std::string temp = path_join(path_dir(path), ".#cvstmp." + std::to_string(::getpid()) + "." + path_name(path));
    ::unlink(temp.c_str());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (fd < 0)
        throw CvsError("cannot write " + path + ": " + errno_text());
    size_t done = 0;
    bool ok = ::fchmod(fd, 0600) == 0;
    while (ok && done < data.size()) {
        ssize_t put = ::write(fd, data.data() + done, data.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        ok = put >= 0;
        if (ok)
            done += static_cast<size_t>(put);
    }
    // Kept now, because close() and unlink() below may overwrite errno.
    std::string why = ok ? std::string() : errno_text();
    // close() can report a write that failed late, which must stop the rename. An earlier failure
    // keeps its own reason.
    if (::close(fd) != 0 && ok) {
        ok = false;
        why = errno_text();
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        why = errno_text();
    }
    if (!ok) {
        ::unlink(temp.c_str());
        throw CvsError("cannot write " + path + ": " + why);
    }
}

// Calls itself for the parent until it meets a folder that exists, then makes the missing ones on
// the way back: for "a/b/c" with only "a" present, "a/b" is made before "a/b/c".
void make_dirs(const std::string& path) {
    if (path.empty() || path == "." || stat(path).is_dir)
        return;
    std::string parent = path_dir(path);
    if (!parent.empty())
        make_dirs(parent);
    // EEXIST is accepted because another process may make the same folder between the check and
    // this call.
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
        throw CvsError("cannot make directory " + path + ": " + errno_text());
}

bool remove_file(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}
// rmdir takes only an empty folder, so false may simply mean that something is still in it.
bool remove_dir(const std::string& path) {
    return ::rmdir(path.c_str()) == 0;
}

// An existing file at the target is replaced without notice, as POSIX rename does.
void rename_file(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0)
        throw CvsError("cannot rename " + from + " to " + to + ": " + errno_text());
}

void set_writable(const std::string& path, bool writable) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return;
    mode_t mode = st.st_mode & 07777;
    // Not symmetric: write permission is taken from everyone but given back to the owner alone.
    // 0664 becomes 0444 and then 0644.
    mode = writable ? (mode | S_IWUSR) : (mode & ~(S_IWUSR | S_IWGRP | S_IWOTH));
    ::chmod(path.c_str(), mode);
}

// Names come in the order of the file system, unsorted. A folder that cannot be opened gives the
// same empty list as an empty one.
std::vector<std::string> list_dir(const std::string& path) {
    std::vector<std::string> names;
    DIR* d = ::opendir(path.c_str());
    if (!d)
        return names;
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..")
            names.push_back(n);
    }
    ::closedir(d);
    return names;
}

std::vector<DirEntry> list_dir_info(const std::string& path) {
    std::vector<DirEntry> out;
    for (std::string& name : list_dir(path)) {
        // Has to come before the name is moved into the entry below.
        FileInfo info = stat(path_join(path, name));
        out.push_back({std::move(name), info});
    }
    return out;
}

std::string current_dir() {
    char buf[PATH_MAX];
    if (!::getcwd(buf, sizeof buf))
        return ".";
    return buf;
}

std::string host_name() {
    // Zero-filled and offered one byte short, so the text ends in a NUL even when a long name is
    // cut.
    char buf[256] = {0};
    if (::gethostname(buf, sizeof buf - 1) != 0)
        return "localhost";
    return buf;
}

std::string user_name() {
    passwd* pw = ::getpwuid(::getuid());
    return pw && pw->pw_name ? pw->pw_name : std::string();
}

int64_t now() {
    return static_cast<int64_t>(::time(nullptr));
}

void sleep_ms(int ms) {
    ::usleep(static_cast<useconds_t>(ms) * 1000);
}

bool native_crlf() {
    return false;
}

bool backslash_separates() {
    return false;
}

bool name_allowed(const std::string& name) {
    return !name.empty();
}

namespace {

// Connects without blocking, looking at cancelled() every 200 ms.
bool connect_cancellable(int fd, const sockaddr* addr, socklen_t len, const std::function<bool()>& cancelled,
                         int timeout_seconds, std::string& why) {
    // Kept to put the socket back into blocking mode on success. On failure it stays non-blocking,
    // which does no harm as connect_tcp closes it.
    int flags = ::fcntl(fd, F_GETFL, 0);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    if (::connect(fd, addr, len) != 0) {
        if (errno != EINPROGRESS) {
            why = errno_text();
            return false;
        }
        for (int ticks = 0;; ++ticks) {
            if (cancelled())
                throw Aborted();
            // With a timeout of 10 seconds the loop gives up once ticks passes 50, after about
            // 10.2 seconds of full waits.
            if (ticks > timeout_seconds * 5) {
                why = "no answer in time";
                return false;
            }
            pollfd p{fd, POLLOUT, 0};
            int rc = ::poll(&p, 1, 200);
            if (rc < 0 && errno != EINTR) {
                why = errno_text();
                return false;
            }
            if (rc > 0)
                break;
        }
        // A socket becomes writable when the attempt is over, whether it worked or not; SO_ERROR
        // tells which.
        int error = 0;
        socklen_t size = sizeof error;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
        if (error != 0) {
            why = std::strerror(error);
            return false;
        }
    }
    ::fcntl(fd, F_SETFL, flags);
    return true;
}

} // namespace

namespace {

// Replies have no time limit, so a host that vanished must be found out another
// way: probes after a minute of silence, failing the connection about two
// minutes later when none is answered (a busy server's system still answers).
void watch_peer(int fd) {
    // Once a connection has been silent for 60 seconds, 6 probes go out 10 seconds apart, so a
    // vanished host is noticed about 60 + 6 * 10 = 120 seconds after the last traffic.
    int on = 1, idle = 60, interval = 10, count = 6;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
}

} // namespace

// Tries each address of the host in turn and returns the first connection that succeeds. The
// timeout applies to each address anew, so a host with three dead addresses can take three times
// as long.
std::unique_ptr<Stream> connect_tcp(const std::string& host, int port, const std::function<bool()>& cancelled,
                                    int timeout_seconds) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list);
    if (rc != 0)
        throw CvsError(std::string("unknown host ") + host + " (" + gai_strerror(rc) + ")");
    // Each failed attempt overwrites this, so the error names the reason of the last one; the
    // initial text remains only when no socket could be made.
    std::string why = "no address";
    for (addrinfo* a = list; a; a = a->ai_next) {
        int fd = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (fd < 0)
            continue;
        bool ok = false;
        // An abort leaves connect_cancellable as an exception, and neither the socket nor the
        // address list has an owner that would release it.
        try {
            ok = connect_cancellable(fd, a->ai_addr, a->ai_addrlen, cancelled, timeout_seconds, why);
        } catch (...) {
            ::close(fd);
            ::freeaddrinfo(list);
            throw;
        }
        if (ok) {
            ::freeaddrinfo(list);
            watch_peer(fd);
            return std::make_unique<FdStream>(fd, fd, -1);
        }
        ::close(fd);
    }
    ::freeaddrinfo(list);
    throw CvsError(why);
}

namespace {

// The full path of the program to start: never the current folder's (see program_search.h).
std::string find_program(const std::string& name) {
    const char* path = ::getenv("PATH");
    ProgramSearch search = search_program(name, path ? path : "", false);
    if (!search.refusal.empty())
        throw CvsError("cannot start " + name + ": " + search.refusal);
    for (const std::string& candidate : search.candidates)
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    throw CvsError("cannot start " + name +
                   (is_full_path(name, false) ? ": no such program"
                                              : ": not found in the folders of PATH (the current folder is not searched)"));
}

} // namespace

// Starts a server with its standard input and output on two pipes; its standard error stays that
// of this process. Returns only once the program is known to run, and the stream then owns the
// pipe ends and the child.
std::unique_ptr<Stream> spawn(const std::vector<std::string>& argv) {
    const std::string program = find_program(argv.empty() ? std::string() : argv[0]);
    int to_child[2], from_child[2];
    if (::pipe(to_child) != 0)
        throw CvsError("cannot make a pipe: " + errno_text());
    if (::pipe(from_child) != 0) {
        ::close(to_child[0]);
        ::close(to_child[1]);
        throw CvsError("cannot make a pipe: " + errno_text());
    }
    // The pointers refer to the strings in argv, which must outlive the fork; execv needs the
    // closing null pointer.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Carries the child's errno back if execv fails. Its write end closes by itself when execv
    // succeeds.
    int err_pipe[2];
    if (::pipe(err_pipe) != 0)
        throw CvsError("cannot make a pipe: " + errno_text());
    ::fcntl(err_pipe[1], F_SETFD, FD_CLOEXEC);
    pid_t pid = ::fork();
    if (pid < 0)
        throw CvsError("cannot start " + argv[0] + ": " + errno_text());
    if (pid == 0) {
        ::dup2(to_child[0], 0);
        ::dup2(from_child[1], 1);
        ::close(to_child[0]);
        ::close(to_child[1]);
        ::close(from_child[0]);
        ::close(from_child[1]);
        ::close(err_pipe[0]);
        ::execv(program.c_str(), args.data());
        int e = errno;
        (void)!::write(err_pipe[1], &e, sizeof e);
        ::_exit(127);
    }
    ::close(err_pipe[1]);
    int child_errno = 0;
    // Waits for the outcome of execv: 0 bytes mean that it succeeded, a whole int that it failed.
    // This ends only because our own copy of the write end was closed just before.
    ssize_t n = ::read(err_pipe[0], &child_errno, sizeof child_errno);
    ::close(err_pipe[0]);
    ::close(to_child[0]);
    ::close(from_child[1]);
    if (n == sizeof child_errno) {
        ::close(to_child[1]);
        ::close(from_child[0]);
        ::waitpid(pid, nullptr, 0);
        throw CvsError("cannot start " + argv[0] + ": " + std::strerror(child_errno));
    }
    // Our end never blocks in write(): a pipe write larger than the pipe's room
    // would otherwise wait, past every time limit, for a server that stopped reading.
    ::fcntl(to_child[1], F_SETFL, ::fcntl(to_child[1], F_GETFL, 0) | O_NONBLOCK);
    return std::make_unique<FdStream>(from_child[0], to_child[1], pid);
}

// Runs a program on this process's own input and output and waits without a time limit.
int run_and_wait(const std::vector<std::string>& argv) {
    const std::string program = find_program(argv.empty() ? std::string() : argv[0]);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid < 0)
        throw CvsError("cannot start " + argv[0] + ": " + errno_text());
    if (pid == 0) {
        ::execv(program.c_str(), args.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            throw CvsError("cannot wait for " + argv[0] + ": " + errno_text());
    // The value is the shell's convention: exit code 3 gives 3, an end by signal 15 gives 128 + 15
    // = 143, and a program that execv could not start gives 127.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// Returns the path of a new file holding data, readable by the owner only; removing it later is up
// to the caller.
std::string new_private_file(const std::string& prefix, const std::string& data) {
    const char* tmp = ::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "XXXXXX";
    // mkstemp creates the file and writes the chosen letters over the X's in path itself. The file
    // reserves the name until write_private_file renames the filled one over it.
    int fd = ::mkstemp(&path[0]);
    if (fd < 0)
        throw CvsError("cannot create a temporary file: " + errno_text());
    ::close(fd);
    try {
        write_private_file(path, data);
    } catch (...) {
        ::unlink(path.c_str());
        throw;
    }
    return path;
}

const char* default_editor() {
    return "vi";
}

} // namespace sys
} // namespace cvs
