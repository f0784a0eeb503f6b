// DlgPassword.h - the login dialog.
//   CDlgPassword  asks for the password of one CVSROOT ("CVS Repository Login ...")
#pragma once

#include "resources/resource.h"
#include "windowkit/Dialog.h"

#include <string>

// Set m_cvsRoot (and m_password when one is already known), DoModal(); after IDOK the
// password is in m_password, after IDCANCEL m_password is empty.
class CDlgPassword : public CDialog {
public:
    enum { IDD = IDD_PASSWORD };

    explicit CDlgPassword(HWND parent = nullptr) : CDialog(IDD, parent) {}
    // The password does not outlive the dialog object in its memory.
    ~CDlgPassword() override;

    std::string m_password;
    std::string m_cvsRoot;

protected:
    void DoDataExchange(CDataExchange& dx) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;
};

// Overwrites a text's characters before it is released.
void WipeText(std::string& text);
