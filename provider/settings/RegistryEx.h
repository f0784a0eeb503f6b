// RegistryEx.h - CRegistryEx: reads or writes the provider's values below
// HKEY_CURRENT_USER\software\<company>\<application>\<section>.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class CRegistryEx {
public:
    CRegistryEx(const char* company, const char* application, bool readMode);
    virtual ~CRegistryEx();
    CRegistryEx(const CRegistryEx&) = delete;
    CRegistryEx& operator=(const CRegistryEx&) = delete;

    void SetReadMode(bool read) { m_read = read; }
    bool IsReadMode() const { return m_read; }
    void SetSection(const char* name);
    bool HasApplicationKey() const { return m_appKey != nullptr; }

    // Read mode fills the referenced value; write mode stores it. Registry result code.
    LONG ExchangeString(const char* name, std::string& text);
    LONG ExchangeBool(const char* name, bool& flag);
    // Write mode stores the constant; read mode reads and discards.
    LONG ExchangeConstString(const char* name, const char* text);
    LONG ExchangeConstBool(const char* name, bool flag);

    void GetValueNames(std::vector<std::string>& names);
    void DeleteAllValues();

private:
    void CloseSection();

    bool m_read;
    std::string m_section;
    HKEY m_root = HKEY_CURRENT_USER;
    HKEY m_appKey = nullptr;
    HKEY m_sectionKey = nullptr;
    bool m_written = false;
    std::string m_company;
    std::string m_application;
};
