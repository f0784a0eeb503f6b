// The settings record against the real (Wine) registry of the test's own prefix.
#include "settings/CVSSettings.h"

#include "WinTestUtil.h"

#include <gtest/gtest.h>

namespace {
const char kAppKey[] = "software\\Pendra\\ORVIK";
// Relative to HKEY_CURRENT_USER. The lists of roots, modules and templates are kept in sibling
// keys, not in this one.
const char kSettingsKey[] = "software\\Pendra\\ORVIK\\SETTINGS";

// Returns the value as text, or "<missing>" when it cannot be read, which keeps an absent value
// apart from an empty one. On failure typeOut is left untouched.
std::string ReadValue(const char* key, const char* name, DWORD* typeOut = nullptr) {
    char data[4096] = {0};
    // One byte less than the buffer, so the last one stays zero and the data always ends as a C
    // string.
    DWORD size = sizeof(data) - 1, type = 0;
    if (RegGetValueA(HKEY_CURRENT_USER, key, name, RRF_RT_ANY, &type, data, &size) != ERROR_SUCCESS)
        return "<missing>";
    if (typeOut)
        *typeOut = type;
    return data;
}

// Stores a REG_SZ value, counting the terminating zero in its size.
void WriteValue(const char* key, const char* name, const std::string& text) {
    RegSetKeyValueA(HKEY_CURRENT_USER, key, name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

// Lets a test store a value of a type other than the strings the record itself writes.
void WriteDword(const char* key, const char* name, DWORD value) {
    RegSetKeyValueA(HKEY_CURRENT_USER, key, name, REG_DWORD, &value, sizeof(value));
}

// Counts the values directly in a key. -1 means that the key could not be opened, while 0 means
// that it exists without values.
int CountValues(const char* key) {
    HKEY h = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &h) != ERROR_SUCCESS)
        return -1;
    DWORD count = 0;
    RegQueryInfoKeyA(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr,
                     nullptr, nullptr);
    RegCloseKey(h);
    return static_cast<int>(count);
}

// Clears the whole product key on both sides of a test. A record saves itself when destroyed, and
// locals of the test body are destroyed before TearDown runs, so these late saves are removed as
// well.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { DeleteRegTree(HKEY_CURRENT_USER, "software\\Pendra"); }
    void TearDown() override { DeleteRegTree(HKEY_CURRENT_USER, "software\\Pendra"); }
};

TEST_F(SettingsTest, FirstRunWritesDefaultsAndRecordShowsThem) {
    {
        // Scoped by the surrounding braces: the destructor writes the record out at the closing
        // brace, before the tree is deleted for the second half.
        CCVSSettings settings;
        EXPECT_FALSE(settings.GetExclusiveLock());
        EXPECT_TRUE(settings.GetCheckForUpdates());
        EXPECT_TRUE(settings.GetIndependentMode());
        EXPECT_TRUE(settings.GetUseComments());
        EXPECT_TRUE(settings.GetAutoCommit());
        EXPECT_FALSE(settings.GetWarnOnEdit()); // the fresh record's "on" is overwritten by the first run
        EXPECT_TRUE(settings.GetAutoMerge());
        EXPECT_FALSE(settings.GetTraceLog());
        EXPECT_EQ("3", settings.GetCompressLevel());
        // Differs from the next default only in the capital of its extension. The comparison is
        // case-sensitive, so the two must not be unified.
        EXPECT_EQ("VazErerezidIdezaz.Exe", settings.GetConflictExe());
        EXPECT_EQ("VazErerezidIdezaz.exe", settings.GetDiffExe());
        EXPECT_EQ("c:\\windows\\notepad.exe", settings.GetEditor());
        EXPECT_EQ("", settings.GetCvsExePath());
        EXPECT_FALSE(settings.GetVendorName().empty()); // organisation, owner or user name
        EXPECT_FALSE(settings.GetLastUpdate().empty());
    }
    // Read the registry as the first-run step left it, before any save: a second key view.
    DeleteRegTree(HKEY_CURRENT_USER, "software\\Pendra");
    // Allocated with new so that the test decides when it is saved. Until the delete below, the
    // registry holds just what the first-run step wrote.
    CCVSSettings* settings = new CCVSSettings; // loads with the first-run step
    EXPECT_EQ("1", ReadValue(kSettingsKey, "USERINIT"));
    EXPECT_EQ("0", ReadValue(kSettingsKey, "OFFLINEMODE"));
    EXPECT_EQ("1", ReadValue(kSettingsKey, "CHECKFORUPDATES"));
    EXPECT_EQ("0", ReadValue(kSettingsKey, "WARNONEDIT"));
    EXPECT_EQ("3", ReadValue(kSettingsKey, "COMPRESSLEVEL"));
    EXPECT_EQ("VazErerezidIdezaz.exe", ReadValue(kSettingsKey, "DIFFEXE"));
    // Values without a first-run default are absent at this point; they appear only with the full
    // save.
    EXPECT_EQ("<missing>", ReadValue(kSettingsKey, "CONFLICTEXE"));
    EXPECT_EQ("<missing>", ReadValue(kSettingsKey, "CVSEXEPATH"));
    EXPECT_EQ("VazErerezidIdezaz.Exe", settings->GetConflictExe()); // the getter stores its default ...
    delete settings; // ... and the save carries it, with the computed vendor name, to the registry
    EXPECT_EQ("VazErerezidIdezaz.Exe", ReadValue(kSettingsKey, "CONFLICTEXE"));
    DWORD type = 0;
    // "<missing>" would pass this comparison too. The type check after it settles the matter,
    // because type stays 0 unless the value was read.
    EXPECT_NE("", ReadValue(kSettingsKey, "VENDORNAME", &type));
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
}

TEST_F(SettingsTest, UserInitOtherThanOneRewritesFirstRunValuesOnly) {
    { CCVSSettings settings; }
    // USECOMMENTS belongs to the values the first-run step writes, so this "0" has to be lost. The
    // next three writes lie outside that set and have to survive.
    WriteValue(kSettingsKey, "USECOMMENTS", "0");
    WriteValue(kSettingsKey, "CONFLICTEXE", "merge.exe");
    WriteValue(kSettingsKey, "CVSEXEPATH", "c:\\cvs\\cvs.exe");
    WriteValue("software\\Pendra\\ORVIK\\CVSROOTS", "Root_0", ":pserver:a@b:/r");
    // Anything but "1" here makes the next record run the first-run step again.
    WriteValue(kSettingsKey, "USERINIT", "0");
    CCVSSettings settings;
    EXPECT_TRUE(settings.GetUseComments());
    EXPECT_EQ("merge.exe", settings.GetConflictExe());
    EXPECT_EQ("c:\\cvs\\cvs.exe", settings.GetCvsExePath());
    ASSERT_EQ(1, settings.GetRootCount());
    EXPECT_EQ(":pserver:a@b:/r", settings.GetRoot(0));
}

TEST_F(SettingsTest, FlagsReadOnExactlyOneAndIgnoreOtherTypes) {
    { CCVSSettings settings; }
    // One stored form of a flag and the value expected after loading. When dword is set, stored is
    // not used and a DWORD 0 is written instead.
    struct Case {
        const char* stored;
        bool dword;
        bool expected;
    } cases[] = {
        {"1", false, true}, {"true", false, false}, {"01", false, false},
        {"", false, false}, {nullptr, true, true}, // a DWORD leaves the field as it was: the record's value
                                                   // before loading
    };
    for (const Case& c : cases) {
        {
            // Destroyed at the end of its block, which saves the flag as the string "1" and gives
            // every case the same start.
            CCVSSettings seed;
            seed.SetAutoMerge(true);
        } // registry holds "1"
        if (c.dword) {
            // The DWORD holds 0 on purpose: if loading did read it, the flag would turn off and
            // the expected true would fail.
            RegDeleteKeyValueA(HKEY_CURRENT_USER, kSettingsKey, "AUTOMERGE");
            WriteDword(kSettingsKey, "AUTOMERGE", 0);
        } else {
            WriteValue(kSettingsKey, "AUTOMERGE", c.stored);
        }
        CCVSSettings settings;
        // Sets the field to a known true before the explicit Load. The other strings, such as
        // "01", must then actively turn it off, while the DWORD must leave it alone.
        settings.SetAutoMerge(true);
        settings.Load();
        EXPECT_EQ(c.expected, settings.GetAutoMerge()) << (c.stored ? c.stored : "DWORD");
    }
    // Written after the loop, when the last record there has been destroyed and can no longer save
    // over it. An empty stored level is read as the default.
    WriteValue(kSettingsKey, "COMPRESSLEVEL", "");
    CCVSSettings settings;
    EXPECT_EQ("3", settings.GetCompressLevel());
}

TEST_F(SettingsTest, ModuleAndRootListsKeepFifteenNewest) {
    {
        // The limit applies to what is stored: the record keeps all twenty entries in memory, and
        // its destructor writes the first fifteen.
        CCVSSettings settings;
        for (int i = 0; i < 20; ++i)
            settings.UpdateModuleList("module" + std::to_string(i), false);
        EXPECT_EQ(20, settings.GetModuleCount());
        EXPECT_EQ("module19", settings.GetModule(0));
    }
    EXPECT_EQ(15, CountValues("software\\Pendra\\ORVIK\\CVSMODULES"));
    EXPECT_EQ("module19", ReadValue("software\\Pendra\\ORVIK\\CVSMODULES", "Module_0"));
    // New entries go to the front, so index 14 holds module 19 - 14 = 5, and module0 to module4
    // are dropped.
    EXPECT_EQ("module5", ReadValue("software\\Pendra\\ORVIK\\CVSMODULES", "Module_14"));
    CCVSSettings settings;
    EXPECT_EQ(15, settings.GetModuleCount());
    // Templates are not held to fifteen: all thirty reach the registry.
    for (int i = 0; i < 30; ++i)
        settings.UpdateTemplateList("title" + std::to_string(i) + "\nbody", false);
    settings.Save();
    EXPECT_EQ(30, CountValues("software\\Pendra\\ORVIK\\CVSTEMPLATES"));
}

TEST_F(SettingsTest, ListUpdateRules) {
    CCVSSettings settings;
    // Added in reverse because each new entry goes to the front; the list then reads a, b, c, d,
    // e.
    for (const char* m : {"e", "d", "c", "b", "a"})
        settings.UpdateModuleList(m, false);
    settings.UpdateModuleList("e", false); // already at index 4: stays there
    EXPECT_EQ(5, settings.GetModuleCount());
    EXPECT_EQ("e", settings.GetModule(4));
    // An empty name is ignored, and an index past the end gives an empty string instead of
    // failing.
    settings.UpdateModuleList("", false);
    EXPECT_EQ(5, settings.GetModuleCount());
    EXPECT_EQ("", settings.GetModule(99));

    // The second argument selects the action: false adds the entry, true removes it.
    settings.UpdateRootList("CVS", false);
    settings.UpdateRootList("cvs", true); // case-sensitive: nothing removed
    EXPECT_EQ(1, settings.GetRootCount());
    settings.UpdateRootList("CVS", true);
    EXPECT_EQ(0, settings.GetRootCount());

    // A template is identified by its title, the first line that is not empty. Adding another with
    // the same title changes nothing, so the first body stays.
    settings.UpdateTemplateList("Bugfix\nfirst body", false);
    settings.UpdateTemplateList("\n\nBugfix\nsecond body", false); // same title after leading newlines
    EXPECT_EQ(1, settings.GetTemplateCount());
    EXPECT_EQ("Bugfix\nfirst body", settings.GetTemplate(0));
    settings.UpdateTemplateList("Bugfix\r\nbody", false); // a carriage return belongs to the title
    EXPECT_EQ(2, settings.GetTemplateCount());
    // Changing a template: remove by title, then add.
    settings.UpdateTemplateList("Bugfix\nchanged", true);
    settings.UpdateTemplateList("Bugfix\nchanged", false);
    EXPECT_EQ("Bugfix\nchanged", settings.GetTemplate(0));
    // The removal took only the entry titled "Bugfix". The one whose title ends in a carriage
    // return stayed, so adding the new text brings the count back to two.
    EXPECT_EQ(2, settings.GetTemplateCount());
}

TEST_F(SettingsTest, ForeignValueNamesLoadAndAreRenamedOnSave) {
    { CCVSSettings settings; }
    const char* roots = "software\\Pendra\\ORVIK\\CVSROOTS";
    // Loading goes by the data and accepts any value name. Saving numbers the list from Root_0 and
    // removes the old names; the count of two after it shows that Root_7 is gone as well.
    WriteValue(roots, "SomethingElse", ":pserver:x@y:/a");
    WriteValue(roots, "Root_7", ":pserver:x@y:/b");
    CCVSSettings settings;
    EXPECT_EQ(2, settings.GetRootCount());
    settings.Save();
    EXPECT_EQ(2, CountValues(roots));
    EXPECT_EQ("<missing>", ReadValue(roots, "SomethingElse"));
    // Only presence is checked, so the test does not depend on which of the two roots comes first.
    EXPECT_NE("<missing>", ReadValue(roots, "Root_0"));
    EXPECT_NE("<missing>", ReadValue(roots, "Root_1"));
}

// Whatever way a root with a password arrives (typed into the connect window, or left in
// the registry by an earlier build), the list that is stored and shown never holds it.
TEST_F(SettingsTest, RootListNeverKeepsAPassword) {
    { CCVSSettings settings; }
    const char* roots = "software\\Pendra\\ORVIK\\CVSROOTS";
    // Once its password is removed, this root equals the next one. The three stored values
    // therefore become two entries.
    WriteValue(roots, "Root_0", ":pserver:alice:s3cret@host:/repo");
    WriteValue(roots, "Root_1", ":pserver:alice@host:/repo");
    // The password itself contains an @, so the host begins after the last one. Cutting at the
    // first would leave "ss" in the stored root.
    WriteValue(roots, "Root_2", ":pserver:bob:p@ss@host:2401/other");
    {
        CCVSSettings settings; // nothing saved: the reading alone cleans the registry
        ASSERT_EQ(2, settings.GetRootCount());
        EXPECT_EQ(":pserver:alice@host:/repo", settings.GetRoot(0));
        EXPECT_EQ(":pserver:bob@host:2401/other", settings.GetRoot(1));
        // Checked while the record is still alive, so the cleaned list was written during loading
        // and not by the destructor. The surplus Root_2 is gone too.
        EXPECT_EQ(2, CountValues(roots));
        EXPECT_EQ(":pserver:alice@host:/repo", ReadValue(roots, "Root_0"));
        EXPECT_EQ(":pserver:bob@host:2401/other", ReadValue(roots, "Root_1"));

        settings.UpdateRootList(":pserver:carol:hunter2@host:/repo", false);
        EXPECT_EQ(":pserver:carol@host:/repo", settings.GetRoot(0));
        settings.UpdateRootList(":pserver:alice:other@host:/repo", false); // equal once clean: not added
        EXPECT_EQ(3, settings.GetRootCount());
        // The argument is cleaned before it is compared, so an entry can be removed with any
        // password, or none, in the text.
        settings.UpdateRootList(":pserver:carol:anything@host:/repo", true); // the settings' Delete
        EXPECT_EQ(2, settings.GetRootCount());
        settings.UpdateRootList(":pserver:dave:hunter2@host:/repo", false);
    }
    // The list saved at the end of the block has three entries, the newest in front, so these
    // names cover all of it.
    for (int i = 0; i < 3; ++i) {
        char name[16];
        wsprintfA(name, "Root_%d", i);
        std::string stored = ReadValue(roots, name);
        EXPECT_EQ(std::string::npos, stored.find("hunter2")) << stored;
        EXPECT_EQ(std::string::npos, stored.find("s3cret")) << stored;
    }
    EXPECT_EQ(":pserver:dave@host:/repo", ReadValue(roots, "Root_0"));
}

TEST_F(SettingsTest, LastRecordSavedWins) {
    // Each record works on the copy it loaded when constructed and writes all of it back when
    // destroyed. This one is loaded before the other record's change exists.
    CCVSSettings* longLived = new CCVSSettings;
    longLived->SetExclusiveLock(true);
    {
        CCVSSettings shortLived;
        shortLived.SetCvsExePath("c:\\one\\cvs.exe");
    }
    EXPECT_EQ("c:\\one\\cvs.exe", ReadValue(kSettingsKey, "CVSEXEPATH"));
    delete longLived; // its older view overwrites the short-lived record's change
    // Empty rather than "<missing>": the older record wrote its own empty path over the newer one.
    EXPECT_EQ("", ReadValue(kSettingsKey, "CVSEXEPATH"));
    EXPECT_EQ("1", ReadValue(kSettingsKey, "EXCLUSIVELOCK"));
}
} // namespace
