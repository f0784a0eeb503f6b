// The product information panel and the update check under Wine, against a small HTTP server
// this program runs on loopback: what it answers decides what the user gets to see.
#include "DialogWatcher.h"
#include "Screenshot.h"
#include "UiTestUtil.h"
#include "WinTestUtil.h"

#include "ui/DlgProdInfo.h"
#include "ui/UpdateCheck.h"
#include "ui/UpdateReader.h"
#include "resources/resource.h"

#include <windows.h>
#include <winsock2.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// SetServer writes the UPDATESERVER value under this key of the current user and TearDown deletes
// it, so the tests work on the real per-user settings while they run.
const char kSettingsKey[] = "Software\\Pendra\\ORVIK\\SETTINGS";
const char kPromptCaption[] = "Pendra CVS SCC";
const char kDefaultCaption[] = "Error"; // a message box without a caption of its own
// The product line names the build's word size: this program's is the provider's.
const char* const kBuildBits = sizeof(void*) == 8 ? "[64-bit]" : "[32-bit]";

// Answers every connection with the response set last, and notes the request lines.
class LoopbackHttpServer {
public:
    // Binds to loopback with port 0, so that the system picks a free port, and reads the number
    // back with getsockname for Port(). The thread starts last because Serve() accepts on the
    // listener. A client that connects before the thread reaches accept waits in the listen queue.
    LoopbackHttpServer() {
        WSADATA data;
        // Winsock must be started before the first socket call; the destructor gives this start
        // back with WSACleanup.
        WSAStartup(MAKEWORD(2, 2), &data);
        m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        int size = sizeof(address);
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size);
        m_port = ntohs(address.sin_port);
        listen(m_listener, 8);
        m_thread = std::thread([this] { Serve(); });
    }
    // The order matters: the flag is set first, then closing the listener makes a blocked accept
    // fail, which lets Serve() return. Without the close, join would wait for a connection that
    // may not come. Winsock is released last, when the thread no longer uses it.
    ~LoopbackHttpServer() {
        m_stop = true;
        closesocket(m_listener);
        m_thread.join();
        WSACleanup();
    }

    int Port() const { return m_port; }
    // Takes effect from the next request that Serve() finishes reading, and stays until it is
    // replaced. A status other than 200 gets the reason "Not Found". The length is the body's size
    // in bytes, so Answer(404, "not here") announces 8.
    void Answer(int status, const std::string& body) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_response = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Not Found") +
                     "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
                     "\r\nConnection: close\r\n\r\n" + body;
    }
    // Returns a copy made under the lock, because the server thread may append to the list while
    // the test looks at it.
    std::vector<std::string> Requests() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

private:
    // Runs on the server's own thread and handles one connection at a time: read up to the end of
    // the headers, note the request, answer, close.
    void Serve() {
        while (!m_stop) {
            SOCKET client = accept(m_listener, nullptr, nullptr);
            // This is the usual way out: accept fails once the destructor has closed the listener.
            if (client == INVALID_SOCKET)
                return;
            std::string request;
            char buffer[1024];
            // The headers may arrive in several pieces, so reading goes on until the blank line
            // that ends them. No body is expected, as the update check sends a GET.
            while (request.find("\r\n\r\n") == std::string::npos) {
                int got = recv(client, buffer, sizeof(buffer), 0);
                // Zero means that the client closed its side, a negative value is an error.
                // Whatever came until then is still noted and answered.
                if (got <= 0)
                    break;
                request.append(buffer, got);
            }
            std::string response;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Keeps the first line without its line end. If there is no CR LF at all, find
                // gives npos and substr keeps the whole text.
                m_requests.push_back(request.substr(0, request.find("\r\n")));
                // The response is copied so that the send below runs without the lock and cannot
                // hold up Answer() or Requests().
                response = m_response;
            }
            send(client, response.data(), static_cast<int>(response.size()), 0);
            // Ends the sending side after the last byte, which fits the "Connection: close" header
            // of the response.
            shutdown(client, SD_SEND);
            closesocket(client);
        }
    }

    SOCKET m_listener = INVALID_SOCKET;
    int m_port = 0;
    // Atomic because the destructor sets it on the test's thread while Serve() reads it on the
    // other.
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::string m_response;
    std::vector<std::string> m_requests;
    // Started in the constructor's body, when the mutex, the flag and the texts it uses already
    // exist.
    std::thread m_thread;
};

std::string FileVersionOf(const std::string& path) {
    DWORD ignored = 0, size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    std::vector<char> data(size);
    VS_FIXEDFILEINFO* info = nullptr;
    UINT infoSize = 0;
    if (!size || !GetFileVersionInfoA(path.c_str(), 0, size, data.data()) ||
        !VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&info), &infoSize))
        return std::string();
    return std::to_string(HIWORD(info->dwProductVersionMS)) + "." +
           std::to_string(LOWORD(info->dwProductVersionMS)) + "." +
           std::to_string(HIWORD(info->dwProductVersionLS)) + "." +
           std::to_string(LOWORD(info->dwProductVersionLS));
}

// Ends each text with a bar, so "a" and "b" give "a|b|". One find then covers all the texts of a
// window.
std::string Joined(const std::vector<std::string>& texts) {
    std::string all;
    for (const std::string& text : texts)
        all += text + "|";
    return all;
}

// GoogleTest makes a new fixture object for each test, so each has its own server, port and
// request list. The server is a member and therefore already listens when SetUp asks for its port.
class UpdateCheckTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        SetServer("127.0.0.1:" + std::to_string(server.Port()));
    }
    void TearDown() override {
        RegDeleteKeyValueA(HKEY_CURRENT_USER, kSettingsKey, "UPDATESERVER");
        UiTest::TearDown();
    }
    // The size counts the terminating NUL, which belongs to the data of a REG_SZ value.
    void SetServer(const std::string& value) {
        RegSetKeyValueA(HKEY_CURRENT_USER, kSettingsKey, "UPDATESERVER", REG_SZ, value.c_str(),
                        static_cast<DWORD>(value.size() + 1));
    }
    LoopbackHttpServer server;
};

TEST_F(UpdateCheckTest, BothTheProviderAndThisProgramCarryTheProductVersion) {
    const std::string version = ProviderVersionText();
    EXPECT_EQ("1.0.0.0", version);
    EXPECT_EQ(version, FileVersionOf(WinPath(ORVIK_DLL)));
    EXPECT_EQ(std::string("Pendra CVS SCC version 1.0.0.0 ") + kBuildBits + ". More",
              FormatProductLine("Pendra CVS SCC version %s. More", "1.0.0.0"));
    // A format without %s comes back unchanged: neither the version nor the word size is added.
    EXPECT_EQ("no mark", FormatProductLine("no mark", "1.0.0.0"));
}

TEST_F(UpdateCheckTest, ThePanelShowsTheVersionAndAnswersTheButton) {
    // A plain STATIC window is enough as the parent that the panel needs.
    HWND host = CreateWindowExA(0, "STATIC", "About", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 520, 420,
                                nullptr, nullptr, nullptr, nullptr);
    CPanelProdInfo panel(host);
    ASSERT_TRUE(panel.Create(host));
    ShowWindow(panel.m_hWnd, SW_SHOW);
    const std::string line = panel.GetDlgItemText(IDC_PROD_LINE);
    // Position 0 means that the line begins with this text; what follows the last blank is left
    // open.
    EXPECT_EQ(0u, line.find(std::string("Pendra CVS SCC version 1.0.0.0 ") + kBuildBits + ". ")) << line;
    panel.UpdateData(true);
    EXPECT_EQ(line, panel.GetDlgItemText(IDC_PROD_LINE)); // later transfers leave it alone
    EXPECT_TRUE(IsWindowEnabled(panel.GetDlgItem(IDC_PROD_CHECKUPDATES)));
    PumpMessages(200);
    SaveWindowPng(host, "settings-product-information");

    // The published version is this one: the panel says so.
    server.Answer(200, "[Pendra]\r\nversion=" + ProviderVersionText() + "\r\n");
    std::string said;
    {
        // The click below returns only when the message box is closed, so the watcher that answers
        // it has to be in place first.
        DialogWatcher box(kDefaultCaption, [&](HWND window) {
            said = Joined(WindowTexts(window));
            // Posted, not sent: the answer waits in the box's queue and the callback returns at
            // once.
            PostMessageA(window, WM_COMMAND, IDOK, 0);
        });
        SendMessageA(panel.GetDlgItem(IDC_PROD_CHECKUPDATES), BM_CLICK, 0, 0);
        EXPECT_EQ(1, box.Seen());
    }
    EXPECT_NE(std::string::npos, said.find("No updates available.")) << said;
    // An assertion that ends the test, since back() on an empty list is undefined.
    ASSERT_FALSE(server.Requests().empty());
    EXPECT_EQ("GET /software/updates/updates.ini HTTP/1.1", server.Requests().back());

    // A failed check shows nothing at all.
    server.Answer(404, "not here");
    {
        // Neither kind of window may appear. Both watchers still answer what they catch, so that a
        // failure shows as a count and does not leave a modal window waiting.
        DialogWatcher box(kDefaultCaption, [](HWND window) { PostMessageA(window, WM_COMMAND, IDOK, 0); });
        DialogWatcher prompt(kPromptCaption, [](HWND window) { PressButton(window, IDNO); });
        SendMessageA(panel.GetDlgItem(IDC_PROD_CHECKUPDATES), BM_CLICK, 0, 0);
        // Gives a late window time to show up before the counts are compared with 0.
        PumpMessages(300);
        EXPECT_EQ(0, box.Seen());
        EXPECT_EQ(0, prompt.Seen());
    }
    DestroyWindow(panel.m_hWnd);
    DestroyWindow(host);
}

TEST_F(UpdateCheckTest, OnlyARealDifferentVersionPrompts) {
    const std::string own = ProviderVersionText();
    struct Case {
        const char* name;
        int status;
        std::string body;
        // Done is expected both after a prompt and after a failed check, so only the number of
        // prompts below tells the two apart.
        UpdateCheckResult result;
        int prompts;
    };
    // The version line starts at offset 5012, after 11 characters of section and comment mark,
    // 5000 of filler and a line feed. A check that used only the first piece of the body would
    // miss it.
    std::string longBody = "[Pendra]\n# " + std::string(5000, 'x') + "\nversion=9.9.9.9\n";
    const Case cases[] = {
        {"same version", 200, "# published\n[Other]\nversion=0\n[Pendra]\nversion=" + own + "\n",
         UpdateCheckResult::NoNewerVersion, 0},
        {"different version", 200, "[Pendra]\nversion=1.0.0.1\n", UpdateCheckResult::Done, 1},
        {"different version in a body longer than one chunk", 200, longBody, UpdateCheckResult::Done, 1},
        {"blanks around = do not hide a different file", 200,
         "[Pendra]\nversion=2.0.0.0\nversion =" + own + "\n", UpdateCheckResult::Done, 1},
        {"not found", 404, "[Pendra]\nversion=1.0.0.1\n", UpdateCheckResult::Done, 0},
        {"no version key", 200, "[Pendra]\nrelease=1.0.0.1\n", UpdateCheckResult::Done, 0},
        {"key with blanks only", 200, "[Pendra]\nversion = 1.0.0.1\n", UpdateCheckResult::Done, 0},
        {"no Pendra section", 200, "[Other]\nversion=1.0.0.1\n", UpdateCheckResult::Done, 0},
        {"an HTML page", 200, "<html><body>Moved</body></html>", UpdateCheckResult::Done, 0},
        {"empty version", 200, "[Pendra]\nversion=\n", UpdateCheckResult::Done, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Answer(c.status, c.body);
        std::string prompt;
        // Made anew for each row, so that Seen() counts the prompts of this row alone.
        DialogWatcher watcher(kPromptCaption, [&](HWND window) {
            prompt = Joined(WindowTexts(window));
            PressButton(window, IDNO);
        });
        EXPECT_EQ(c.result, CheckForUpdates(UpdateServer()));
        EXPECT_EQ(c.prompts, watcher.Seen());
        if (c.prompts)
            EXPECT_NE(std::string::npos, prompt.find("Update Available. Install Now?")) << prompt;
    }
}

TEST_F(UpdateCheckTest, AClosedPortEndsTheCheckQuietlyWithinItsTimeOut) {
    // A port that was just free: nothing listens there.
    SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    int size = sizeof(address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
    // The socket was bound but never listened, and closing it gives the port back, so a connection
    // to that number finds no listener.
    closesocket(probe);
    SetServer("127.0.0.1:" + std::to_string(ntohs(address.sin_port)));
    DialogWatcher watcher(kPromptCaption, [](HWND window) { PressButton(window, IDNO); });
    DWORD start = GetTickCount();
    EXPECT_EQ(UpdateCheckResult::Done, CheckForUpdates(UpdateServer()));
    // The unsigned difference stays right even if the tick count wraps to 0 between the two calls.
    EXPECT_LT(GetTickCount() - start, 30000u); // the connection time-out bounds it
    EXPECT_EQ(0, watcher.Seen());
}

} // namespace
