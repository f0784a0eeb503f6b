// CVSCallBacks.h - the two interfaces that cross between the engine and the operations.
//   CCVSConnectCallBack  what the CVS client library's hooks call on the context
//   CCVSContextCallBack  what the context asks of the controller working on it
#pragma once

class CCVSConnectCallBack {
public:
    // A chunk of console text of the running command; channel 0 = stdout, 1 = stderr.
    virtual void OnConsoleText(const char* text, int channel) = 0;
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
