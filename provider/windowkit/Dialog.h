// Dialog.h - dialogs built from the provider's own templates.
//   CDialog  modal or modeless dialog with data exchange and a message map
#pragma once

#include "windowkit/DataExchange.h"
#include "windowkit/Wnd.h"

// Makes sure the common controls (animation, tree, list view, date picker) are registered.
void InitCommonControlClasses();

class CDialog : public CWnd {
public:
    // `templateId` names a dialog template of the provider library (GetResourceModule()).
    explicit CDialog(UINT templateId, HWND parent = nullptr) : m_templateId(templateId), m_parent(parent) {}

    // Shows the dialog modally; returns the code given to EndDialog, or -1 when the
    // template cannot be loaded.
    INT_PTR DoModal(HWND parent = nullptr);
    // Creates the dialog modeless; false when the window could not be created.
    bool Create(HWND parent = nullptr);

    // Runs DoDataExchange in one direction: true saves the controls into the members.
    // False when a binding rejected the user's input (the focus is then on that control).
    bool UpdateData(bool save);

    // Ends a modal dialog with `result`; destroys a modeless one.
    void EndDialog(INT_PTR result);

    UINT GetTemplateId() const { return m_templateId; }

protected:
    virtual void DoDataExchange(CDataExchange& dx) {}
    // Loads the controls from the members. Return TRUE to let the system set the focus.
    virtual BOOL OnInitDialog();
    // OK (id 1): saves the members, and ends the dialog only when they were accepted.
    virtual void OnOK();
    // Cancel (id 2), also the Escape key and the close box.
    virtual void OnCancel();

    LRESULT DefaultProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // Common dialog-procedure work shared by dialogs and property pages.
    INT_PTR HandleDialogMessage(UINT msg, WPARAM wParam, LPARAM lParam);

    UINT m_templateId;
    HWND m_parent;
    bool m_modal = false;

private:
    static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

    // Set while DefaultProc hands a message to the system, so the dialog procedure lets it pass.
    bool m_inDefault = false;
};
