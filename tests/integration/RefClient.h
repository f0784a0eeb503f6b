// RefClient.h - the reference Linux cvs client, run for a Windows test program under Wine.
//   ReferenceResult    exit status and output of one reference command
//   ReferenceClient    runs "cvs -f <args>" in a folder below SERVER_DIR/ref
//   RootWithPassword   a pserver root with the password written in
#pragma once

#include "FixtureEnv.h"
#include "UnixRun.h"
#include "WinTestUtil.h"

#include <windows.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

struct ReferenceResult {
    int code = -1;
    std::string out;
    std::string err;
};

// Debian's cvs, started through /bin/sh as every reference command of the tests is
// (UnixRun.h), in a clean environment of its own: only its folder, home and arguments come
// from the test. Standard error goes to a file of its own, as checks read the two apart.
class ReferenceClient {
public:
    explicit ReferenceClient(const std::string& serverDir)
        : m_root(serverDir + "/ref"), m_home(serverDir + "/refhome"), m_scratch(serverDir + "/refrun") {
        for (const std::string* folder : {&m_root, &m_home, &m_scratch})
            CreateDirectoryA(WinPath(*folder).c_str(), nullptr);
    }
    ReferenceClient(const ReferenceClient&) = delete;
    ReferenceClient& operator=(const ReferenceClient&) = delete;

    bool Ready() const { return PathExists(WinPath(m_root)) && PathExists(WinPath(m_home)); }

    // `folder` is relative to the root ("." for the root itself) and made when missing.
    ReferenceResult Run(const std::string& folder, const std::vector<std::string>& args) const {
        static std::atomic<int> counter{0};
        const std::string errors = m_scratch + "/err-" + std::to_string(GetCurrentProcessId()) + "-" +
                                   std::to_string(++counter);
        std::string command = "env -i PATH=/usr/bin:/bin HOME=" + Quoted(m_home) + " LANG=C TZ=UTC cvs -f";
        for (const std::string& arg : args)
            command += " " + Quoted(arg);
        const std::string at = Quoted(m_root + "/" + folder);
        UnixResult run =
            RunUnix("mkdir -p " + at + "\ncd " + at + "\n" + command + " </dev/null 2>" + Quoted(errors), m_scratch);
        ReferenceResult result;
        result.code = run.code;
        result.out = run.output;
        ReadFileText(WinPath(errors), result.err);
        DeleteFileA(WinPath(errors).c_str());
        return result;
    }

    // The Windows path of a folder below the root.
    std::string Path(const std::string& folder) const { return WinPath(m_root + "/" + folder); }

private:
    // One word for the shell, whatever it holds (quotes and line ends included).
    static std::string Quoted(const std::string& word) {
        std::string quoted = "'";
        for (char c : word)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return quoted + "'";
    }

    std::string m_root;
    std::string m_home;
    std::string m_scratch;
};

// ":pserver:alice@host:port/repo" with the password written in: the reference client then
// needs no login and no password file.
inline std::string RootWithPassword(const std::string& root, const std::string& password) {
    size_t at = root.find('@');
    return at == std::string::npos ? root : root.substr(0, at) + ":" + password + root.substr(at);
}
