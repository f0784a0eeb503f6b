/*
 * Reads the installed source-control providers from the registry into a list that menus and a tray
 * icon can show. Build empties the list, adds the disabled entry and then one entry for each
 * usable registry value, while ReadProviderKey fills in its library path and icon. The list owns
 * the icons it loaded and the menu bitmaps until Clear releases them. The architecture check
 * stands apart from the list and reads only a file's headers.
 */
#include "ProviderList.h"

#include "SwitcherText.h"

namespace {
const char kPlaceholderLibrary[] = "This shouln't be so! but who cares?";

#ifdef _WIN64
const WORD kThisMachine = IMAGE_FILE_MACHINE_AMD64;
#else
const WORD kThisMachine = IMAGE_FILE_MACHINE_I386;
#endif

// A short read counts as failure, so a file that ends inside a header is refused.
bool ReadExactly(HANDLE file, LONG offset, void* buffer, DWORD size) {
    DWORD got = 0;
    return SetFilePointer(file, offset, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
           ReadFile(file, buffer, size, &got, nullptr) && got == size;
}
} // namespace

bool ReadRegistryText(HKEY key, const char* name, std::string& text) {
    // The extra byte leaves room for the terminator when a value fills all 1000 bytes. A longer
    // value makes the query fail, and the function returns false.
    char buffer[kRegistryTextSize + 1] = {0};
    DWORD size = kRegistryTextSize, type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    buffer[size < kRegistryTextSize ? size : kRegistryTextSize] = '\0'; // stored texts need not end in a zero
    text = buffer;
    return true;
}

HICON LoadIconDllIcon(const std::string& iconDll) {
    IconLocation location;
    if (!ParseIconDll(iconDll, location))
        return nullptr;
    // As data only: none of the library's code runs and its architecture does not matter.
    HMODULE library = LoadLibraryExA(location.library.c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!library)
        return nullptr;
    LPCSTR name = MAKEINTRESOURCEA(location.number);
    // The menu size is asked for first, and the system's default icon size is the second try.
    HICON icon = static_cast<HICON>(LoadImageA(library, name, IMAGE_ICON, 16, 16, 0));
    if (!icon)
        icon = static_cast<HICON>(LoadImageA(library, name, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
    FreeLibrary(library); // the icon is a copy of its own, not shared with the module
    return icon;
}

HBITMAP MakeMenuBitmap(HICON icon) {
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    // Made compatible with the screen, not with the memory DC: a new memory DC holds a monochrome
    // bitmap and would pass that format on. The icon fills columns 0 to 15, so 4 of the 20 remain
    // as a gap.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 20, 16);
    if (memory && bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        RECT all = {0, 0, 20, 16};
        FillRect(memory, &all, GetSysColorBrush(COLOR_MENU));
        DrawIconEx(memory, 0, 0, icon, 16, 16, 0, nullptr, DI_NORMAL);
        // A bitmap can be selected into only one DC at a time, so it must leave this one before a
        // menu draws it.
        SelectObject(memory, old);
    }
    if (memory)
        DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

bool IsLibraryOfThisArchitecture(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    IMAGE_DOS_HEADER dos = {};
    DWORD signature = 0;
    IMAGE_FILE_HEADER header = {};
    // Each read relies on the one before. With e_lfanew at 128, the signature is read at 128 and
    // the file header at 132.
    bool ok = ReadExactly(file, 0, &dos, sizeof(dos)) && dos.e_magic == IMAGE_DOS_SIGNATURE && dos.e_lfanew > 0 &&
              ReadExactly(file, dos.e_lfanew, &signature, sizeof(signature)) && signature == IMAGE_NT_SIGNATURE &&
              ReadExactly(file, dos.e_lfanew + sizeof(signature), &header, sizeof(header)) &&
              header.Machine == kThisMachine;
    CloseHandle(file);
    return ok;
}

void CProviderList::Clear() {
    for (ProviderEntry& entry : m_entries) {
        // Entries without an icon of their own borrow one of the program's shared icons, which
        // must survive this.
        if (entry.ownsIcon && entry.icon)
            DestroyIcon(entry.icon);
        if (entry.menuBitmap)
            DeleteObject(entry.menuBitmap);
    }
    m_entries.clear();
}

void CProviderList::ReadProviderKey(ProviderEntry& entry, HICON programIcon) {
    // Set first, so an entry whose key cannot be opened still has an icon. Its library path then
    // stays empty.
    entry.icon = programIcon;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, entry.keyPath.c_str(), 0, KEY_READ | kRegistryView, &key) != ERROR_SUCCESS)
        return;
    if (!ReadRegistryText(key, "SCCServerPath", entry.libraryPath))
        entry.libraryPath = kPlaceholderLibrary; // opening its settings then fails quietly
    std::string iconDll;
    if (ReadRegistryText(key, "IconDll", iconDll)) {
        if (HICON icon = LoadIconDllIcon(iconDll)) {
            entry.icon = icon;
            entry.ownsIcon = true;
            entry.menuBitmap = MakeMenuBitmap(icon);
        }
    }
    RegCloseKey(key);
}

void CProviderList::Build(HKEY installed, const std::string& disabledName, HICON disabledIcon,
                          HICON programIcon) {
    Clear();
    ProviderEntry disabled;
    disabled.displayName = disabledName;
    disabled.icon = disabledIcon;
    m_entries.push_back(disabled);
    // index moves on for skipped values too, while the limit counts stored entries: 100 leaves
    // room for 99 providers beside the disabled one.
    for (DWORD index = 0; m_entries.size() < kMaxProviderEntries; ++index) {
        char name[kRegistryTextSize + 1] = {0};
        char data[kRegistryTextSize + 1] = {0};
        // The call overwrites the sizes with the lengths it found, so they must be set anew in
        // each round.
        DWORD nameSize = kRegistryTextSize, dataSize = kRegistryTextSize, type = 0;
        LONG rc = RegEnumValueA(installed, index, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(data),
                                &dataSize);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        // A name or key path that does not fit, or a value that is not a text, names no usable provider.
        if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
            if (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA)
                continue;
            break;
        }
        data[dataSize < kRegistryTextSize ? dataSize : kRegistryTextSize] = '\0';
        ProviderEntry entry;
        entry.displayName = name;
        entry.keyPath = data;
        ReadProviderKey(entry, programIcon);
        // Copies the handles. ProviderEntry has no destructor, so the local copy frees nothing
        // when it goes.
        m_entries.push_back(entry);
    }
}

size_t CProviderList::IndexOfKeyPath(const std::string& providerRegKey) const {
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].keyPath == providerRegKey)
            return i;
    return 0;
}
