/*
 * Finds the active source-control provider in the registry, loads its DLL and looks up its
 * exports. FindActiveProvider supplies a path that can be given to ProviderLibrary::Load, after
 * which Export can resolve names. Failures come back as false or null with an error text.
 */
#include "ProviderLibrary.h"

namespace scchost {
namespace {

// A value that is missing, not a plain string, too long for the buffer or empty counts as absent.
bool ReadMachineString(const std::string& key, const char* value, std::string& text) {
    char buffer[MAX_PATH * 2] = {0};
    DWORD size = sizeof(buffer) - 1;
    if (RegGetValueA(HKEY_LOCAL_MACHINE, key.c_str(), value, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
        return false;
    text = buffer;
    return !text.empty();
}

// The system allocates the text, so it is released with LocalFree. Trailing line ends are cut
// because Load puts the message inside parentheses.
std::string SystemMessage(DWORD code) {
    char* text = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = text ? text : "";
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return message;
}

} // namespace

bool FindActiveProvider(std::string& path, std::string& providerKey, std::string& error) {
    const std::string root = "SOFTWARE\\SourceCodeControlProvider";
    if (!ReadMachineString(root, "ProviderRegKey", providerKey)) {
        error = "no active source-control provider (HKLM\\" + root + " has no ProviderRegKey)";
        return false;
    }
    // The first value is itself a key path below HKLM, so the lookup takes two steps.
    if (!ReadMachineString(providerKey, "SCCServerPath", path)) {
        error = "the active provider's key HKLM\\" + providerKey + " has no SCCServerPath";
        return false;
    }
    return true;
}

// Pointers obtained from Export must not be called after this.
ProviderLibrary::~ProviderLibrary() {
    if (m_module)
        FreeLibrary(m_module);
}

bool ProviderLibrary::Load(const std::string& path, std::string& error) {
    // The provider's own folder first for the libraries it brings along, as an IDE loads it.
    m_module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!m_module) {
        // Fetched before the error text is built, since later system calls can overwrite it.
        DWORD code = GetLastError();
        error = "cannot load the provider " + path + ": error " + std::to_string(code) + " (" + SystemMessage(code) + ")";
        return false;
    }
    m_path = path;
    return true;
}

FARPROC ProviderLibrary::Export(const char* name, std::string& error) const {
    FARPROC proc = m_module ? GetProcAddress(m_module, name) : nullptr;
    if (!proc)
        error = "the provider " + m_path + " does not export " + name;
    return proc;
}

} // namespace scchost
