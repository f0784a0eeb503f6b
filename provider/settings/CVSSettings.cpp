/*
 * Keeps the provider's options and its remembered modules, roots and templates in memory and moves
 * them to and from the registry. Load seeds the SETTINGS section when USERINIT is not yet "1",
 * then reads the fields and the three lists; Save writes the same data back. Each of them drives
 * one CRegistryEx whose current section and read or write mode carry over from step to step, so
 * the order of calls matters. The Update methods change the lists in memory, and the registry
 * follows with the next Save.
 */
#include "settings/CVSSettings.h"

#include "settings/RegistryEx.h"
#include "workcopy/RootText.h"

#include <windows.h>

#include <algorithm>
#include <ctime>

namespace {
const char kCompany[] = "Pendra";
const char kApplication[] = "ORVIK";
const char kSettingsSection[] = "SETTINGS";
// Lists longer than this are cut when saved; the templates are kept whole.
const size_t kSavedListLimit = 15;

struct ListSection {
    const char* section;
    const char* valueFormat;
};
const ListSection kModuleSection = {"CVSMODULES", "Module_%i"};
const ListSection kRootSection = {"CVSROOTS", "Root_%i"};
const ListSection kTemplateSection = {"CVSTEMPLATES", "Template_%i"};

// The registry must be in read mode: in write mode each ExchangeString would store an empty text
// over the entry. Value names are taken as they are found, so their numbers may have gaps.
void LoadList(CRegistryEx& registry, const ListSection& where, std::vector<std::string>& list) {
    registry.SetSection(where.section);
    list.clear();
    std::vector<std::string> names;
    registry.GetValueNames(names);
    for (const std::string& name : names) {
        std::string text;
        registry.ExchangeString(name.c_str(), text);
        list.push_back(text);
    }
}

// Needs write mode. With a limit of 15 the last entry written has index 14; later entries stay in
// memory but are gone after the next Load.
void SaveList(CRegistryEx& registry, const ListSection& where, std::vector<std::string>& list, size_t limit) {
    registry.SetSection(where.section);
    // Cleared first, or a list that shrank would leave old entries behind: going from 12 modules
    // to 10 would keep Module_10 and Module_11.
    registry.DeleteAllValues();
    for (size_t i = 0; i < list.size() && i < limit; ++i) {
        // The longest possible name is "Template_" with ten digits and the terminator, 20 bytes in
        // all.
        char name[32];
        wsprintfA(name, where.valueFormat, static_cast<int>(i));
        registry.ExchangeString(name, list[i]);
    }
}

// A root is kept without the password its user part may carry: the list is stored in the
// registry and shown in the connect and settings windows. Roots stored with one by an
// earlier build are cleaned (and merged with an equal clean entry) as they are read; true
// when one was.
bool RemovePasswords(std::vector<std::string>& roots) {
    std::vector<std::string> clean;
    for (const std::string& root : roots) {
        std::string text = workcopy::RootWithoutPassword(root);
        // The first of several equal entries is kept, so the order of the list survives.
        if (std::find(clean.begin(), clean.end(), text) == clean.end())
            clean.push_back(text);
    }
    // Compared before the swap. Merging alone counts as a change too: two equal clean entries
    // become one and give true.
    bool changed = clean != roots;
    roots.swap(clean);
    return changed;
}

// Adds text at the front unless an entry with the same key exists; removes all such entries.
template <typename KeyOf>
void UpdateList(std::vector<std::string>& list, const std::string& text, bool remove, KeyOf keyOf) {
    if (text.empty())
        return;
    // An entry that already exists is neither moved to the front nor replaced. To store a changed
    // template under its old title, a caller removes it first and then adds it.
    const std::string key = keyOf(text);
    auto same = [&](const std::string& entry) { return keyOf(entry) == key; };
    if (remove) {
        list.erase(std::remove_if(list.begin(), list.end(), same), list.end());
    } else if (std::none_of(list.begin(), list.end(), same)) {
        list.insert(list.begin(), text);
    }
}

std::string ReadMachineText(HKEY key, const char* name) {
    char buffer[1000];
    // One byte is held back for the terminator, since registry text need not be stored with one.
    // Data over 999 bytes makes the query fail and gives an empty string.
    DWORD size = sizeof(buffer) - 1;
    DWORD type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
            ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::string();
    buffer[std::min<DWORD>(size, sizeof(buffer) - 1)] = '\0';
    return buffer;
}
} // namespace

CCVSSettings::CCVSSettings() {
    // Set before Load, because a value missing from the registry leaves its field as it is. A
    // missing compression level therefore stays "0", while one stored as empty text becomes "3" in
    // ExchangeFields.
    m_WARNONEDIT = true;
    m_COMPRESSLEVEL = "0";
    Load();
}

CCVSSettings::~CCVSSettings() {
    Save();
}

std::string CCVSSettings::Entry(const std::vector<std::string>& list, int index) {
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        return std::string();
    return list[index];
}

const std::string& CCVSSettings::GetLastUpdate() {
    // The time is kept in the field, so later calls return the same text and the next Save writes
    // it.
    if (m_LASTUPDATE.empty()) {
        char text[128];
        std::time_t now = std::time(nullptr);
        if (std::strftime(text, sizeof(text), "%x %X", std::localtime(&now)))
            m_LASTUPDATE = text;
    }
    return m_LASTUPDATE;
}

void CCVSSettings::WriteFirstRunValues(CRegistryEx& registry) {
    static const char* const kFirstRun[][2] = {
        {"CHECKFORUPDATES", "1"},
        {"LOGOUTONCLOSE", "0"},
        {"USERINIT", "1"},
        {"NOCHECKOUTUPDATES", "0"},
        {"USECOMMENTS", "1"},
        {"OFFLINEMODE", "0"},
        {"INDEPENDENTMODE", "1"},
        {"WARNONEDIT", "0"},
        {"EDITOR", "c:\\windows\\notepad.exe"},
        {"DIFFEXE", "VazErerezidIdezaz.exe"},
        {"LASTUPDATE", ""},
        {"VENDORNAME", ""},
        {"COMPRESSLEVEL", "3"},
        {"USECOMPRESSION", "0"},
        {"AUTOMERGE", "1"},
        {"USEUNIXLF", "0"},
        {"HIDESTATUSUI", "0"},
        {"AUTOCOMMIT", "1"},
        {"TRACELOG", "0"},
        {"MRUTEMPLATE", ""},
        {"USECVSTRACE", "0"},
        {"USEQUICKCOMPARE", "0"},
        {"EXCLUSIVELOCK", "0"},
    };
    // The caller must have selected the SETTINGS section and must switch back to read mode
    // afterwards. USERINIT is among the values, so later loads skip this step.
    registry.SetReadMode(false);
    for (const auto& value : kFirstRun)
        registry.ExchangeConstString(value[0], value[1]);
}

// One order for reading and writing; the registry's mode decides the direction.
void CCVSSettings::ExchangeFields(CRegistryEx& registry) {
    // Save has selected no section before this call; without this line its values would land
    // directly in the application key.
    registry.SetSection(kSettingsSection);
    registry.ExchangeString("LASTUPDATE", m_LASTUPDATE);
    registry.ExchangeBool("EXCLUSIVELOCK", m_EXCLUSIVELOCK);
    registry.ExchangeBool("CHECKFORUPDATES", m_CHECKFORUPDATES);
    registry.ExchangeBool("NOCHECKOUTUPDATES", m_NOCHECKOUTUPDATES);
    registry.ExchangeBool("HIDESTATUSUI", m_HIDESTATUSUI);
    registry.ExchangeBool("INDEPENDENTMODE", m_INDEPENDENTMODE);
    registry.ExchangeBool("WARNONEDIT", m_WARNONEDIT);
    registry.ExchangeString("DIFFEXE", m_DIFFEXE);
    registry.ExchangeString("EDITOR", m_EDITOR);
    registry.ExchangeString("CONFLICTEXE", m_CONFLICTEXE);
    registry.ExchangeString("VENDORNAME", m_VENDORNAME);
    registry.ExchangeString("COMPRESSLEVEL", m_COMPRESSLEVEL);
    registry.ExchangeBool("USECOMPRESSION", m_USECOMPRESSION);
    registry.ExchangeBool("AUTOMERGE", m_AUTOMERGE);
    registry.ExchangeBool("USEUNIXLF", m_USEUNIXLF);
    registry.ExchangeBool("TRACELOG", m_TRACELOG);
    registry.ExchangeBool("USECOMMENTS", m_USECOMMENTS);
    registry.ExchangeBool("LOGOUTONCLOSE", m_LOGOUTONCLOSE);
    registry.ExchangeBool("AUTOCOMMIT", m_AUTOCOMMIT);
    registry.ExchangeString("CVSEXEPATH", m_CVSEXEPATH);
    registry.ExchangeString("MRUTEMPLATE", m_MRUTEMPLATE);
    registry.ExchangeBool("USECVSTRACE", m_USECVSTRACE);
    registry.ExchangeBool("USEQUICKCOMPARE", m_USEQUICKCOMPARE);
    if (m_COMPRESSLEVEL.empty())
        m_COMPRESSLEVEL = "3";
}

void CCVSSettings::Load() {
    CRegistryEx registry(kCompany, kApplication, false);
    registry.SetSection(kSettingsSection);
    registry.SetReadMode(true);
    bool initialised = false;
    // A missing value leaves the flag false, and any text other than "1" makes it false; both
    // count as a first run.
    registry.ExchangeBool("USERINIT", initialised);
    if (!initialised)
        WriteFirstRunValues(registry);

    // WriteFirstRunValues leaves write mode on, and ExchangeFields would then store the
    // constructor's values instead of reading the seeded ones.
    registry.SetReadMode(true);
    ExchangeFields(registry);
    LoadList(registry, kModuleSection, m_modules);
    LoadList(registry, kRootSection, m_roots);
    if (RemovePasswords(m_roots)) {
        // The cleaned roots are written at once, so a stored password does not stay in the
        // registry until the next Save. Read mode must be back before the templates are loaded.
        registry.SetReadMode(false);
        SaveList(registry, kRootSection, m_roots, kSavedListLimit);
        registry.SetReadMode(true);
    }
    LoadList(registry, kTemplateSection, m_templates);
    // Comes after the fields are read, because it fills the vendor name only if the stored one is
    // empty.
    ComputeVendorName();
}

void CCVSSettings::Save() {
    CRegistryEx registry(kCompany, kApplication, false);
    ExchangeFields(registry);
    SaveList(registry, kModuleSection, m_modules, kSavedListLimit);
    SaveList(registry, kRootSection, m_roots, kSavedListLimit);
    SaveList(registry, kTemplateSection, m_templates, m_templates.size());
    ComputeVendorName();
}

void CCVSSettings::ComputeVendorName() {
    if (!m_VENDORNAME.empty())
        return;
    char user[1000];
    DWORD length = sizeof(user);
    // On failure the buffer is made an empty string, since it is the last choice for the vendor
    // name below.
    if (!GetUserNameA(user, &length))
        user[0] = '\0';

    std::string owner, organisation;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0,
                      KEY_QUERY_VALUE, &key) == ERROR_SUCCESS ||
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0, KEY_QUERY_VALUE,
                      &key) == ERROR_SUCCESS) {
        owner = ReadMachineText(key, "RegisteredOwner");
        organisation = ReadMachineText(key, "RegisteredOrganization");
        RegCloseKey(key);
    }
    // The organisation is preferred, then the registered owner, then the name of the current user.
    if (!organisation.empty())
        m_VENDORNAME = organisation;
    else if (!owner.empty())
        m_VENDORNAME = owner;
    else
        m_VENDORNAME = user;
}

std::string CCVSSettings::TemplateTitle(const std::string& text) {
    size_t start = text.find_first_not_of('\n');
    if (start == std::string::npos)
        return std::string();
    // For "\n\nFix\nbody" start is 2 and end is 5, which gives "Fix".
    size_t end = text.find('\n', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void CCVSSettings::UpdateModuleList(const std::string& text, bool remove) {
    UpdateList(m_modules, text, remove, [](const std::string& s) { return s; });
}

void CCVSSettings::UpdateRootList(const std::string& text, bool remove) {
    // The password is taken off before the comparison, so a root passed with one still matches its
    // stored entry, for adding and removing alike.
    UpdateList(m_roots, workcopy::RootWithoutPassword(text), remove, [](const std::string& s) { return s; });
}

void CCVSSettings::UpdateTemplateList(const std::string& text, bool remove) {
    UpdateList(m_templates, text, remove, TemplateTitle);
}

CCVSSettings& GetSettings() {
    // Built on first use; the library's attach makes that first use happen at load,
    // and the runtime destroys it (and so saves it) when the library is unloaded.
    static CCVSSettings settings;
    return settings;
}
