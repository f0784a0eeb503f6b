/*
 * Runs the shared part of a request on a context: it attaches itself as the context's controller,
 * reports progress and errors, logs in and out, answers cvs's questions and gathers how each file
 * ended. Commands go through the context's RunIn, and their output and error text are read back
 * from the context afterwards. Cancellation is drawn together from the request's own flag, the
 * login outcome and the context's abort request. The destructor gives the attachment back to the
 * controller that held it before.
 */
#include "operations/CVSController.h"

#include "engine/CVSArgs.h"
#include "engine/CVSContext.h"
#include "engine/RunText.h"
#include "operations/DlgPassword.h"
#include "windowkit/ModalHost.h"
#include "workcopy/CVSPath.h"
#include "workcopy/RootText.h"

#include <windows.h>

#include <cstring>

CCVSController::CCVSController(CCVSContext* context)
    : m_context(context), m_previous(nullptr), m_hold(context) {
    m_lastError[0] = '\0';
    if (m_context) {
        // Remembered for the destructor to restore, so nested controllers must end in the reverse
        // order of their creation.
        m_previous = m_context->GetController();
        m_context->SetController(this);
        // A Cancel of an earlier request says nothing about this one.
        if (!m_previous)
            m_context->ClearAbortRequest();
    }
}

CCVSController::~CCVSController() {
    if (!m_context)
        return;
    // A controller started inside another one's request on this thread hands the
    // attachment back; the outermost one clears it.
    m_context->SetController(m_previous);
    m_context->ShowStatus(false);
}

void CCVSController::Progress(const std::string& text) {
    m_context->SetActivity(text);
    m_context->SendText(text.c_str(), 1);
}

void CCVSController::SetError(const std::string& text) {
    if (m_context)
        m_context->SendText(text.c_str(), 1);
    // At most 1023 characters are copied, which leaves room in the 1024-byte buffer for the
    // terminating zero.
    size_t length = text.size() < kLastErrorSize - 1 ? text.size() : kLastErrorSize - 1;
    std::memcpy(m_lastError, text.data(), length);
    m_lastError[length] = '\0';
}

bool CCVSController::AskLoginPassword(std::string& root, std::string& password) {
    // A password written into the root is the user's answer already: it serves this login,
    // which keeps it in the user's password file, and the root goes on without it.
    if (workcopy::RootHasPassword(root)) {
        password = workcopy::RootPassword(root);
        root = workcopy::RootWithoutPassword(root);
        return true;
    }
    CDlgPassword dialog(GetDesktopWindow());
    dialog.m_cvsRoot = root;
    dialog.m_password = m_context->GetEnvironment().Lookup("CVS_GETPASS");
    if (dialog.DoModal() != IDOK)
        return false;
    // The user may have edited the root in the window, even adding a password to it; the root goes
    // on without one, and the password field is what counts.
    root = workcopy::RootWithoutPassword(dialog.m_cvsRoot);
    password = dialog.m_password;
    return true;
}

void CCVSController::KeepRunError() {
    const std::string text = m_context->GetErrorText();
    // SetError would send the text to the IDE as well, so it is used only for a quiet run;
    // otherwise the text is just copied.
    if (m_context->IsQuiet()) {
        SetError(text);
        return;
    }
    size_t length = text.size() < kLastErrorSize - 1 ? text.size() : kLastErrorSize - 1;
    std::memcpy(m_lastError, text.data(), length);
    m_lastError[length] = '\0';
}

void CCVSController::RecordOutcome(const std::string& file, FileOutcome outcome) {
    // emplace inserts Done only when the file has no entry yet and otherwise yields the existing
    // one, so an earlier, worse outcome survives. The lower-cased key makes spellings that differ
    // only in case one file.
    FileOutcome& kept = m_outcomes.emplace(LowerCaseText(file), FileOutcome::Done).first->second;
    kept = WorseOutcome(kept, outcome);
}

FileOutcome CCVSController::GetOutcome(const std::string& file) const {
    auto found = m_outcomes.find(LowerCaseText(file));
    // A file nobody recorded counts as Done, so operations must record each failure explicitly.
    return found == m_outcomes.end() ? FileOutcome::Done : found->second;
}

FileOutcome CCVSController::GetWorstOutcome() const {
    // A cancelled request starts from Cancelled even when no file was recorded.
    FileOutcome worst = IsCancelled() ? FileOutcome::Cancelled : FileOutcome::Done;
    for (const auto& outcome : m_outcomes)
        worst = WorseOutcome(worst, outcome.second);
    return worst;
}

bool CCVSController::IsCancelled() const {
    return m_cancelled || m_loginOutcome == LoginOutcome::Cancelled ||
           (m_context && m_context->IsAbortRequested());
}

bool CCVSController::Login(const std::string& cvsroot, bool temporaryRoot) {
    Progress("Logging in ...");
    std::string root = cvsroot, password;
    if (!AskLoginPassword(root, password)) {
        // The empty text clears the last error, so a cancel does not leave an older message
        // behind.
        SetError(std::string());
        m_loginOutcome = LoginOutcome::Cancelled;
        return false;
    }
    CCVSArgs args;
    args.Add("-d");
    args.Add(root);
    args.Add("login");
    // The context gets the password before the local copy is wiped, and both happen before the run
    // that needs it.
    m_context->SetPassword(password);
    WipeText(password);

    // Read before a temporary login replaces it; the old root is put back right after the run,
    // whether or not that succeeded.
    const std::string rememberedRoot = m_context->GetCvsRoot();
    std::string folder = ".";
    if (temporaryRoot) {
        m_context->SetCvsRoot(root);
        char temp[MAX_PATH + 1] = {0};
        GetTempPathA(MAX_PATH, temp);
        folder = temp;
    }
    bool ok = m_context->RunIn(folder, args);
    if (temporaryRoot)
        m_context->SetCvsRoot(rememberedRoot);
    // A run can report success and still carry a connection error in its error text; that counts
    // as a failed login.
    if (ok && m_context->GetErrorText().find("Error connecting") != std::string::npos)
        ok = false;
    m_loginOutcome = ok ? LoginOutcome::Succeeded : LoginOutcome::Failed;
    return ok;
}

bool CCVSController::Logout() {
    Progress("Logging out ...");
    CCVSArgs args;
    args.Add("logout");
    // The project folder may be gone by the time the IDE closes it; the password stored for
    // its CVSROOT must go all the same (a parent folder could be another working copy).
    std::string folder = m_context->GetLocalPath();
    if (!CCVSPath(folder).IsDirectory())
        folder = CCVSPath::GetTempDirectoryPath().GetString();
    return m_context->RunIn(folder, args);
}

void CCVSController::PromptPassword() {
    CDlgPassword dialog(m_context->GetParentWindow());
    dialog.m_cvsRoot = m_context->GetCvsRoot();
    // Cancelling leaves the context's password as it was.
    if (dialog.DoModal() == IDOK)
        m_context->SetPassword(dialog.m_password);
}

std::string CCVSController::QuestionFromOutput(const std::string& output) {
    std::string question;
    size_t start = 0;
    // A last line without a line feed is handled too: end becomes the text's size and start then
    // passes it, which ends the loop.
    while (start <= output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        std::string line = output.substr(start, end - start);
        // Drops blank lines and cvs's own prompt lines: "Remove a.txt?" followed by "Enter:
        // Yes/No" leaves just "Remove a.txt?" and a line feed.
        if (!line.empty() && line.compare(0, 13, "Enter: Yes/No") != 0 &&
            line.compare(0, 9, "Question:") != 0)
            question += line + "\n";
        start = end + 1;
    }
    return question;
}

void CCVSController::AskYesNo() {
    if (m_answerYes) {
        m_context->ClearOutput();
        m_context->GetEnvironment().Set("CVSLIB_YESNO", "yes");
        return;
    }
    // The question must be taken before the output is cleared, as it exists only there.
    std::string question = QuestionFromOutput(m_context->GetOutput());
    m_context->ClearOutput();
    int answer = ProviderMessageBox(m_context->GetParentWindow(), question.c_str(), "CVS Alert",
                                    MB_ICONQUESTION | MB_YESNO);
    // Only an explicit Yes answers "yes"; whatever else the box returns becomes "no".
    m_context->GetEnvironment().Set("CVSLIB_YESNO", answer == IDYES ? "yes" : "no");
}

bool CCVSController::CompareFile(const std::string& path, const std::string& /*revision*/,
                                 std::string& output) {
    Progress("Comparing file ...");
    // A path that does not exist ends here, before any command runs, and leaves the output
    // argument untouched.
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return false;
    CCVSArgs args;
    args.Add("diff");
    args.Add(FileNameOf(path));
    // Quiet mode covers this one run only and is switched off before the result is read.
    m_context->SetQuiet(true);
    m_context->RunIn(path, args);
    m_context->SetQuiet(false);
    output = m_context->GetOutput();
    // cvs reports differences as a failed run: only error text means failure.
    return m_context->GetErrorText().empty();
}
