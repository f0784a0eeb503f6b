// DlgStatus.h - the status and progress window of one request.
//   CDlgStatus  modeless: looping animation, activity line, command line, Cancel
#pragma once

#include "engine/WindowOwners.h"
#include "resources/resource.h"
#include "windowkit/Controls.h"
#include "windowkit/Dialog.h"

#include <atomic>
#include <string>

// At most one status window exists in the process: the constructor clears the process-wide
// no-window flag and the destructor sets it again; the owner (the context) creates a window
// only while NoStatusWindow() is true.
//
// Life: `new CDlgStatus(owner)`, then Create(). Once its window exists the object belongs
// to the window and is deleted when the window is destroyed (DestroyWindow). When Create()
// failed, or before it is called, the creator deletes the object itself; deleting the
// object of a live window is also safe (it destroys the window first).
class CDlgStatus : public CDialog {
public:
    enum { IDD = IDD_STATUS };

    explicit CDlgStatus(IStatusOwner* owner, HWND parent = nullptr);
    ~CDlgStatus() override;

    // Creates the window modeless; it shows itself, centred on the desktop.
    bool Create() { return CDialog::Create(m_parent); }

    // Ends the window and the object from any thread. Only the thread that owns a window can
    // destroy it: there it happens at once; from another thread the owner is forgotten first
    // (a late Cancel calls no one) and the window is asked to destroy itself on its thread.
    // Without a window the object is deleted here. The caller must not use the object after.
    void Dispose();

    // Store the text and, when the window is a visible window, show it at once.
    void SetActivity(const std::string& text);
    // Line feeds are removed: the command line is shown on one line.
    void SetDetails(const std::string& text);

    // Runs the input and paint messages waiting for this window and its controls, and no
    // others. A command runs on the thread that owns the window, so without this a click on
    // Cancel would only be seen after the command it should stop; the runner calls it while
    // the command delivers output. Nothing of the IDE's is dispatched from here.
    void ProcessPendingInput();

    const std::string& GetActivity() const { return m_activity; }
    const std::string& GetDetails() const { return m_details; }
    // True after Cancel was pressed: the owner was asked to abort, the button is disabled.
    bool IsAborting() const { return m_aborting; }

    // The process-wide no-window flag: true while no CDlgStatus object exists.
    static bool NoStatusWindow();

    // clang-format off
    BEGIN_MSG_MAP(CDlgStatus)
        COMMAND_ID_HANDLER(IDC_STATUS_CANCEL, OnCancelClicked)
        MESSAGE_HANDLER(WM_MOUSEACTIVATE, OnMouseActivate)
        MESSAGE_HANDLER(WM_ACTIVATE, OnActivate)
        MESSAGE_HANDLER(WM_STATUS_DISPOSE, OnDispose)
    END_MSG_MAP()
    // clang-format on

protected:
    void DoDataExchange(CDataExchange& dx) override;
    BOOL OnInitDialog() override;
    void PostNcDestroy() override { delete this; }
    // Enter and Escape must not close the window of a running request.
    void OnOK() override {}
    void OnCancel() override {}

private:
    void OnCancelClicked();
    LRESULT OnMouseActivate(WPARAM wParam, LPARAM lParam, bool& handled);
    LRESULT OnActivate(WPARAM wParam, LPARAM lParam, bool& handled);
    LRESULT OnDispose(WPARAM wParam, LPARAM lParam, bool& handled);
    static const UINT WM_STATUS_DISPOSE = WM_USER + 108;
    // Shows the member texts now, even while the calling thread stays busy running cvs.
    void Repaint();

    std::atomic<IStatusOwner*> m_owner;
    std::string m_activity;
    std::string m_details;
    CAnimateCtrl m_animation;
    bool m_aborting = false;
};
