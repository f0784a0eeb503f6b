// cvsrsh.exe - the CVS_RSH stand-in for :ext: tests. The library starts it as it
// would start ssh (host, -l user, server program, "server"); instead of logging
// in anywhere it joins its standard input and output to the loopback port of a
// `cvs server` that the test fixture runs, given as PENDRA_EXT_PORT.
// With PENDRA_RSH_LOG set, it appends its arguments (one line, separated by
// "|") to that file so tests can check how the library called it.
#include <winsock2.h>
#include <windows.h>
#include <ws2tcpip.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <thread>

namespace {

void LogArguments(int argc, char** argv) {
  const char* path = getenv("PENDRA_RSH_LOG");
  if (!path || !*path) return;
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += '|';
    line += argv[i];
  }
  FILE* f = fopen(path, "ab");
  if (!f) return;
  fprintf(f, "%s\n", line.c_str());
  fclose(f);
}

SOCKET ConnectLoopback(int port) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return s;
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<u_short>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  return s;
}

// Standard input to the socket; at its end, tell the server no more is coming.
void PumpStdinToSocket(SOCKET s) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  char buf[16384];
  DWORD got = 0;
  while (ReadFile(in, buf, sizeof buf, &got, nullptr) && got > 0) {
    for (DWORD sent = 0; sent < got;) {
      int n = send(s, buf + sent, static_cast<int>(got - sent), 0);
      if (n <= 0) return;
      sent += static_cast<DWORD>(n);
    }
  }
  shutdown(s, SD_SEND);
}

void PumpSocketToStdout(SOCKET s) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  char buf[16384];
  int n;
  while ((n = recv(s, buf, sizeof buf, 0)) > 0) {
    for (DWORD done = 0, w = 0; done < static_cast<DWORD>(n); done += w)
      if (!WriteFile(out, buf + done, static_cast<DWORD>(n) - done, &w, nullptr)) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  LogArguments(argc, argv);
  const char* portText = getenv("PENDRA_EXT_PORT");
  int port = portText ? atoi(portText) : 0;
  if (port <= 0 || port > 65535) {
    fprintf(stderr, "cvsrsh: PENDRA_EXT_PORT is not set to a port\n");
    return 1;
  }
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return 1;
  SOCKET s = ConnectLoopback(port);
  if (s == INVALID_SOCKET) {
    fprintf(stderr, "cvsrsh: cannot connect to 127.0.0.1:%d\n", port);
    return 1;
  }
  // The stdin pump may block in ReadFile after the server has gone; the process
  // ends with the server's side of the conversation, so it is left detached.
  std::thread(PumpStdinToSocket, s).detach();
  PumpSocketToStdout(s);
  closesocket(s);
  WSACleanup();
  fflush(stdout);
  ExitProcess(0);
}
