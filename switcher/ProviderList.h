// ProviderList.h - the installed source-control providers as the switcher shows them.
//   ProviderEntry      one line of the list: names, key path, library, icon, menu picture
//   CProviderList      entry 0 ("SCC Disabled") and one entry per InstalledSCCProviders value
//   kRegistryView      the registry view of this build's own architecture
//   IsLibraryOfThisArchitecture   a provider library this process may load
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// A 32-bit IDE reads the 32-bit registry view and loads 32-bit providers, a 64-bit one
// the 64-bit view: each build of the switcher manages the providers it could load itself.
#ifdef _WIN64
const REGSAM kRegistryView = KEY_WOW64_64KEY;
#else
const REGSAM kRegistryView = KEY_WOW64_32KEY;
#endif

// The menu command ranges leave room for this many entries, "SCC Disabled" included.
const size_t kMaxProviderEntries = 100;
// Registry texts are read into buffers of this size.
const DWORD kRegistryTextSize = 1000;

struct ProviderEntry {
    std::string displayName;
    std::string keyPath;
    std::string libraryPath;
    HICON icon = nullptr;           // owned unless it is one of the program's shared icons
    bool ownsIcon = false;
    HBITMAP menuBitmap = nullptr;   // owned; only for providers with an IconDll icon
};

class CProviderList {
public:
    CProviderList() = default;
    ~CProviderList() { Clear(); }
    CProviderList(const CProviderList&) = delete;
    CProviderList& operator=(const CProviderList&) = delete;

    // Entry 0 from `disabledName`/`disabledIcon`, then every value of `installed` in
    // enumeration order (at most kMaxProviderEntries entries in all). Provider keys are
    // read below HKLM in this build's registry view; `programIcon` stands in for a
    // provider without an icon of its own.
    void Build(HKEY installed, const std::string& disabledName, HICON disabledIcon, HICON programIcon);
    void Clear();

    size_t Count() const { return m_entries.size(); }
    const ProviderEntry& operator[](size_t index) const { return m_entries[index]; }
    // The entry whose key path equals `providerRegKey` byte for byte, else 0.
    size_t IndexOfKeyPath(const std::string& providerRegKey) const;

private:
    void ReadProviderKey(ProviderEntry& entry, HICON programIcon);

    std::vector<ProviderEntry> m_entries;
};

// Reads a text value of at most kRegistryTextSize bytes; false when absent, too long or not a text.
bool ReadRegistryText(HKEY key, const char* name, std::string& text);
// The icon an IconDll value names, loaded from the library as data (never run); null when none.
HICON LoadIconDllIcon(const std::string& iconDll);
// A 20 x 16 picture in the menu's colour with the icon at its top-left corner.
HBITMAP MakeMenuBitmap(HICON icon);
// True when `path` is a PE image for the machine this program runs as.
bool IsLibraryOfThisArchitecture(const std::string& path);
