// StatusTestUtil.h - working copies and the reference client for the status tests.
//   Fixture          the loopback server's fixture.env
//   RunUnix          a shell script run with the Linux tools (the reference cvs client)
//   ReferenceCheckout a fresh working copy of a module made by the reference client
//   SetWriteTime, WriteText, CopyInto   small file changes the cases need
//   ArchiveCanBeCleared  whether this file system keeps a cleared archive attribute
#pragma once

#include <windows.h>

#include "FixtureEnv.h"
#include "UnixRun.h"

#include <map>
#include <string>

std::map<std::string, std::string> ReadFixture(const std::string& serverDir);

// The shell script runs in STATUS_SCRATCH's files (see UnixRun.h).
UnixResult RunUnix(const std::string& script);

// "/a/b" -> "Z:\a\b"
std::string WinPathOf(const std::string& unixPath);

// Checks the module out with the reference client over the server's pserver root into
// <scratch>/<name> (emptied first) and returns the Windows path of the new working copy.
// Its CVS/Root names the server, as an IDE user's working copy would.
std::string ReferenceCheckout(const std::string& root, const std::string& password, const std::string& module,
                              const std::string& name);

void WriteText(const std::string& path, const std::string& text);
// Moves the file's write time by `seconds` from what it is now.
void ShiftWriteTime(const std::string& path, int seconds);
bool CopyInto(const std::string& from, const std::string& to);
DWORD AttributesOf(const std::string& path);
bool ArchiveCanBeCleared(const std::string& folder);
