// UpdateCheck.h - asking the maker's web server whether a newer provider exists.
//   ProviderVersionText  "%d.%d.%d.%d" from the provider library's own version resource
//   UpdateServer         the host (and optional ":port") of the maker's web server, a setting
//   DownloadUpdateFile   one HTTP GET of the update file (WinINet)
//   CheckForUpdates      the whole check, with the "Update Available" prompt
#pragma once

#include <windows.h>

#include <string>

class CUpdateReader;

std::string ProviderVersionText();

// HKCU\Software\Pendra\ORVIK\SETTINGS\UPDATESERVER, or the maker's own host.
std::string UpdateServer();

// True only for a complete 200 answer; `reader` then holds the parsed body.
bool DownloadUpdateFile(const std::string& url, CUpdateReader& reader);

enum class UpdateCheckResult {
    NoNewerVersion, // the published version is this one
    Done,           // a different version was offered, or the check failed
};

// Runs synchronously. A failed check (no answer, not 200, no version of the product in the
// file) shows nothing; a different version asks "Update Available. Install Now?".
UpdateCheckResult CheckForUpdates(const std::string& server);

// The product line of the "About" panel: the text's "%s" replaced by the version and the
// build's architecture; text without "%s" stays as it is.
std::string FormatProductLine(const std::string& text, const std::string& version);
