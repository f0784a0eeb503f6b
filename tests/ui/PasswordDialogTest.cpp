// The login dialog, shown modally and driven as a user would: typing, OK, Cancel.
#include "Screenshot.h"
#include "UiTestUtil.h"

#include "operations/DlgPassword.h"

namespace {

class PasswordDialogTest : public UiTest {};

// A copy of what the controls show, taken while the dialog is open; after DoModal returns there
// are no controls left to ask.
struct Seen {
    std::string cvsRoot;
    std::string password;
    LRESULT passwordChar = 0;
    bool rootReadOnly = false;
    std::string caption;
};

Seen Look(const CDlgPassword& dialog) {
    Seen seen;
    seen.cvsRoot = dialog.GetDlgItemText(IDC_PASSWORD_CVSROOT);
    // Within the same process the edit control gives its real characters, not the asterisks it
    // draws, so the text can be compared directly.
    seen.password = dialog.GetDlgItemText(IDC_PASSWORD_PASSWORD);
    seen.passwordChar = dialog.SendDlgItemMessage(IDC_PASSWORD_PASSWORD, EM_GETPASSWORDCHAR);
    seen.rootReadOnly =
        (GetWindowLongA(dialog.GetDlgItem(IDC_PASSWORD_CVSROOT), GWL_STYLE) & ES_READONLY) != 0;
    seen.caption = dialog.GetWindowText();
    return seen;
}

TEST_F(PasswordDialogTest, ReturnsTheTypedPasswordAfterOk) {
    CDlgPassword dialog;
    dialog.m_cvsRoot = ":pserver:anna@cvs.example.org:/srv/cvs";
    Seen seen;
    // Must be set up before DoModal, which blocks until the dialog closes. The callback runs
    // inside that modal loop and has to end by leaving the dialog, or DoModal would not return.
    RunInNextModalLoop([&] {
        seen = Look(dialog);
        SetFocus(dialog.GetDlgItem(IDC_PASSWORD_PASSWORD));
        TypeText(dialog.GetDlgItem(IDC_PASSWORD_PASSWORD), "s3cret pass");
        // Lets waiting paint messages through before the picture is taken.
        PumpMessages();
        SaveWindowPng(dialog.m_hWnd, "ui-password-dialog");
        SendMessageA(dialog.GetDlgItem(IDOK), BM_CLICK, 0, 0);
    });
    EXPECT_EQ(IDOK, dialog.DoModal());
    EXPECT_EQ("s3cret pass", dialog.m_password);
    EXPECT_EQ("CVS Repository Login ...", seen.caption);
    EXPECT_EQ(":pserver:anna@cvs.example.org:/srv/cvs", seen.cvsRoot);
    EXPECT_EQ('*', seen.passwordChar);
    EXPECT_TRUE(seen.rootReadOnly);
}

// Leaving by Cancel must clear the password in each case: one typed just now, one known beforehand
// and left alone, and one known and then added to.
TEST_F(PasswordDialogTest, CancelAfterTypingReturnsAnEmptyPassword) {
    // Table: the known password and how the dialog is left.
    struct Case {
        const char* known;
        const char* typed;
        bool escape; // the Escape key instead of the Cancel button
    } cases[] = {{"", "typed but cancelled", false}, {"stored", "", false}, {"stored", "more", true}};
    for (const Case& c : cases) {
        CDlgPassword dialog;
        dialog.m_cvsRoot = ":pserver:anna@cvs.example.org:/srv/cvs";
        dialog.m_password = c.known;
        RunInNextModalLoop([&] {
            TypeText(dialog.GetDlgItem(IDC_PASSWORD_PASSWORD), c.typed);
            // The dialog manager turns Escape into this command with no control handle, so sending
            // it takes the same path as the key.
            if (c.escape)
                SendMessageA(dialog.m_hWnd, WM_COMMAND, IDCANCEL, 0);
            else
                SendMessageA(dialog.GetDlgItem(IDCANCEL), BM_CLICK, 0, 0);
        });
        EXPECT_EQ(IDCANCEL, dialog.DoModal()) << c.known << "/" << c.typed;
        // For "stored" the field was filled before DoModal, so an empty result shows that it was
        // cleared and not merely left unset.
        EXPECT_EQ("", dialog.m_password) << c.known << "/" << c.typed;
    }
}

TEST_F(PasswordDialogTest, AKnownPasswordStartsFilledAndComesBackUnchanged) {
    CDlgPassword dialog;
    dialog.m_cvsRoot = ":pserver:anna@cvs.example.org:/srv/cvs";
    dialog.m_password = "kept";
    Seen seen;
    RunInNextModalLoop([&] {
        // Looked at before any typing, so seen.password shows what the dialog filled in by itself.
        seen = Look(dialog);
        // Typing into the read-only CVSROOT changes nothing.
        TypeText(dialog.GetDlgItem(IDC_PASSWORD_CVSROOT), "x");
        SendMessageA(dialog.GetDlgItem(IDOK), BM_CLICK, 0, 0);
    });
    EXPECT_EQ(IDOK, dialog.DoModal());
    EXPECT_EQ("kept", seen.password);
    EXPECT_EQ("kept", dialog.m_password);
    // OK must not carry the typed "x" back into the caller's root.
    EXPECT_EQ(":pserver:anna@cvs.example.org:/srv/cvs", dialog.m_cvsRoot);
}

} // namespace
