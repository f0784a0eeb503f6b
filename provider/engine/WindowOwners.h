// WindowOwners.h - what the status and message windows need from the object that made them.
//   IStatusOwner  asked to abort the running command (Cancel of the status window)
//   ITextSink     receives text meant for the IDE's output window
//
// In the provider both are implemented by CCVSContext. They are plain interfaces so the
// windows need no context (a test hands them a stand-in), and need no windows.h.
#pragma once

class IStatusOwner {
public:
    // Called on the thread that runs the status window's messages, while a command may be running.
    virtual void Abort() = 0;

protected:
    ~IStatusOwner() = default;
};

class ITextSink {
public:
    // `text` is valid only during the call; `kind` is the IDE's message kind (1: informational).
    // Always called on the thread that created the message window.
    virtual void OnTextOut(const char* text, int kind) = 0;

protected:
    ~ITextSink() = default;
};
