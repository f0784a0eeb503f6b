// EngineFixture.h - a context that runs commands through the scripted stand-in library.
//   IdeOutput      what the IDE's text-output callback received
//   SettingsScope  restores the process-wide settings a test changed
//   EngineTest     fixture: one context, settings for the stand-in, helpers to script it
#pragma once

#include "DialogWatcher.h"
#include "ScratchFolder.h"
#include "UiTestUtil.h"
#include "WinTestUtil.h"

#include "engine/CVSContext.h"
#include "settings/CVSSettings.h"
#include "engine/DlgStatus.h"

#include <gtest/gtest.h>
#include <shellapi.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

// The IDE's output window: the callback is a plain function, so the texts live in one place.
inline std::vector<std::string>& IdeOutput() {
    static std::vector<std::string> texts;
    return texts;
}
inline LONG __cdecl CollectIdeOutput(LPCSTR text, DWORD kind) {
    IdeOutput().push_back(text);
    return 0;
}
inline std::string JoinedIdeOutput() {
    std::string all;
    for (const std::string& text : IdeOutput())
        all += text + "\n";
    return all;
}

class SettingsScope {
public:
    SettingsScope() : m_saved(GetSettings()) {}
    ~SettingsScope() { GetSettings() = m_saved; }

private:
    CCVSSettings m_saved;
};

inline std::string ThisProgram() {
    char path[MAX_PATH] = {0};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

inline std::string FolderOfPath(const std::string& path) {
    return path.substr(0, path.find_last_of("\\/"));
}

class EngineTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        IdeOutput().clear();
        CCVSSettings& settings = GetSettings();
        settings.SetCvsExePath(ThisProgram()); // the library needs an existing program path
        settings.SetHideStatusUI(false);
        settings.SetUseCompression(false);
        settings.SetUseCvsTrace(false);
        settings.SetUseUnixLF(false);
        context = std::make_unique<CCVSContext>(nullptr);
        context->SetTextOutProc(&CollectIdeOutput);
        context->SetCvsRoot(":pserver:alice@cvs.example.org:/srv/cvs");
    }
    void TearDown() override {
        context.reset(); // unloads the stand-in library: each test starts with a fresh one
        UiTest::TearDown();
    }

    // Scripts the stand-in library for the command word `command` (see fakecvs.cpp).
    void Script(const std::string& command, const std::string& steps) {
        context->GetEnvironment().Set("FAKECVS_" + command, steps);
    }
    // Runs "cvs <words...>" in `folder` (the scratch folder when empty).
    bool RunWords(std::initializer_list<const char*> words, const std::string& folder = std::string()) {
        CCVSArgs args;
        for (const char* word : words)
            args.Add(word);
        return context->RunIn(folder.empty() ? scratch.Path() : folder, args);
    }
    // Lines that the stand-in wrote to standard output in the last run.
    std::string Output() const { return context->GetOutput(); }

    // The stand-in's counters, while it is loaded.
    static int FakeCounter(const char* name) {
        HMODULE library = GetModuleHandleA("cvs2ntlib.dll");
        auto counter = library ? reinterpret_cast<int (*)()>(GetProcAddress(library, name)) : nullptr;
        return counter ? counter() : -1;
    }

    SettingsScope settingsScope;
    ScratchFolder scratch{"enginetest"};
    std::unique_ptr<CCVSContext> context;
};
