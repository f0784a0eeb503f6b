// Finding and loading the CVS client library and cvs.exe: only by full path, and a library
// or program that cannot be found fails the run with a message instead of ending the process.
#include "EngineFixture.h"

namespace {

const char kProviderKey[] = "SOFTWARE\\Pendra\\ORVIK";

// Points HKLM's SccServerPath at a provider library in `folder` for the life of the object.
class ServerPathScope {
public:
    explicit ServerPathScope(const std::string& folder) {
        std::string value = folder + "\\orvik.dll";
        RegSetKeyValueA(HKEY_LOCAL_MACHINE, kProviderKey, "SccServerPath", REG_SZ, value.c_str(),
                        static_cast<DWORD>(value.size() + 1));
    }
    ~ServerPathScope() { RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, kProviderKey, "SccServerPath"); }
};

bool SameFile(const std::string& a, const std::string& b) {
    return lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

class LibraryTest : public EngineTest {
protected:
    std::string LoadedFrom() {
        Script("version", "module");
        if (!RunWords({"version"}))
            return "(failed)";
        std::string output = context->GetOutput();
        return output.rfind("module:", 0) == 0 ? output.substr(7, output.size() - 8) : output;
    }
};

TEST_F(LibraryTest, TheLibraryComesFromTheRegisteredFolderOrElseTheProvidersOwn) {
    RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, kProviderKey, "SccServerPath");
    const std::string own = FolderOfPath(ThisProgram()) + "\\cvs2ntlib.dll";
    EXPECT_TRUE(SameFile(own, LoadedFrom())) << LoadedFrom();

    ScratchFolder installed("enginetest-installed");
    ASSERT_TRUE(CopyFileA(own.c_str(), (installed.Path() + "\\cvs2ntlib.dll").c_str(), FALSE));
    {
        ServerPathScope registered(installed.Path());
        context.reset(); // the library stays loaded until a context goes away
        context = std::make_unique<CCVSContext>(nullptr);
        EXPECT_TRUE(SameFile(installed.Path() + "\\cvs2ntlib.dll", LoadedFrom())) << LoadedFrom();
        context.reset();
    }
}

TEST_F(LibraryTest, AMissingLibraryOrProgramFailsTheRunWithAMessage) {
    ScratchFolder empty("enginetest-empty");
    struct Box {
        std::string caption;
        std::string text;
    };
    std::vector<Box> boxes;
    std::mutex lock;
    auto answer = [&](const char* caption) {
        return [&, caption](HWND box) {
            if (GetDlgItem(box, IDC_STATUS_CANCEL))
                return; // the status window shares the provider's caption
            std::string all;
            for (const std::string& text : WindowTexts(box))
                all += text + "|";
            {
                std::lock_guard<std::mutex> guard(lock);
                boxes.push_back({caption, all});
            }
            PressButton(box, IDOK);
        };
    };
    DialogWatcher errors("Error", answer("Error"));
    DialogWatcher provider("Pendra CVS SCC", answer("Pendra CVS SCC"));

    {
        ServerPathScope registered(empty.Path()); // no library there
        Script("version", "out:ran\n");
        EXPECT_FALSE(RunWords({"version"}));
        EXPECT_EQ("", context->GetOutput());
    }
    // A later run finds the library again: nothing was left half-loaded.
    EXPECT_TRUE(RunWords({"version"}));
    EXPECT_EQ("ran\n", context->GetOutput());

    GetSettings().SetCvsExePath(empty.Path() + "\\cvs.exe");
    EXPECT_FALSE(RunWords({"version"}));
    EXPECT_EQ("", context->GetOutput());

    // A program path too long for the library's buffer is no path: the cvs installation's
    // registry entry comes next, and a test prefix has none.
    HKEY installation = nullptr;
    const bool noInstallation = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\CVS\\Pserver", 0, KEY_READ,
                                              &installation) != ERROR_SUCCESS;
    if (installation)
        RegCloseKey(installation);
    if (noInstallation) {
        GetSettings().SetCvsExePath(empty.Path() + "\\" + std::string(300, 'a') + ".exe");
        EXPECT_FALSE(RunWords({"version"}));
        EXPECT_EQ("", context->GetOutput());
    }

    std::lock_guard<std::mutex> guard(lock);
    ASSERT_EQ(noInstallation ? 3u : 2u, boxes.size());
    EXPECT_EQ("Error", boxes[0].caption);
    EXPECT_NE(std::string::npos, boxes[0].text.find("LoadLibrary failed with error 126: ")) << boxes[0].text;
    EXPECT_EQ("Pendra CVS SCC", boxes[1].caption);
    EXPECT_NE(std::string::npos, boxes[1].text.find("cvs.exe not found")) << boxes[1].text;
    if (noInstallation) {
        EXPECT_EQ("Pendra CVS SCC", boxes[2].caption);
        EXPECT_NE(std::string::npos, boxes[2].text.find("cvs.exe path could not be resolved."))
            << boxes[2].text;
    }
}

} // namespace
