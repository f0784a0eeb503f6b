/*
 * Gives access to the values of one application key, a section at a time. The constructor opens
 * the key, SetSection picks the subkey, and the Exchange methods then read or write there as the
 * mode says. ExchangeBool and the constant variants all end in ExchangeString, which leaves the
 * caller's text alone when a read fails. That is how defaults survive a missing value.
 */
#include "settings/RegistryEx.h"

namespace {
// KEY_SET_VALUE is also the right that deleting values needs.
const REGSAM kAccess = KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE;

// Opens the key or creates it if absent, in read mode too. The caller owns the handle; null means
// failure.
HKEY CreateChild(HKEY parent, const char* name) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExA(parent, name, 0, nullptr, REG_OPTION_NON_VOLATILE, kAccess, nullptr, &key,
                        &disposition) != ERROR_SUCCESS)
        return nullptr;
    return key;
}
} // namespace

CRegistryEx::CRegistryEx(const char* company, const char* application, bool readMode)
    : m_read(readMode), m_company(company), m_application(application) {
    HKEY software = nullptr;
    if (RegOpenKeyExA(m_root, "software", 0, kAccess, &software) != ERROR_SUCCESS)
        return;
    HKEY companyKey = CreateChild(software, m_company.c_str());
    if (companyKey) {
        m_appKey = CreateChild(companyKey, m_application.c_str());
        RegCloseKey(companyKey);
    }
    RegCloseKey(software);
    // Until SetSection is called, values are exchanged in the application key itself.
    m_sectionKey = m_appKey;
}

CRegistryEx::~CRegistryEx() {
    if (m_written && m_appKey)
        RegFlushKey(m_appKey);
    CloseSection();
    if (m_appKey)
        RegCloseKey(m_appKey);
}

void CRegistryEx::CloseSection() {
    // While no section is open both handles are the same, and closing it here would take the
    // application key away.
    if (m_sectionKey && m_sectionKey != m_appKey)
        RegCloseKey(m_sectionKey);
    m_sectionKey = m_appKey;
}

void CRegistryEx::SetSection(const char* name) {
    CloseSection();
    m_section = name;
    if (!m_appKey)
        return;
    HKEY key = CreateChild(m_appKey, name);
    if (key)
        m_sectionKey = key;
}

LONG CRegistryEx::ExchangeString(const char* name, std::string& text) {
    if (!m_sectionKey)
        return ERROR_INVALID_HANDLE;
    if (!m_read) {
        m_written = true;
        return RegSetValueExA(m_sectionKey, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>(text.size() + 1));
    }
    DWORD type = 0, size = 0;
    LONG rc = RegQueryValueExA(m_sectionKey, name, nullptr, &type, nullptr, &size);
    if (rc != ERROR_SUCCESS)
        return rc;
    // The extra zero byte ends the text even if it was stored without a terminator.
    std::string buffer(size + 1, '\0');
    rc = RegQueryValueExA(m_sectionKey, name, nullptr, &type, reinterpret_cast<BYTE*>(&buffer[0]), &size);
    // A value of another type returns success but leaves the text unchanged.
    if (rc == ERROR_SUCCESS && type == REG_SZ)
        text.assign(buffer.c_str()); // cut at the first zero byte
    return rc;
}

LONG CRegistryEx::ExchangeBool(const char* name, bool& flag) {
    std::string text = flag ? "1" : "0";
    LONG rc = ExchangeString(name, text);
    // Only the exact text "1" means true. If the read fails, the text still holds the old flag,
    // which therefore survives.
    flag = text == "1";
    return rc;
}

LONG CRegistryEx::ExchangeConstString(const char* name, const char* text) {
    std::string copy = text;
    return ExchangeString(name, copy);
}

LONG CRegistryEx::ExchangeConstBool(const char* name, bool flag) {
    return ExchangeBool(name, flag);
}

void CRegistryEx::GetValueNames(std::vector<std::string>& names) {
    if (!m_sectionKey)
        return;
    for (DWORD index = 0;; ++index) {
        char name[256];
        DWORD length = 255;
        LONG rc = RegEnumValueA(m_sectionKey, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_MORE_DATA)
            continue; // a name longer than the buffer cannot be one of ours
        if (rc != ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
}

void CRegistryEx::DeleteAllValues() {
    // Names are collected before deleting, because each deletion would shift the indexes of a
    // running enumeration.
    std::vector<std::string> names;
    GetValueNames(names);
    for (const std::string& name : names)
        RegDeleteValueA(m_sectionKey, name.c_str());
    if (!names.empty())
        m_written = true;
}
