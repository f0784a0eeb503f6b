/*
 * Fetches a small sectioned text file over plain HTTP and compares the version it publishes with
 * the version resource of the provider library. CheckForUpdates drives the work: it builds the URL
 * from a server name, has DownloadUpdateFile fill a CUpdateReader, and compares one value with
 * ProviderVersionText. If the texts differ, it asks the user and, on Yes, opens a web page; it
 * installs nothing itself. Failures along the way end quietly in the same result as an offered
 * update.
 */
#include "ui/UpdateCheck.h"

#include "ui/UpdateReader.h"
#include "windowkit/ModuleState.h"

#include <shellapi.h>
#include <wininet.h>

#include <vector>

namespace {

const char kProductCaption[] = "Pendra CVS SCC";
const char kDefaultServer[] = "www.pendra.com";
const char kUpdatePath[] = "/software/updates/updates.ini";
const char kProductPage[] = "/software/pendra/bugs.shtml";
// Applied separately to connecting, sending and receiving, so it limits each wait and not the
// download as a whole.
const DWORD kTimeoutMs = 30000;
// An update file is a few lines; anything far larger is not one.
const size_t kMaxBody = 1 << 20;

// Owns one WinINet handle and closes it on scope exit, which lets DownloadUpdateFile return early
// at any step. Copying is deleted because two owners would close the same handle twice.
class CInternetHandle {
public:
    explicit CInternetHandle(HINTERNET handle) : m_handle(handle) {}
    ~CInternetHandle() {
        if (m_handle)
            InternetCloseHandle(m_handle);
    }
    CInternetHandle(const CInternetHandle&) = delete;
    CInternetHandle& operator=(const CInternetHandle&) = delete;
    operator HINTERNET() const { return m_handle; }

private:
    HINTERNET m_handle;
};

} // namespace

std::string ProviderVersionText() {
    char path[MAX_PATH + 1] = {0};
    // GetModuleFileNameA reports a truncated path by returning the buffer size it was given, so a
    // length of MAX_PATH counts as failure.
    DWORD length = GetModuleFileNameA(GetResourceModule(), path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return std::string();
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    if (size == 0)
        return std::string();
    std::vector<char> data(size);
    // VerQueryValueA points info into data, so the vector must outlive the reads below.
    VS_FIXEDFILEINFO* info = nullptr;
    UINT infoSize = 0;
    if (!GetFileVersionInfoA(path, 0, size, data.data()) ||
        !VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&info), &infoSize) || !info)
        return std::string();
    char text[64];
    wsprintfA(text, "%d.%d.%d.%d", HIWORD(info->dwProductVersionMS), LOWORD(info->dwProductVersionMS),
              HIWORD(info->dwProductVersionLS), LOWORD(info->dwProductVersionLS));
    return text;
}

std::string UpdateServer() {
    char value[256] = {0};
    DWORD size = sizeof(value);
    // A value that is missing, empty, not a string, or too long for the buffer with its terminator
    // falls back to the default host.
    if (RegGetValueA(HKEY_CURRENT_USER, "Software\\Pendra\\ORVIK\\SETTINGS", "UPDATESERVER", RRF_RT_REG_SZ,
                     nullptr, value, &size) != ERROR_SUCCESS ||
        value[0] == '\0')
        return kDefaultServer;
    return value;
}

bool DownloadUpdateFile(const std::string& url, CUpdateReader& reader) {
    char host[256] = {0}, object[2048] = {0};
    URL_COMPONENTSA parts = {};
    parts.dwStructSize = sizeof(parts);
    parts.lpszHostName = host;
    parts.dwHostNameLength = sizeof(host);
    parts.lpszUrlPath = object;
    parts.dwUrlPathLength = sizeof(object);
    // Splits the URL into the two buffers and a port; "host:8080" yields port 8080, and a URL
    // without a port yields 80. Any scheme other than http is refused.
    if (!InternetCrackUrlA(url.c_str(), 0, 0, &parts) || parts.nScheme != INTERNET_SCHEME_HTTP)
        return false;

    CInternetHandle session(InternetOpenA("", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!session)
        return false;
    DWORD timeout = kTimeoutMs;
    // The connection time-out alone would let a server that accepts and then stays silent
    // hold the dialog for ever.
    for (DWORD option :
         {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT})
        InternetSetOptionA(session, option, &timeout, sizeof(timeout));
    // Opened after the time-outs are set on the session, from which this handle inherits them. The
    // three handles close in reverse order of creation: request, connection, session.
    CInternetHandle connection(
        InternetConnectA(session, host, parts.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    if (!connection)
        return false;
    const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_EXISTING_CONNECT | INTERNET_FLAG_NO_CACHE_WRITE |
                        INTERNET_FLAG_KEEP_CONNECTION;
    CInternetHandle request(HttpOpenRequestA(connection, "GET", object, nullptr, nullptr, nullptr, flags, 0));
    if (!request || !HttpSendRequestA(request, nullptr, 0, nullptr, 0))
        return false;
    DWORD status = 0, statusSize = sizeof(status);
    // The number flag makes WinINet store the status as a DWORD instead of text.
    if (!HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &statusSize,
                        nullptr) ||
        status != 200)
        return false;

    // Read to the end: a short chunk only means the data so far has arrived.
    std::string body;
    char chunk[1024];
    for (;;) {
        DWORD read = 0;
        if (!InternetReadFile(request, chunk, sizeof(chunk), &read))
            return false;
        if (read == 0)
            break;
        body.append(chunk, read);
        // Tested after appending, so the body can pass the limit by at most one chunk before the
        // download is given up.
        if (body.size() > kMaxBody)
            return false;
    }
    // Parsing waits for the complete body; on an earlier failure the reader keeps what it held.
    reader.Parse(body);
    return true;
}

UpdateCheckResult CheckForUpdates(const std::string& server) {
    CUpdateReader reader;
    if (!DownloadUpdateFile("http://" + server + kUpdatePath, reader))
        return UpdateCheckResult::Done;
    // A file without the product's version says nothing about a newer one.
    if (!reader.HasValue("Pendra", "version") || reader.GetValue("Pendra", "version").empty())
        return UpdateCheckResult::Done;
    if (reader.GetValue("Pendra", "version") == ProviderVersionText())
        return UpdateCheckResult::NoNewerVersion;
    if (MessageBoxA(nullptr, "Update Available. Install Now?", kProductCaption, MB_YESNO) == IDYES) {
        std::string page = "http://" + server + kProductPage;
        ShellExecuteA(nullptr, "open", page.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    }
    return UpdateCheckResult::Done;
}

std::string FormatProductLine(const std::string& text, const std::string& version) {
    size_t mark = text.find("%s");
    if (mark == std::string::npos)
        return text;
    const char* architecture = sizeof(void*) == 8 ? " [64-bit]" : " [32-bit]";
    return text.substr(0, mark) + version + architecture + text.substr(mark + 2);
}
