// CVSSettings.h - CCVSSettings, the provider's persistent settings record, and
// GetSettings(), the process-wide instance.
//
// Every record loads itself from HKCU\software\Pendra\ORVIK when constructed and
// writes all of its values back when destroyed: the last record saved wins.
#pragma once

#include <string>
#include <vector>

// A declaration is enough for the reference parameters below, and it keeps RegistryEx.h, and with
// it windows.h, out of the files that include this one.
class CRegistryEx;

// The flags, in the order of the record (value name, accessor stem).
#define CVS_SETTINGS_FLAGS(X)                                                                                \
    X(EXCLUSIVELOCK, ExclusiveLock)                                                                          \
    X(CHECKFORUPDATES, CheckForUpdates)                                                                      \
    X(NOCHECKOUTUPDATES, NoCheckoutUpdates)                                                                  \
    X(INDEPENDENTMODE, IndependentMode)                                                                      \
    X(USECOMMENTS, UseComments)                                                                              \
    X(AUTOCOMMIT, AutoCommit)                                                                                \
    X(WARNONEDIT, WarnOnEdit)                                                                                \
    X(USECOMPRESSION, UseCompression)                                                                        \
    X(HIDESTATUSUI, HideStatusUI)                                                                            \
    X(AUTOMERGE, AutoMerge)                                                                                  \
    X(USEUNIXLF, UseUnixLF)                                                                                  \
    X(TRACELOG, TraceLog)                                                                                    \
    X(LOGOUTONCLOSE, LogoutOnClose)                                                                          \
    X(USECVSTRACE, UseCvsTrace)                                                                              \
    X(USEQUICKCOMPARE, UseQuickCompare)

// The texts whose getters return the stored value as it is.
#define CVS_SETTINGS_PLAIN_TEXTS(X)                                                                          \
    X(MRUTEMPLATE, MruTemplate)                                                                              \
    X(CVSEXEPATH, CvsExePath)                                                                                \
    X(VENDORNAME, VendorName)                                                                                \
    X(COMPRESSLEVEL, CompressLevel)

// The texts whose getters first store a default into an empty field.
#define CVS_SETTINGS_DEFAULTED_TEXTS(X)                                                                      \
    X(EDITOR, Editor, "c:\\windows\\notepad.exe")                                                            \
    X(CONFLICTEXE, ConflictExe, "VazErerezidIdezaz.Exe")                                                     \
    X(DIFFEXE, DiffExe, "VazErerezidIdezaz.Exe")

// Holds the settings in memory between Load and Save. A flag or text added to the macro lists
// above gets its field and accessors from them, but it is kept between runs only if ExchangeFields
// names it too. The getters for EDITOR, CONFLICTEXE and DIFFEXE are not const: they put their
// default into an empty field, so merely reading one can change what the next Save writes.
class CCVSSettings {
public:
    // Sets the defaults that are not false or empty, then calls Load, so a new record already
    // reflects the registry.
    CCVSSettings();
    // Saves even if nothing was changed, so a short-lived record overwrites what another one
    // stored in the meantime.
    ~CCVSSettings();
    // Copies the fields and lists without touching the registry, but the copy saves itself when
    // destroyed. If the original is changed and saved while the copy lives, the end of the copy
    // puts the old values back.
    CCVSSettings(const CCVSSettings&) = default;
    CCVSSettings& operator=(const CCVSSettings&) = default;

    // May be called again to drop unsaved changes: the lists are rebuilt and fields with a stored
    // value are overwritten. A field whose value is missing from the registry keeps its current
    // content.
    void Load();
    // Leaves the lists in memory whole: with 20 modules, 15 are written and GetModuleCount still
    // returns 20.
    void Save();

// For example, X(AUTOMERGE, AutoMerge) makes GetAutoMerge and SetAutoMerge, both working on
// m_AUTOMERGE. The setters change memory only.
#define X(key, stem)                                                                                         \
    bool Get##stem() const {                                                                                 \
        return m_##key;                                                                                      \
    }                                                                                                        \
    void Set##stem(bool on) {                                                                                \
        m_##key = on;                                                                                        \
    }
    CVS_SETTINGS_FLAGS(X)
#undef X
#define X(key, stem)                                                                                         \
    const std::string& Get##stem() const {                                                                   \
        return m_##key;                                                                                      \
    }                                                                                                        \
    void Set##stem(const std::string& text) {                                                                \
        m_##key = text;                                                                                      \
    }
    CVS_SETTINGS_PLAIN_TEXTS(X)
#undef X
#define X(key, stem, fallback)                                                                               \
    const std::string& Get##stem() {                                                                         \
        if (m_##key.empty())                                                                                 \
            m_##key = fallback;                                                                              \
        return m_##key;                                                                                      \
    }                                                                                                        \
    void Set##stem(const std::string& text) {                                                                \
        m_##key = text;                                                                                      \
    }
    CVS_SETTINGS_DEFAULTED_TEXTS(X)
#undef X

    // Date and time of the last update check; the current local time when never set.
    const std::string& GetLastUpdate();

    // Valid indexes run from 0 to one less than this count. They are not stable: an update that
    // inserts at the front moves the other entries up by one.
    int GetModuleCount() const {
        return static_cast<int>(m_modules.size());
    }
    int GetRootCount() const {
        return static_cast<int>(m_roots.size());
    }
    int GetTemplateCount() const {
        return static_cast<int>(m_templates.size());
    }
    // Returns a copy, so the text stays valid when the list changes. An index of -1, or one equal
    // to the count, gives an empty string.
    std::string GetModule(int index) const {
        return Entry(m_modules, index);
    }
    std::string GetRoot(int index) const {
        return Entry(m_roots, index);
    }
    std::string GetTemplate(int index) const {
        return Entry(m_templates, index);
    }

    // With remove false the text is put at the front if it is absent; with remove true each equal
    // entry is dropped. Empty text does nothing. The comparison is exact, so case matters.
    void UpdateModuleList(const std::string& text, bool remove);
    void UpdateRootList(const std::string& text, bool remove);
    // Matches by title alone: the title line is enough to remove a template, and a second one with
    // the same title is not added.
    void UpdateTemplateList(const std::string& text, bool remove);

    // The title of a template: its first non-empty line.
    static std::string TemplateTitle(const std::string& text);

private:
    // The shared range check behind GetModule, GetRoot and GetTemplate.
    static std::string Entry(const std::vector<std::string>& list, int index);
    // Takes its direction from the registry's mode and leaves the SETTINGS section selected.
    void ExchangeFields(CRegistryEx& registry);
    void ExchangeLists(CRegistryEx& registry);
    void WriteFirstRunValues(CRegistryEx& registry);
    // Does nothing once a vendor name is set, so Load and Save can both call it.
    void ComputeVendorName();

// The initial false is what a flag keeps when the registry has no value for it.
#define X(key, stem) bool m_##key = false;
    CVS_SETTINGS_FLAGS(X)
#undef X
    std::string m_LASTUPDATE;
    // New entries go to the front, so the cut made when saving falls on those at the back.
    std::vector<std::string> m_modules;
    std::vector<std::string> m_roots;
    std::vector<std::string> m_templates;
#define X(key, stem) std::string m_##key;
    CVS_SETTINGS_PLAIN_TEXTS(X)
#undef X
#define X(key, stem, fallback) std::string m_##key;
    CVS_SETTINGS_DEFAULTED_TEXTS(X)
#undef X
};

// The process-wide record: constructed when the library loads, saved when it unloads.
CCVSSettings& GetSettings();
