// ProviderLibrary.h - finding and loading a source-control provider the way an IDE does.
//   FindActiveProvider  the registry's active provider: ProviderRegKey, then its SCCServerPath
//   ProviderLibrary     the loaded library and its exports, resolved by name when first needed
#pragma once

#include <windows.h>

#include <string>

namespace scchost {

// Reads HKLM\SOFTWARE\SourceCodeControlProvider\ProviderRegKey and the SCCServerPath value of
// the key it names. False with a reason when no provider is active or the key is incomplete.
bool FindActiveProvider(std::string& path, std::string& providerKey, std::string& error);

class ProviderLibrary {
public:
    ProviderLibrary() = default;
    ~ProviderLibrary();
    ProviderLibrary(const ProviderLibrary&) = delete;
    ProviderLibrary& operator=(const ProviderLibrary&) = delete;

    bool Load(const std::string& path, std::string& error);
    const std::string& Path() const { return m_path; }

    // The export `name`, or null with an error naming it.
    FARPROC Export(const char* name, std::string& error) const;
    template <typename Fn> bool Resolve(const char* name, Fn& fn, std::string& error) const {
        fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(Export(name, error)));
        return fn != nullptr;
    }

private:
    HMODULE m_module = nullptr;
    std::string m_path;
};

} // namespace scchost
