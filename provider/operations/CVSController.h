// CVSController.h - CCVSController: the cvs work of one request on a context.
// This file holds the core every operation shares: progress and error reporting, login
// and logout, the password and yes/no prompts, and the quiet file comparison.
#pragma once

#include "engine/CVSCallBacks.h"

#include <string>

class CCVSContext;

class CCVSController : public CCVSContextCallBack {
public:
    explicit CCVSController(CCVSContext* context);
    virtual ~CCVSController();
    CCVSController(const CCVSController&) = delete;
    CCVSController& operator=(const CCVSController&) = delete;

    // Shows text as the current activity and in the IDE's output.
    void Progress(const std::string& text);
    // Sends text to the IDE's output and keeps it (cut to fit) as the last error.
    void SetError(const std::string& text);
    const char* GetLastErrorText() const { return m_lastError; }

    bool Login(const char* cvsroot) override { return Login(cvsroot, false); }
    // With temporaryRoot the login runs against the given CVSROOT without making it the
    // context's (the connect dialog's connection test).
    bool Login(const std::string& cvsroot, bool temporaryRoot);
    bool Logout();
    void PromptPassword() override;
    void AskYesNo() override;

    // Runs "cvs diff" on one file quietly; true with the differences in output when cvs
    // reported no error. The revision is not used.
    bool CompareFile(const std::string& path, const std::string& revision, std::string& output);

    CCVSContext* GetContext() const { return m_context; }

    // The question of a yes/no prompt out of the output cvs printed before asking.
    static std::string QuestionFromOutput(const std::string& output);

protected:
    CCVSContext* m_context;

private:
    static const size_t kLastErrorSize = 1024;
    char m_lastError[kLastErrorSize];
    CCVSContextCallBack* m_previous; // the controller this one stands in for on its thread
};
