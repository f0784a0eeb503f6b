// The Win32 side of sys.h: files through the ANSI API, Winsock streams and pipes
// to a child process. Paths may use '/', which Win32 accepts.
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>
#include <mstcpip.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include "../core/base.h"
#include "../core/program_search.h"
#include "../core/sys.h"

namespace cvs {
namespace sys {
namespace {

// The system allocates the text buffer itself, so it must go back through LocalFree. Inserts such
// as %1 are left as they are, because no arguments are passed for them. trim() drops the line
// break that system texts end with, and a code with no text still gives its number.
std::string system_message(DWORD code) {
    char* text = nullptr;
    DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string out = n && text ? trim(text) : "system error " + std::to_string(code);
    if (text)
        LocalFree(text);
    return out;
}

// Call this straight after the failed call: another API call, even a CloseHandle, may change the
// value it reads.
std::string last_error() {
    return system_message(GetLastError());
}

const int64_t kEpochDiff = 11644473600LL; // seconds from 1601 to 1970

// A FILETIME counts 100 ns ticks since 1601. Dividing by 10,000,000 gives whole seconds and drops
// the fraction: 116444736000000000 ticks are 11644473600 s, which becomes 0. Times before 1970
// come out negative, since the subtraction is done on signed values.
int64_t unix_from_filetime(const FILETIME& ft) {
    ULARGE_INTEGER v;
    v.LowPart = ft.dwLowDateTime;
    v.HighPart = ft.dwHighDateTime;
    return static_cast<int64_t>(v.QuadPart / 10000000ULL) - kEpochDiff;
}

// The reverse of unix_from_filetime: 1 becomes 11644473601 s, or 116444736010000000 ticks. A time
// before 1601 would wrap in the unsigned cast.
FILETIME filetime_from_unix(int64_t t) {
    ULARGE_INTEGER v;
    v.QuadPart = static_cast<ULONGLONG>(t + kEpochDiff) * 10000000ULL;
    FILETIME ft;
    ft.dwLowDateTime = v.LowPart;
    ft.dwHighDateTime = v.HighPart;
    return ft;
}

// Win32 refuses to delete or replace a read-only file, so the flag is taken off first. The other
// attributes are kept, and a missing path is left alone.
void clear_readonly(const std::string& path) {
    DWORD attrs = GetFileAttributesA(path.c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesA(path.c_str(), attrs & ~FILE_ATTRIBUTE_READONLY);
}

// Must run before any other socket call. The once_flag makes threads that arrive together wait for
// the one start-up, and Winsock then stays loaded for the life of the process.
void start_winsock() {
    static std::once_flag once;
    std::call_once(once, [] {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    });
}

// Waits in 200 ms steps so an interrupt or an idle timeout ends a blocked read.
class SocketStream : public Stream {
public:
    // Takes ownership of the socket, which must already be non-blocking: read() and write() rely
    // on WSAEWOULDBLOCK to reach their timed waits.
    explicit SocketStream(SOCKET s) : s_(s) {}
    ~SocketStream() override { close(); }

    // The socket is non-blocking: a read that finds data costs one call, and
    // select() waits (in 200 ms steps) only when there is none yet.
    size_t read(char* buffer, size_t size) override {
        // Counts silent 200 ms waits within this call only, so the limit applies to each read and
        // not to the whole session.
        int idle = 0;
        for (;;) {
            if (interrupted_)
                throw Aborted();
            // recv() takes an int, so very large requests are cut to 1 GiB. A short read is normal
            // and the caller asks again.
            int want = size > (1u << 30) ? (1 << 30) : static_cast<int>(size);
            int got = recv(s_, buffer, want, 0);
            // Zero is returned too: it means the peer closed its side, and the caller sees it as
            // the end of the stream.
            if (got != SOCKET_ERROR)
                return static_cast<size_t>(got);
            int e = WSAGetLastError();
            // Looked at again because interrupt() sets the flag before it shuts the socket down.
            // An error caused by that shutdown is then reported as an abort and not as a protocol
            // failure.
            if (interrupted_)
                throw Aborted();
            if (e != WSAEWOULDBLOCK)
                throw ProtocolError("read failed: " + system_message(static_cast<DWORD>(e)));
            // With a limit of 10 seconds idle_limit_ is 50, so the 51st silent wait in a row
            // throws, after about 10.2 seconds. A limit of 0 waits for as long as it takes.
            if (!wait(false)) {
                if (idle_limit_ > 0 && ++idle > idle_limit_)
                    throw ProtocolError("the server did not answer in time");
            } else {
                idle = 0;
            }
        }
    }

    // Returns only when all bytes have been handed to the socket, otherwise it throws. Part of the
    // data may have gone out by then, so the stream can't be resumed after an exception.
    void write(const char* data, size_t size) override {
        int idle = 0;
        while (size > 0) {
            if (interrupted_)
                throw Aborted();
            int want = size > (1u << 30) ? (1 << 30) : static_cast<int>(size);
            int put = send(s_, data, want, 0);
            if (put == SOCKET_ERROR) {
                int e = WSAGetLastError();
                if (interrupted_)
                    throw Aborted();
                if (e != WSAEWOULDBLOCK)
                    throw ProtocolError("write failed: " + system_message(static_cast<DWORD>(e)));
                // wait() comes first in the condition because it must run on every pass: without
                // it the loop would spin on a full send buffer. Only a timed-out wait counts
                // towards the limit.
                if (!wait(true) && idle_limit_ > 0 && ++idle > idle_limit_)
                    throw ProtocolError("the server did not read what was sent in time");
                continue;
            }
            // Any progress starts the limit again, so a slow but living server can take a long
            // transfer.
            idle = 0;
            data += put;
            size -= static_cast<size_t>(put);
        }
    }

    void close() override {
        // The handle is reset after closing, so the destructor may call this again after an
        // explicit close().
        if (s_ != INVALID_SOCKET) {
            closesocket(s_);
            s_ = INVALID_SOCKET;
        }
    }

    // Meant to be called while another thread is in read() or write(). The flag is set before the
    // shutdown, so the woken call finds it already true.
    void interrupt() override {
        interrupted_ = true;
        // A blocked send() returns when the socket is shut down.
        if (s_ != INVALID_SOCKET)
            shutdown(s_, SD_BOTH);
    }
    // Stored as a number of 200 ms steps, five to the second, unlike PipeStream, which keeps
    // seconds.
    void set_idle_timeout(int seconds) override { idle_limit_ = seconds * 5; }

private:
    // Up to 200 ms for the socket to become readable (or writable); false on timeout.
    bool wait(bool for_write) {
        // The set and the timeout are built anew for each call, because select() overwrites the
        // set with its result. Winsock ignores the first argument, hence the 0.
        fd_set set;
        FD_ZERO(&set);
        FD_SET(s_, &set);
        timeval tv{0, 200000};
        int rc = for_write ? select(0, nullptr, &set, nullptr, &tv) : select(0, &set, nullptr, nullptr, &tv);
        if (rc == SOCKET_ERROR)
            throw ProtocolError("connection failed: " + system_message(static_cast<DWORD>(WSAGetLastError())));
        return rc > 0;
    }

    SOCKET s_;
    std::atomic<bool> interrupted_{false};
    int idle_limit_ = 0; // none: a working server may be silent for minutes
};

// Reads poll the anonymous pipe from the child; writes go to a named pipe opened
// for overlapped I/O (see make_input_pipe), waited on in 200 ms steps, so an
// abort or the idle limit ends a write to a server that stopped reading.
class PipeStream : public Stream {
public:
    // Takes ownership of all three handles. The event is manual-reset, as overlapped I/O expects,
    // and it is shared by all writes, so only one write may be in progress at a time.
    PipeStream(HANDLE in, HANDLE out, HANDLE process)
        : in_(in), out_(out), process_(process), write_done_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
    ~PipeStream() override {
        close();
        if (write_done_)
            CloseHandle(write_done_);
    }

    // Peeks before reading because ReadFile on an anonymous pipe blocks until data comes, and
    // neither an abort nor the time limit could end it.
    size_t read(char* buffer, size_t size) override {
        // The pause doubles from 1 ms up to 32 ms (1, 2, 4, 8, 16, 32), so quick replies are
        // picked up at once while a long silence costs little processor time.
        DWORD waited_ms = 0, nap = 1;
        for (;;) {
            if (interrupted_)
                throw Aborted();
            DWORD avail = 0;
            if (!PeekNamedPipe(in_, nullptr, 0, nullptr, &avail, nullptr)) {
                DWORD e = GetLastError();
                // A broken pipe means the child closed its output, usually by exiting. That is the
                // ordinary end of the stream, so 0 is returned and not an error.
                if (e == ERROR_BROKEN_PIPE)
                    return 0;
                fail("read failed: " + system_message(e));
            }
            if (avail == 0) {
                // waited_ms adds up only the requested pauses, so the real time can run somewhat
                // beyond the limit.
                if (idle_limit_ > 0 && waited_ms > static_cast<DWORD>(idle_limit_) * 1000)
                    fail("the server did not answer in time");
                Sleep(nap);
                waited_ms += nap;
                if (nap < 20)
                    nap *= 2;
                continue;
            }
            // Asks for no more than the peek found, so this ReadFile has its data waiting and does
            // not block.
            DWORD want = static_cast<DWORD>(size < avail ? size : avail);
            DWORD got = 0;
            if (!ReadFile(in_, buffer, want, &got, nullptr)) {
                DWORD e = GetLastError();
                if (e == ERROR_BROKEN_PIPE)
                    return 0;
                fail("read failed: " + system_message(e));
            }
            return got;
        }
    }

    // Sends one piece at a time and waits for each to finish. 150000 bytes go out as 65536, 65536
    // and 18928, and every piece gets the full idle limit for itself.
    void write(const char* data, size_t size) override {
        while (size > 0) {
            if (interrupted_)
                throw Aborted();
            // Pieces of the pipe's size, so the idle limit measures progress.
            DWORD want = size > (1u << 16) ? (1u << 16) : static_cast<DWORD>(size);
            // The system uses this structure and the caller's buffer until the write ends.
            // finish_write() must therefore not return or throw while the write is still pending.
            OVERLAPPED ov{};
            ov.hEvent = write_done_;
            DWORD put = 0;
            // ERROR_IO_PENDING is the normal answer when the pipe is full: the write goes on in
            // the background. A write that finished at once also signals the event, so both cases
            // go through finish_write().
            if (!WriteFile(out_, data, want, nullptr, &ov) && GetLastError() != ERROR_IO_PENDING)
                write_failed(GetLastError());
            put = finish_write(ov);
            data += put;
            size -= put;
        }
    }

    // The order matters: closing the child's input first tells it to finish, and only then does
    // the wait for its exit make sense. Handles are nulled as they go, so a second call does
    // nothing.
    void close() override {
        if (out_)
            CloseHandle(out_);
        out_ = nullptr;
        if (in_)
            CloseHandle(in_);
        in_ = nullptr;
        if (process_) {
            // A server exits once its input ends; one that does not is ended after
            // a short wait, at once after an abort or a broken connection.
            for (int waited = 0; waited < 5000 && !interrupted_ && !broken_; waited += 50)
                if (WaitForSingleObject(process_, 50) != WAIT_TIMEOUT)
                    break;
            // A wait of zero only asks whether the process is still running, so one that exited by
            // itself is not terminated.
            if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT)
                TerminateProcess(process_, 1);
            // Termination is asynchronous, so the end is awaited, but for at most five seconds.
            WaitForSingleObject(process_, 5000);
            CloseHandle(process_);
            process_ = nullptr;
        }
    }

    // Only sets the flag. The loops in read(), finish_write() and close() look at it between their
    // short waits, so no handle is touched from the interrupting thread.
    void interrupt() override { interrupted_ = true; }
    void set_idle_timeout(int seconds) override { idle_limit_ = seconds; }

private:
    // Marks the connection as broken before throwing, so that close() skips its grace period and
    // ends a child that is still running.
    [[noreturn]] void fail(const std::string& why) {
        broken_ = true;
        throw ProtocolError(why);
    }

    // The first three codes all mean that the reading end is gone, typically because the child
    // exited, so they get a message that says so.
    [[noreturn]] void write_failed(DWORD e) {
        if (e == ERROR_NO_DATA || e == ERROR_BROKEN_PIPE || e == ERROR_PIPE_NOT_CONNECTED)
            fail("the server closed the connection (" + system_message(e) + ")");
        fail("write failed: " + system_message(e));
    }

    // Waits for the pending write and returns the bytes it took. The event is watched in 200 ms
    // steps: with a limit of 2 seconds the write is cancelled after the eleventh silent wait
    // (ticks is 10), about 2.2 seconds.
    DWORD finish_write(OVERLAPPED& ov) {
        for (int ticks = 0;; ++ticks) {
            DWORD put = 0;
            if (WaitForSingleObject(ov.hEvent, 200) == WAIT_OBJECT_0) {
                if (!GetOverlappedResult(out_, &ov, &put, FALSE))
                    write_failed(GetLastError());
                return put;
            }
            if (interrupted_ || (idle_limit_ > 0 && ticks >= idle_limit_ * 5)) {
                // The buffer must not be left to a write still in flight.
                CancelIo(out_);
                // The TRUE makes this wait until the cancelled write has really ended. Only then
                // may the OVERLAPPED and the data buffer go out of scope.
                GetOverlappedResult(out_, &ov, &put, TRUE);
                if (interrupted_)
                    throw Aborted();
                fail("the server did not read what was sent in time");
            }
        }
    }

    HANDLE in_, out_, process_;
    HANDLE write_done_;
    std::atomic<bool> interrupted_{false};
    bool broken_ = false;
    int idle_limit_ = 0;
};

// The child's standard input. Its reading end is an ordinary inheritable handle;
// ours is the server end of a named pipe opened for overlapped I/O, because a
// write to an anonymous pipe blocks until the child reads and nothing (no abort,
// no time limit) can end it. One instance only, so nobody else can connect.
bool make_input_pipe(HANDLE& child_read, HANDLE& our_write) {
    // Process id, tick count and a counter together keep names apart, even for two pipes made
    // within the same tick by different threads.
    static std::atomic<unsigned> serial{0};
    std::string name = "\\\\.\\pipe\\pendra-cvs-" + std::to_string(GetCurrentProcessId()) + "-" +
                       std::to_string(GetTickCount()) + "-" + std::to_string(serial++);
    // FIRST_PIPE_INSTANCE makes the call fail if the name is already taken, so an existing pipe is
    // never joined. With no security attributes this end is not inheritable: if the child held a
    // copy of it, it would never see the end of its own input.
    our_write = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                 PIPE_TYPE_BYTE | PIPE_WAIT, 1, 1 << 16, 1 << 16, 0, nullptr);
    if (our_write == INVALID_HANDLE_VALUE)
        return false;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    // Opened without the overlapped flag, so the child can use plain blocking reads. Opening it
    // here also connects the pipe, so no ConnectNamedPipe is needed.
    child_read = CreateFileA(name.c_str(), GENERIC_READ, 0, &inherit, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (child_read == INVALID_HANDLE_VALUE) {
        // Kept across CloseHandle so that the caller's last_error() names the real cause.
        DWORD e = GetLastError();
        CloseHandle(our_write);
        SetLastError(e);
        return false;
    }
    return true;
}

// Quotes one argument by the rules of the C runtime's command-line parser.
std::string quote_arg(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos)
        return arg;
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"')
            out.append(backslashes * 2 + 1, '\\');
        else
            out.append(backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

// The attribute block of GetFileAttributesEx and of a directory listing hold
// the same fields, so both ways of asking give the same FileInfo.
FileInfo info_from(DWORD attributes, const FILETIME& last_write, DWORD size_high, DWORD size_low) {
    FileInfo info;
    info.exists = true;
    info.is_dir = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    info.writable = (attributes & FILE_ATTRIBUTE_READONLY) == 0;
    // Every reparse point counts as a link, so junctions are included as well as symbolic links.
    info.is_link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    info.mtime = unix_from_filetime(last_write);
    // The cast comes before the shift, as a 32-bit value can't be shifted by 32. High 1 and low 5
    // give 4294967301.
    info.size = (static_cast<uint64_t>(size_high) << 32) | size_low;
    return info;
}

} // namespace

FileInfo stat(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    // Any failure, not just a missing file, gives the default FileInfo, so callers can't tell a
    // denied path from an absent one.
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return FileInfo();
    return info_from(data.dwFileAttributes, data.ftLastWriteTime, data.nFileSizeHigh, data.nFileSizeLow);
}

bool read_file(const std::string& path, std::string& out) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size;
    // Larger files than 2 GiB are refused. The bound also keeps the byte counts below within a
    // DWORD.
    if (!GetFileSizeEx(h, &size) || size.QuadPart > (1LL << 31)) {
        CloseHandle(h);
        return false;
    }
    out.resize(static_cast<size_t>(size.QuadPart));
    size_t have = 0;
    while (have < out.size()) {
        DWORD got = 0;
        if (!ReadFile(h, &out[have], static_cast<DWORD>(out.size() - have), &got, nullptr) || got == 0)
            break;
        have += got;
    }
    CloseHandle(h);
    // The file can shrink after its size was taken, so the string is cut to what was really read.
    out.resize(have);
    return true;
}

namespace {

// Writes a new file in place, or a temporary one beside an existing target, which commit() then
// moves over it. Call write() as often as needed, then commit() once. Without a commit the
// destructor removes what was written and an existing target stays as it was.
class Win32FileWriter : public FileWriter {
public:
    explicit Win32FileWriter(const std::string& path) : path_(path) {
        if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
            // CREATE_NEW fails if the file appeared since the check above, so another program's
            // file is not truncated.
            h_ = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            written_ = path;
            // Someone made it meanwhile: then it is replaced the careful way.
        }
        if (h_ == INVALID_HANDLE_VALUE) {
            // The temporary file lies in the target's own folder so that the final move stays on
            // one volume. The process and thread ids keep parallel writers apart.
            written_ = path_join(path_dir(path), ".#cvstmp." + std::to_string(GetCurrentProcessId()) + "." +
                                                     std::to_string(GetCurrentThreadId()) + "." + path_name(path));
            h_ = CreateFileA(written_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
        }
        if (h_ == INVALID_HANDLE_VALUE)
            throw CvsError("cannot write " + path + ": " + last_error());
    }
    ~Win32FileWriter() override {
        // The handle must be closed before the delete: the file was opened without sharing, so
        // DeleteFileA would fail while it is open.
        if (h_ != INVALID_HANDLE_VALUE)
            CloseHandle(h_);
        if (!committed_)
            DeleteFileA(written_.c_str());
    }

    void write(const char* data, size_t size) override {
        while (size > 0) {
            // Written in pieces of at most 16 MiB, which also keeps the count within a DWORD on
            // 64-bit builds.
            DWORD chunk = size > (1u << 24) ? (1u << 24) : static_cast<DWORD>(size);
            DWORD put = 0;
            if (!WriteFile(h_, data, chunk, &put, nullptr))
                throw CvsError("cannot write " + path_ + ": " + last_error());
            data += put;
            size -= put;
        }
    }

    const std::string& written_path() const override { return written_; }

    void commit(bool writable, bool executable, int64_t mtime) override {
        (void)executable;
        // A negative mtime means the time is left as the system set it. It is set after the last
        // write, as a later write would change it again, and before closing, as it needs the
        // handle.
        if (mtime >= 0) {
            FILETIME ft = filetime_from_unix(mtime);
            SetFileTime(h_, nullptr, &ft, &ft);
        }
        CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
        // Only the temporary route needs the move. If the move fails, committed_ is still false
        // and the destructor deletes the temporary file.
        if (written_ != path_) {
            clear_readonly(path_);
            if (!MoveFileExA(written_.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING))
                throw CvsError("cannot replace " + path_ + ": " + last_error());
        }
        committed_ = true;
        // Comes last, because the flag would get in the way of replacing or deleting the file.
        if (!writable)
            SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_READONLY);
    }

private:
    std::string path_, written_;
    HANDLE h_ = INVALID_HANDLE_VALUE;
    bool committed_ = false;
};

class Win32FileReader : public FileReader {
public:
    // Takes ownership of an open, valid handle; the destructor closes it without checking.
    explicit Win32FileReader(HANDLE h) : h_(h) {}
    ~Win32FileReader() override { CloseHandle(h_); }
    // May return less than asked, as one call reads at most 16 MiB. Zero marks the end of the
    // file, while errors throw.
    size_t read(char* buffer, size_t size) override {
        DWORD want = size > (1u << 24) ? (1u << 24) : static_cast<DWORD>(size);
        DWORD got = 0;
        if (!ReadFile(h_, buffer, want, &got, nullptr))
            throw CvsError("read failed: " + last_error());
        return got;
    }

private:
    HANDLE h_;
};

} // namespace

std::unique_ptr<FileWriter> begin_file(const std::string& path) {
    return std::make_unique<Win32FileWriter>(path);
}

std::unique_ptr<FileReader> open_file(const std::string& path) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    // A file that can't be opened gives a null pointer and no exception, so callers must test the
    // result.
    if (h == INVALID_HANDLE_VALUE)
        return nullptr;
    return std::make_unique<Win32FileReader>(h);
}

// If write() or commit() throws, the writer's destructor deletes the unfinished file as the
// exception passes.
void write_file_atomic(const std::string& path, const std::string& data, bool writable, bool executable,
                       int64_t mtime) {
    auto file = begin_file(path);
    file->write(data.data(), data.size());
    file->commit(writable, executable, mtime);
}

namespace {

// A security descriptor whose access list grants this process's user alone full
// access and is protected from the folder's inherited entries.
class PrivateSecurity {
public:
    PrivateSecurity() {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
            return;
        DWORD size = 0;
        // The first call is expected to fail: it only reports the size needed for the user record,
        // which ends in an identifier of variable length.
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        user_.resize(size);
        bool have_user = size && GetTokenInformation(token, TokenUser, user_.data(), size, &size);
        CloseHandle(token);
        if (!have_user)
            return;
        // The SID lies inside user_, so that buffer must stay alive until the entry has been
        // copied into the list.
        PSID sid = reinterpret_cast<TOKEN_USER*>(user_.data())->User.Sid;
        // ACCESS_ALLOWED_ACE already includes the first four bytes of the SID, so this is slightly
        // more than the list needs.
        acl_.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid));
        ACL* acl = reinterpret_cast<ACL*>(acl_.data());
        // The steps build on one another, and ok_ becomes true only if all succeed. sd_ keeps a
        // pointer into acl_, so this object must outlive each use of its attributes and should not
        // be copied.
        ok_ = InitializeAcl(acl, static_cast<DWORD>(acl_.size()), ACL_REVISION) &&
              AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, sid) &&
              InitializeSecurityDescriptor(&sd_, SECURITY_DESCRIPTOR_REVISION) &&
              SetSecurityDescriptorDacl(&sd_, TRUE, acl, FALSE) &&
              SetSecurityDescriptorControl(&sd_, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    }
    // Null when the user could not be found: the caller must not write then.
    SECURITY_ATTRIBUTES* attributes() {
        if (!ok_)
            return nullptr;
        sa_ = SECURITY_ATTRIBUTES{sizeof sa_, &sd_, FALSE};
        return &sa_;
    }

private:
    std::vector<char> user_, acl_;
    SECURITY_DESCRIPTOR sd_{};
    SECURITY_ATTRIBUTES sa_{};
    bool ok_ = false;
};

} // namespace

void write_private_file(const std::string& path, const std::string& data) {
    PrivateSecurity security;
    // Stops before anything is created, because null attributes would make CreateFileA fall back
    // to the folder's inherited access.
    if (!security.attributes())
        throw CvsError("cannot write " + path + ": the current user's identity is unknown");
    std::string temp =
        path_join(path_dir(path), ".#cvstmp." + std::to_string(GetCurrentProcessId()) + "." +
                                      std::to_string(GetCurrentThreadId()) + "." + path_name(path));
    HANDLE h = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, security.attributes(), CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        throw CvsError("cannot write " + path + ": " + last_error());
    DWORD put = 0;
    // Empty data needs no write. Otherwise everything must go out in one call, and a short count
    // is treated as a failure.
    bool ok = data.empty() || (WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &put, nullptr) &&
                               put == data.size());
    // Taken before CloseHandle and the calls after it, which may change the last error.
    std::string why = ok ? std::string() : last_error();
    CloseHandle(h);
    clear_readonly(path);
    // A move within one volume keeps the file's own access list, so the target ends up with that
    // of the temporary file and not with its former one.
    if (ok && !MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        ok = false;
        why = last_error();
    }
    if (!ok) {
        DeleteFileA(temp.c_str());
        throw CvsError("cannot write " + path + ": " + why);
    }
}

// Works from the deepest folder up until one exists, then creates the missing ones on the way
// back. For C:/a/b it makes C:/a first. A bare drive such as C: ends the climb, as it can't be
// created.
void make_dirs(const std::string& path) {
    if (path.empty() || path == "." || stat(path).is_dir)
        return;
    std::string parent = path_dir(path);
    if (!parent.empty() && !(parent.size() == 2 && parent[1] == ':'))
        make_dirs(parent);
    // Another process may create the folder between the check and this call, so an existing one is
    // not an error.
    if (!CreateDirectoryA(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        throw CvsError("cannot make directory " + path + ": " + last_error());
}

bool remove_file(const std::string& path) {
    clear_readonly(path);
    return DeleteFileA(path.c_str()) != 0;
}

// Win32 removes only empty directories, so false can also mean that something is still inside.
bool remove_dir(const std::string& path) {
    return RemoveDirectoryA(path.c_str()) != 0;
}

void rename_file(const std::string& from, const std::string& to) {
    if (!MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING))
        throw CvsError("cannot rename " + from + " to " + to + ": " + last_error());
}

void set_writable(const std::string& path, bool writable) {
    DWORD attrs = GetFileAttributesA(path.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES)
        return;
    // Changes just the read-only bit, so flags such as hidden or archive survive.
    attrs = writable ? (attrs & ~FILE_ATTRIBUTE_READONLY) : (attrs | FILE_ATTRIBUTE_READONLY);
    SetFileAttributesA(path.c_str(), attrs);
}

// The listing already carries attributes, time and size, so no separate stat() per entry is
// needed. An unreadable or missing folder gives an empty list, and the order is whatever the file
// system delivers.
std::vector<DirEntry> list_dir_info(const std::string& path) {
    std::vector<DirEntry> out;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(path_join(path, "*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE)
        return out;
    do {
        std::string n = data.cFileName;
        if (n != "." && n != "..")
            out.push_back({n, info_from(data.dwFileAttributes, data.ftLastWriteTime, data.nFileSizeHigh,
                                        data.nFileSizeLow)});
    } while (FindNextFileA(h, &data));
    FindClose(h);
    return out;
}

std::vector<std::string> list_dir(const std::string& path) {
    std::vector<std::string> names;
    for (DirEntry& e : list_dir_info(path))
        names.push_back(std::move(e.name));
    return names;
}

std::string current_dir() {
    char buf[MAX_PATH * 2];
    DWORD n = GetCurrentDirectoryA(sizeof buf, buf);
    // When the buffer is too small, the call returns the size it needs and not a length, so that
    // case also falls back to ".".
    if (n == 0 || n >= sizeof buf)
        return ".";
    return buf;
}

std::string host_name() {
    char buf[256];
    DWORD size = sizeof buf;
    if (!GetComputerNameExA(ComputerNameDnsHostname, buf, &size))
        return "localhost";
    return buf;
}

std::string user_name() {
    char buf[256];
    DWORD size = sizeof buf;
    return GetUserNameA(buf, &size) ? std::string(buf) : std::string();
}

int64_t now() {
    return static_cast<int64_t>(::time(nullptr));
}

void sleep_ms(int ms) {
    Sleep(static_cast<DWORD>(ms));
}

bool native_crlf() {
    return true;
}

bool backslash_separates() {
    return true;
}

// Win32 drops dots and spaces at the end of a name, so "a." would land on the file "a". Device
// names are refused with any extension as well, since Windows may treat con.txt as the console.
bool name_allowed(const std::string& name) {
    if (name.empty() || name.back() == '.' || name.back() == ' ')
        return false;
    // Cut at the first dot, and then trailing spaces go: "con .txt" is judged as "con".
    std::string stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* d : kDevices)
        if (iequals(stem, d))
            return false;
    if (stem.size() >= 4 && (iequals(stem.substr(0, 3), "COM") || iequals(stem.substr(0, 3), "LPT"))) {
        // COM1-COM9 and the superscript ones Windows reserves too (COM¹, COM², COM³),
        // written in the ANSI code page or in UTF-8.
        std::string digit = stem.substr(3);
        if (digit.size() == 1 && ((digit[0] >= '0' && digit[0] <= '9') || digit == "\xB9" || digit == "\xB2" ||
                                  digit == "\xB3"))
            return false;
        if (digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3")
            return false;
    }
    return true;
}

namespace {

// Connects without blocking, looking at cancelled() every 200 ms.
bool connect_cancellable(SOCKET s, const sockaddr* addr, int len, const std::function<bool()>& cancelled,
                         int timeout_seconds, std::string& why) {
    u_long nonblocking = 1;
    ioctlsocket(s, FIONBIO, &nonblocking);
    if (connect(s, addr, len) != 0) {
        int e = WSAGetLastError();
        // WSAEWOULDBLOCK only says that the connection is under way. Anything else is a final
        // failure.
        if (e != WSAEWOULDBLOCK) {
            why = system_message(static_cast<DWORD>(e));
            return false;
        }
        for (int ticks = 0;; ++ticks) {
            if (cancelled())
                throw Aborted();
            // Checked before each wait: with 10 seconds it gives up when ticks reaches 51, after
            // about 10.2 seconds.
            if (ticks > timeout_seconds * 5) {
                why = "no answer in time";
                return false;
            }
            // Winsock reports a finished connection in the write set but a failed one in the
            // exception set, so both must be watched. Without the second, a refused connection
            // would look like a timeout.
            fd_set writable, failed;
            FD_ZERO(&writable);
            FD_ZERO(&failed);
            FD_SET(s, &writable);
            FD_SET(s, &failed);
            timeval tv{0, 200000};
            int rc = select(0, nullptr, &writable, &failed, &tv);
            if (rc == SOCKET_ERROR) {
                why = system_message(static_cast<DWORD>(WSAGetLastError()));
                return false;
            }
            if (rc == 0)
                continue;
            if (FD_ISSET(s, &failed)) {
                int error = 0;
                int size = sizeof error;
                // The real cause is stored on the socket. If none is recorded, the failure is
                // reported as a refused connection.
                getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
                why = system_message(static_cast<DWORD>(error ? error : WSAECONNREFUSED));
                return false;
            }
            break;
        }
    }
    return true; // the socket stays non-blocking; SocketStream waits with select()
}

} // namespace

namespace {

// Replies have no time limit, so a host that vanished must be found out another
// way: probes after a minute of silence, every ten seconds after that (the
// system gives up after its own count of unanswered probes).
void watch_peer(SOCKET s) {
    // Switches keepalive on, with both times in milliseconds. The result is not checked, because
    // the connection also works without the probes.
    tcp_keepalive values{1, 60000, 10000};
    DWORD returned = 0;
    WSAIoctl(s, SIO_KEEPALIVE_VALS, &values, sizeof values, nullptr, 0, &returned, nullptr, nullptr);
}

} // namespace

std::unique_ptr<Stream> connect_tcp(const std::string& host, int port, const std::function<bool()>& cancelled,
                                    int timeout_seconds) {
    start_winsock();
    addrinfo hints{};
    // Allows IPv4 and IPv6 alike; the addresses are tried in the order the resolver gives.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list);
    if (rc != 0)
        throw CvsError("unknown host " + host + " (" + system_message(static_cast<DWORD>(rc)) + ")");
    // Overwritten by each failed attempt, so the final error describes the last address that was
    // tried. The time limit applies to each address: three silent ones take three times as long.
    std::string why = "no address";
    for (addrinfo* a = list; a; a = a->ai_next) {
        SOCKET s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (s == INVALID_SOCKET)
            continue;
        bool ok = false;
        try {
            ok = connect_cancellable(s, a->ai_addr, static_cast<int>(a->ai_addrlen), cancelled, timeout_seconds, why);
        } catch (...) {
            closesocket(s);
            freeaddrinfo(list);
            throw;
        }
        if (ok) {
            freeaddrinfo(list);
            // Small requests go out at once and are not held back to be joined with later ones.
            BOOL nodelay = TRUE;
            setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&nodelay), sizeof nodelay);
            watch_peer(s);
            return std::make_unique<SocketStream>(s);
        }
        closesocket(s);
    }
    freeaddrinfo(list);
    throw CvsError(why);
}

namespace {

std::string process_path_variable() {
    // With no buffer the call returns the size including the final zero, while the second call
    // returns the length without it. A PATH of 5 characters gives 6 and then 5.
    DWORD size = GetEnvironmentVariableA("PATH", nullptr, 0);
    if (size == 0)
        return std::string();
    std::string text(size, '\0');
    DWORD length = GetEnvironmentVariableA("PATH", &text[0], size);
    // If the variable grew between the two calls, the second returns a size that doesn't fit, and
    // the result is an empty string.
    text.resize(length < size ? length : 0);
    return text;
}

// The folder of the running program: as trusted as the program itself, and where a
// :local: root finds the cvs.exe that sits beside it.
std::string own_program_folder() {
    char path[MAX_PATH] = {0};
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A result of MAX_PATH means that the path was cut off, and a cut path could name the wrong
    // folder, so none is given.
    if (length == 0 || length >= MAX_PATH)
        return std::string();
    std::string text(path, length);
    return text.substr(0, text.find_last_of("\\/"));
}

// The full path of the program to start: the running program's folder first, as Windows
// searches, then PATH; never the current folder (see program_search.h).
std::string find_program(const std::string& name) {
    ProgramSearch search = search_program(name, "\"" + own_program_folder() + "\";" + process_path_variable(), true);
    if (!search.refusal.empty())
        throw CvsError("cannot start " + name + ": " + search.refusal);
    // The first candidate that exists and is not a directory wins, so the order of the search
    // decides between programs of the same name.
    for (const std::string& candidate : search.candidates) {
        DWORD attributes = GetFileAttributesA(candidate.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return candidate;
    }
    throw CvsError("cannot start " + name +
                   (is_full_path(name, true) ? ": no such program"
                                             : ": not found in the folders of PATH (the current folder is not searched)"));
}

} // namespace

// The child reads its input from one pipe and writes to another, while its error output goes to
// ours. On success the returned stream owns our two pipe ends and the process handle.
std::unique_ptr<Stream> spawn(const std::vector<std::string>& argv) {
    const std::string program = find_program(argv.empty() ? std::string() : argv[0]);
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE child_in_read, child_in_write, child_out_read, child_out_write;
    if (!make_input_pipe(child_in_read, child_in_write))
        throw CvsError("cannot make a pipe: " + last_error());
    if (!CreatePipe(&child_out_read, &child_out_write, &sa, 1 << 16)) {
        CloseHandle(child_in_read);
        CloseHandle(child_in_write);
        throw CvsError("cannot make a pipe: " + last_error());
    }
    // CreatePipe made both ends inheritable. Our reading end is taken out again, so that the child
    // gets only the handles meant for it.
    SetHandleInformation(child_out_read, HANDLE_FLAG_INHERIT, 0);
    std::string line = quote_arg(program);
    for (size_t i = 1; i < argv.size(); ++i)
        line += ' ' + quote_arg(argv[i]);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = child_in_read;
    si.hStdOutput = child_out_write;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi{};
    // CreateProcessA wants a command line it may write to, so the string is copied into a buffer
    // of its own with a final zero.
    std::vector<char> cmd(line.begin(), line.end());
    cmd.push_back('\0');
    // The full path is given as the program name, so Windows does no search of its own and starts
    // exactly the file that find_program() chose.
    BOOL ok = CreateProcessA(program.c_str(), cmd.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                             nullptr, &si, &pi);
    // Saved at once, before the CloseHandle calls can change it.
    DWORD error = GetLastError();
    CloseHandle(child_in_read);
    // Our copy of the child's output end must go. As long as it is open the pipe never counts as
    // broken, and read() would not see the end when the child exits.
    CloseHandle(child_out_write);
    if (!ok) {
        CloseHandle(child_in_write);
        CloseHandle(child_out_read);
        throw CvsError("cannot start " + argv[0] + ": " + system_message(error));
    }
    CloseHandle(pi.hThread);
    return std::make_unique<PipeStream>(child_out_read, child_in_write, pi.hProcess);
}

// Runs a program with our own console and standard handles, and blocks without a time limit until
// it ends. This suits an editor that the user closes when done.
int run_and_wait(const std::vector<std::string>& argv) {
    const std::string program = find_program(argv.empty() ? std::string() : argv[0]);
    std::string line = quote_arg(program);
    for (size_t i = 1; i < argv.size(); ++i)
        line += ' ' + quote_arg(argv[i]);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::vector<char> cmd(line.begin(), line.end());
    cmd.push_back('\0');
    if (!CreateProcessA(program.c_str(), cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
        throw CvsError("cannot start " + argv[0] + ": " + system_message(GetLastError()));
    CloseHandle(pi.hThread);
    WaitForSingleObject(pi.hProcess, INFINITE);
    // Stays 1, a failure to most callers, if the exit code can't be read.
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    return static_cast<int>(code);
}

// The caller owns the returned file and has to delete it. Win32 uses at most the first three
// characters of prefix.
std::string new_private_file(const std::string& prefix, const std::string& data) {
    char folder[MAX_PATH + 1] = {0};
    char path[MAX_PATH + 1] = {0};
    DWORD length = GetTempPathA(sizeof folder, folder);
    // The 0 makes the system pick an unused name and create an empty file under it, which reserves
    // the name until write_private_file() replaces that file.
    if (length == 0 || length > MAX_PATH || GetTempFileNameA(folder, prefix.c_str(), 0, path) == 0)
        throw CvsError("cannot create a temporary file: " + system_message(GetLastError()));
    // The library splits paths at '/' only; Windows takes either separator.
    for (char* c = path; *c; ++c)
        if (*c == '\\')
            *c = '/';
    try {
        write_private_file(path, data);
    } catch (...) {
        // Removes the empty placeholder, which would otherwise stay in the temporary folder after
        // a failed write.
        DeleteFileA(path);
        throw;
    }
    return path;
}

const char* default_editor() {
    return "notepad";
}

} // namespace sys
} // namespace cvs
