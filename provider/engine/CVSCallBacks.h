// CVSCallBacks.h - the two interfaces that cross between the engine and the operations.
//   CCVSConnectCallBack  what the CVS client library's hooks call on the context
//   CCVSContextCallBack  what the context asks of the controller working on it
#pragma once

#include <cstddef>
#include <cstring>

class CCVSConnectCallBack {
public:
    // A chunk of console text of the running command; channel 0 = stdout, 1 = stderr.
    // `length` bytes, which may include NUL bytes (a binary file printed by "update -p").
    virtual void OnConsoleText(const char* text, std::size_t length, int channel) = 0;
    // A NUL-terminated chunk.
    void OnConsoleText(const char* text, int channel) { OnConsoleText(text, std::strlen(text), channel); }
    virtual void OnPasswordRequest() = 0;
    virtual void OnYesNoRequest() = 0;

protected:
    ~CCVSConnectCallBack() = default;
};

class CCVSContextCallBack {
public:
    virtual bool Login(const char* cvsroot) = 0;
    virtual void PromptPassword() = 0;
    virtual void AskYesNo() = 0;

protected:
    ~CCVSContextCallBack() = default;
};
