// cvshost.exe - runs one cvs command line through cvs2ntlib.dll the way the
// provider does: load by full path, register the four hooks, call dllglue_main
// on this thread, exit with its result.
//
//   cvshost [host options] [--] cvs-arguments...
//     --dll PATH              the library (default: cvs2ntlib.dll beside cvshost.exe)
//     --program PATH          program path handed to dllglue_main (default: "cvs.exe")
//     --abort-after MS        call dllglue_abort from another thread after MS milliseconds
//     --abort-on-text TEXT    ... as soon as TEXT has appeared on standard output
//     --yesno yes|no          answer every CVSLIB_YESNO lookup with this text
//     --hide NAME             answer NAME as unset even if our environment has it
//     --env NAME=VALUE        answer NAME with VALUE (an empty VALUE reads as unset)
//     --env-log FILE          append each name the library looks up to FILE
//
// Environment lookups are answered from --env, then from this process's
// environment: the library itself must never read it, so --hide shows whether it
// does. --env exists because Wine does not pass some variables (HOME) through.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cvs2ntlib.h"

namespace {

struct HostOptions {
  std::string dll;
  std::string program = "cvs.exe";
  int abortAfterMs = -1;
  std::string abortOnText;
  std::string yesno;
  std::set<std::string> hidden;
  std::map<std::string, std::string> given;
  std::string envLog;
  std::vector<char*> cvsArgs;
};

HostOptions g_options;
std::string g_lookupAnswer;  // must outlive the lookup, until the next one
std::string g_stdoutSeen;     // tail of standard output, for --abort-on-text
int g_exitHookCode = -1;
int g_userDataMismatches = 0;
int g_foreignThreadCalls = 0;  // hooks must run on the thread that called dllglue_main
DWORD g_mainThread = 0;
char g_userData;  // its address is the user data we hand to dllglue_main

// The abort thread sleeps until told to fire (or until the timeout), then calls
// dllglue_abort from a thread other than the one running the command.
std::mutex g_abortMutex;
std::condition_variable g_abortWake;
bool g_abortNow = false;
bool g_commandDone = false;

void RequestAbort() {
  std::lock_guard<std::mutex> lock(g_abortMutex);
  g_abortNow = true;
  g_abortWake.notify_all();
}

void CheckCaller(void* userData) {
  if (userData != &g_userData) ++g_userDataMismatches;
  if (GetCurrentThreadId() != g_mainThread) ++g_foreignThreadCalls;
}

int DLLGLUE_CALL OnStdout(const char* text, int length, void* userData) {
  CheckCaller(userData);
  fwrite(text, 1, length >= 0 ? static_cast<size_t>(length) : strlen(text), stdout);
  fflush(stdout);
  if (!g_options.abortOnText.empty()) {
    g_stdoutSeen += text;
    if (g_stdoutSeen.find(g_options.abortOnText) != std::string::npos) RequestAbort();
    // Keep only enough to find the text across a chunk boundary.
    if (g_stdoutSeen.size() > 4 * g_options.abortOnText.size() + 4096)
      g_stdoutSeen.erase(0, g_stdoutSeen.size() - g_options.abortOnText.size());
  }
  return 0;
}

int DLLGLUE_CALL OnStderr(const char* text, int length, void* userData) {
  CheckCaller(userData);
  fwrite(text, 1, length >= 0 ? static_cast<size_t>(length) : strlen(text), stderr);
  fflush(stderr);
  return 0;
}

int DLLGLUE_CALL OnExit(int code) {
  g_exitHookCode = code;
  return 0;
}

void LogLookup(const char* name) {
  if (g_options.envLog.empty()) return;
  FILE* f = fopen(g_options.envLog.c_str(), "ab");
  if (!f) return;
  fprintf(f, "%s\n", name);
  fclose(f);
}

const char* DLLGLUE_CALL OnGetenv(const char* name, void* userData) {
  CheckCaller(userData);
  if (!name) return nullptr;
  LogLookup(name);
  if (g_options.hidden.count(name)) return nullptr;
  if (strcmp(name, "CVSLIB_YESNO") == 0 && !g_options.yesno.empty()) {
    g_lookupAnswer = g_options.yesno;
    return g_lookupAnswer.c_str();
  }
  auto given = g_options.given.find(name);
  const char* value = given != g_options.given.end() ? given->second.c_str() : getenv(name);
  if (!value || !*value) return nullptr;
  g_lookupAnswer = value;
  return g_lookupAnswer.c_str();
}

bool ParseOptions(int argc, char** argv) {
  int i = 1;
  auto value = [&](const char* option) -> const char* {
    if (i + 1 >= argc) {
      fprintf(stderr, "cvshost: %s needs a value\n", option);
      return nullptr;
    }
    return argv[++i];
  };
  for (; i < argc; ++i) {
    std::string a = argv[i];
    const char* v = nullptr;
    if (a == "--") {
      ++i;
      break;
    } else if (a.rfind("--", 0) != 0) {
      break;
    } else if (a == "--dll" || a == "--program" || a == "--abort-after" || a == "--abort-on-text" ||
               a == "--yesno" || a == "--hide" || a == "--env" || a == "--env-log") {
      if (!(v = value(a.c_str()))) return false;
    } else {
      fprintf(stderr, "cvshost: unknown option %s\n", a.c_str());
      return false;
    }
    if (a == "--dll") g_options.dll = v;
    if (a == "--program") g_options.program = v;
    if (a == "--abort-after") g_options.abortAfterMs = atoi(v);
    if (a == "--abort-on-text") g_options.abortOnText = v;
    if (a == "--yesno") g_options.yesno = v;
    if (a == "--hide") g_options.hidden.insert(v);
    if (a == "--env-log") g_options.envLog = v;
    if (a == "--env") {
      std::string pair = v;
      size_t eq = pair.find('=');
      if (eq == std::string::npos || eq == 0) {
        fprintf(stderr, "cvshost: --env wants NAME=VALUE\n");
        return false;
      }
      g_options.given[pair.substr(0, eq)] = pair.substr(eq + 1);
    }
  }
  for (; i < argc; ++i) g_options.cvsArgs.push_back(argv[i]);
  g_options.cvsArgs.push_back(nullptr);
  return true;
}

std::string DefaultDllPath() {
  char self[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string path(self, n);
  size_t slash = path.find_last_of("\\/");
  return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "cvs2ntlib.dll";
}

template <typename T>
T Entry(HMODULE module, const char* name) {
  T fn = reinterpret_cast<T>(GetProcAddress(module, name));
  if (!fn) fprintf(stderr, "cvshost: the library does not export %s\n", name);
  return fn;
}

// Windows keeps 32-bit exit codes; Wine hands only the low byte to Linux, so a
// failure code that is a multiple of 256 must not turn into success there.
int PortableExitCode(int result) {
  if (result != 0 && (result & 0xff) == 0) return 1;
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  // The library's console text goes out byte for byte; it decides about CR LF.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  if (!ParseOptions(argc, argv)) return 2;
  g_mainThread = GetCurrentThreadId();
  if (g_options.dll.empty()) g_options.dll = DefaultDllPath();

  HMODULE lib = LoadLibraryA(g_options.dll.c_str());
  if (!lib) {
    fprintf(stderr, "cvshost: LoadLibrary(%s) failed with error %lu\n", g_options.dll.c_str(),
            GetLastError());
    return 3;
  }
  auto main_ = Entry<dllglue_main_fn>(lib, "dllglue_main");
  auto setOut = Entry<dllglue_sethook_fn>(lib, "dllglue_setconsoleout");
  auto setErr = Entry<dllglue_sethook_fn>(lib, "dllglue_setconsoleerr");
  auto setExit = Entry<dllglue_sethook_fn>(lib, "dllglue_setconsoleexit");
  auto setEnv = Entry<dllglue_sethook_fn>(lib, "dllglue_setgetenv");
  auto abort_ = Entry<dllglue_abort_fn>(lib, "dllglue_abort");
  if (!main_ || !setOut || !setErr || !setExit || !setEnv || !abort_) return 3;

  // The provider registers in this order before every command.
  setOut(reinterpret_cast<void*>(&OnStdout));
  setErr(reinterpret_cast<void*>(&OnStderr));
  setExit(reinterpret_cast<void*>(&OnExit));
  setEnv(reinterpret_cast<void*>(&OnGetenv));

  std::thread aborter;
  bool wantAbort = g_options.abortAfterMs >= 0 || !g_options.abortOnText.empty();
  if (wantAbort) {
    aborter = std::thread([abort_] {
      std::unique_lock<std::mutex> lock(g_abortMutex);
      auto fire = [] { return g_abortNow || g_commandDone; };
      if (g_options.abortAfterMs >= 0)
        g_abortWake.wait_for(lock, std::chrono::milliseconds(g_options.abortAfterMs), fire);
      else
        g_abortWake.wait(lock, fire);
      if (g_commandDone) return;
      lock.unlock();
      fprintf(stderr, "cvshost: aborting\n");
      abort_();
    });
  }

  int result = main_(g_options.program.c_str(), static_cast<int>(g_options.cvsArgs.size() - 1),
                     g_options.cvsArgs.data(), &g_userData);

  if (wantAbort) {
    {
      std::lock_guard<std::mutex> lock(g_abortMutex);
      g_commandDone = true;
      g_abortWake.notify_all();
    }
    aborter.join();
  }
  fflush(stdout);
  fflush(stderr);
  if (g_userDataMismatches)
    fprintf(stderr, "cvshost: %d hook calls came with foreign user data\n", g_userDataMismatches);
  if (g_foreignThreadCalls)
    fprintf(stderr, "cvshost: %d hook calls came on another thread\n", g_foreignThreadCalls);
  return PortableExitCode(g_userDataMismatches || g_foreignThreadCalls ? 99 : result);
}
