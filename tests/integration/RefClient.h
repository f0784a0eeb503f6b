// RefClient.h - the reference Linux cvs client, run for a Windows test program by the
// loopback helper refclient.py (started with the server fixture).
//   ReferenceResult    exit status and output of one reference command
//   RunReference       runs "cvs -f <args>" in a folder below the helper's root
//   ReferencePath      the Windows path (Z:) of a folder below that root
#pragma once

#include <winsock2.h>
#include <windows.h>

#include "FixtureEnv.h"

#include <map>
#include <string>
#include <vector>


struct ReferenceResult {
    int code = -1;
    std::string out;
    std::string err;
};

class ReferenceClient {
public:
    explicit ReferenceClient(const std::string& serverDir) {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        auto values = FixtureValues(serverDir + "/refclient.env");
        m_port = std::atoi(values["REFCLIENT_PORT"].c_str());
        m_root = values["REFCLIENT_ROOT"];
    }
    ~ReferenceClient() { WSACleanup(); }
    ReferenceClient(const ReferenceClient&) = delete;
    ReferenceClient& operator=(const ReferenceClient&) = delete;

    bool Ready() const { return m_port > 0 && !m_root.empty(); }

    // `folder` is relative to the helper's root ("." for the root itself).
    ReferenceResult Run(const std::string& folder, const std::vector<std::string>& args) const {
        ReferenceResult result;
        SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (s == INVALID_SOCKET)
            return result;
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<u_short>(m_port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            closesocket(s);
            return result;
        }
        std::string request = folder + "\n";
        for (const std::string& arg : args)
            request += arg + "\n";
        request += "\n";
        send(s, request.data(), static_cast<int>(request.size()), 0);
        std::string answer;
        char buffer[8192];
        int got;
        while ((got = recv(s, buffer, sizeof(buffer), 0)) > 0)
            answer.append(buffer, static_cast<size_t>(got));
        closesocket(s);
        const std::string outMark = "\n--stdout--\n", errMark = "--stderr--\n";
        size_t out = answer.find(outMark);
        size_t err = answer.find(errMark, out == std::string::npos ? 0 : out);
        if (out == std::string::npos || err == std::string::npos)
            return result;
        result.code = std::atoi(answer.substr(0, out).c_str());
        result.out = answer.substr(out + outMark.size(), err - out - outMark.size());
        result.err = answer.substr(err + errMark.size());
        return result;
    }

    // The Windows path of a folder below the helper's root.
    std::string Path(const std::string& folder) const {
        std::string path = "Z:" + m_root + "/" + folder;
        for (char& c : path)
            if (c == '/')
                c = '\\';
        return path;
    }

private:
    int m_port = 0;
    std::string m_root;
};

// ":pserver:alice@host:port/repo" with the password written in: the reference client then
// needs no login and no password file.
inline std::string RootWithPassword(const std::string& root, const std::string& password) {
    size_t at = root.find('@');
    return at == std::string::npos ? root : root.substr(0, at) + ":" + password + root.substr(at);
}
