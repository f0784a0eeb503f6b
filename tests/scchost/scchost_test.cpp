// scchost under Wine against a stand-in provider: usage errors, providers that cannot load
// or lack an export, a failing call, the status table, a script in one context, and the
// unattended answers to the provider's windows.
#include "ScratchFolder.h"
#include "WinTestUtil.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

// Result of one finished scchost run. The tests expect exit codes 0 to 3; RunHost reports 999 when
// the process could not be started, so that case cannot pass for a real result.
struct HostRun {
    DWORD exitCode = 0;
    std::string output;
};

const std::string kHost = WinPath(PENDRA_BINARY_DIR "/scchost/scchost.exe");
const std::string kFake = WinPath(PENDRA_BINARY_DIR "/tests/scchost/standin_provider.dll");
// Built without SccQueryInfo: the library loads and initializes, and the gap shows only when a
// command needs that export.
const std::string kPartial = WinPath(PENDRA_BINARY_DIR "/tests/scchost/standin_provider_partial.dll");

// Runs scchost with a command line and an optional standard input; output and errors together.
HostRun RunHost(const std::string& arguments, const std::string& input = std::string()) {
    // TRUE makes the pipe handles inheritable, without which the child could not use them as its
    // standard handles.
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE outRead = nullptr, outWrite = nullptr, inRead = nullptr, inWrite = nullptr;
    CreatePipe(&outRead, &outWrite, &inherit, 0);
    CreatePipe(&inRead, &inWrite, &inherit, 0);
    // The test's own ends must stay out of the child. A child holding a copy of inWrite would keep
    // its own standard input open and wait for an end of file that cannot come.
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = outWrite;
    // Errors share the handle of the normal output, so both arrive in one pipe in the order they
    // were written.
    startup.hStdError = outWrite;
    startup.hStdInput = inRead;
    PROCESS_INFORMATION process = {};
    // The program path is quoted because it may hold spaces. The string is a local, non-const one
    // since CreateProcessA takes a writable command line.
    std::string command = "\"" + kHost + "\" " + arguments;
    HostRun run;
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        run.exitCode = 999;
        return run;
    }
    // The child has its own copies by now. The test keeps only the end it reads from and the end
    // it writes to.
    CloseHandle(outWrite);
    CloseHandle(inRead);
    DWORD written = 0;
    // The input goes out in one write before any output is read, which suits the single password
    // line that is the longest input used here.
    if (!input.empty())
        WriteFile(inWrite, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
    // Closed even when there was no input: a child that reads standard input then gets end of file
    // instead of waiting.
    CloseHandle(inWrite);
    // Read until the program has ended and its output is drained, not until the pipe closes: a
    // helper Wine starts for the first window (explorer) may inherit the pipe and keep it open.
    char buffer[4096];
    // Upper limit of two minutes for a run that hangs. A process still running then yields
    // STILL_ACTIVE (259) as its exit code, which matches no expectation.
    DWORD deadline = GetTickCount() + 120000;
    for (;;) {
        // Sampled before the pipe is drained, and the order matters: whatever the program wrote
        // before ending is already in the pipe when the loop below empties it. Testing after the
        // drain could lose the last lines. The 20 ms wait also paces the polling.
        bool ended = WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0;
        DWORD available = 0, got = 0;
        // ReadFile blocks on an empty pipe, so it is called only after PeekNamedPipe has reported
        // waiting bytes.
        while (PeekNamedPipe(outRead, nullptr, 0, nullptr, &available, nullptr) && available > 0 &&
               ReadFile(outRead, buffer, sizeof(buffer), &got, nullptr) && got > 0)
            run.output.append(buffer, got);
        if (ended || GetTickCount() > deadline)
            break;
    }
    CloseHandle(outRead);
    // A console program's lines end in CR LF; the expectations are written with LF.
    std::string text;
    // Drops a CR only when an LF follows directly. "a\r\r\n" becomes "a\r\n": the first CR is
    // followed by another CR and stays, the second is removed.
    for (size_t i = 0; i < run.output.size(); ++i)
        if (!(run.output[i] == '\r' && i + 1 < run.output.size() && run.output[i + 1] == '\n'))
            text += run.output[i];
    run.output = text;
    // Needs the process handle, so it comes before the handles are closed.
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return run;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Gives each test its own scratch folder and call log, so one test's calls cannot show up in
// another's expectations.
class ScchostTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_log = m_scratch.Path() + "\\calls.log";
        // Set in the test process: RunHost passes no environment block, so scchost inherits the
        // variable and the provider loaded into it finds the log path there.
        SetEnvironmentVariableA("STANDIN_PROVIDER_LOG", m_log.c_str());
    }
    // The provider appends one line per logged call, with "ctx" when it got back the context it
    // handed out and "other" when it did not. Several runs in one test add to the same text, so
    // compare it before starting another run.
    std::string Calls() {
        std::string text;
        ReadFileText(m_log, text);
        return text;
    }
    // Ends with a space so that a command can be appended directly.
    std::string Fake() const { return "--provider \"" + kFake + "\" "; }

    ScratchFolder m_scratch{"scchost"};
    std::string m_log;
};

TEST_F(ScchostTest, ArgumentErrorsGiveUsageAndStatusTwo) {
    // Each entry follows a valid --provider option, so the command part is the only thing wrong
    // with the line.
    const char* cases[] = {
        "",                                   // no command
        "frobnicate a.c",                     // unknown command
        "checkout",                           // too few arguments
        "rename a.c",                         // rename needs two
        "checkin a.c --bogus",                // unknown option
        "checkin a.c -m",                     // option without its value
        "status a.c --expect SCC_E_NOPE",     // no such result
        "options frob",                       // not a command of the API
        "--password-from nowhere status a.c", // no such password source
        "--answer \"no pipes\" status a.c",   // malformed window answer
    };
    for (const char* arguments : cases) {
        HostRun run = RunHost(Fake() + arguments);
        EXPECT_EQ(2u, run.exitCode) << arguments << "\n" << run.output;
        EXPECT_TRUE(Contains(run.output, "usage:")) << arguments << "\n" << run.output;
    }
    // All ten runs share one log, so a single check after the loop covers every case.
    EXPECT_EQ("", Calls()) << "nothing is loaded or called before the arguments are right";
}

TEST_F(ScchostTest, ScriptWithAnErrorRunsNothing) {
    // The two good lines come before the misspelled one. If scchost ran lines as it read them, the
    // log would already hold SccInitialize and the calls for those lines.
    std::string script = m_scratch.File("bad.txt", "status a.c\ncheckout a.c\nchekin a.c\n");
    HostRun run = RunHost(Fake() + "--script \"" + script + "\"");
    EXPECT_EQ(2u, run.exitCode) << run.output;
    EXPECT_TRUE(Contains(run.output, "line 3: unknown command \"chekin\"")) << run.output;
    EXPECT_EQ("", Calls());
}

TEST_F(ScchostTest, ProvidersThatCannotServeAreReported) {
    // Status 3 stands for a provider that cannot serve, apart from 2 for wrong arguments and 1 for
    // a failed call.
    HostRun missing = RunHost("--provider \"" + m_scratch.Path() + "\\none.dll\" status a.c");
    EXPECT_EQ(3u, missing.exitCode) << missing.output;
    EXPECT_TRUE(Contains(missing.output, "cannot load the provider")) << missing.output;

    // Here the library does load and the context is opened; status then fails because it needs the
    // missing export.
    HostRun partial = RunHost("--provider \"" + kPartial + "\" status \"" + m_scratch.File("a.c") + "\"");
    EXPECT_EQ(3u, partial.exitCode) << partial.output;
    EXPECT_TRUE(Contains(partial.output, "does not export SccQueryInfo")) << partial.output;
    EXPECT_TRUE(Contains(partial.output, "SccUninitialize = SCC_OK")) << "the context still ends\n" << partial.output;

    // No provider given and none active in the registry.
    RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, "SOFTWARE\\SourceCodeControlProvider", "ProviderRegKey");
    // Run without Fake(), so scchost has to look for a provider in the registry, where the value
    // naming the active one was just removed.
    HostRun none = RunHost("status a.c");
    EXPECT_EQ(3u, none.exitCode) << none.output;
    EXPECT_TRUE(Contains(none.output, "no active source-control provider")) << none.output;
}

TEST_F(ScchostTest, FindsTheActiveProviderThroughTheRegistry) {
    HKEY key = nullptr;
    // The lookup has two steps: ProviderRegKey under SourceCodeControlProvider names another key
    // below HKEY_LOCAL_MACHINE, and SCCServerPath in that key holds the path of the library. This
    // first part writes the second step's key.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\FakeVendor\\FakeScc", 0, nullptr, 0,
                                             KEY_WRITE, nullptr, &key, nullptr));
    // The size of a REG_SZ value includes its terminating zero, hence the + 1.
    RegSetValueExA(key, "SCCServerPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(kFake.c_str()),
                   static_cast<DWORD>(kFake.size() + 1));
    RegCloseKey(key);
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\SourceCodeControlProvider", 0, nullptr, 0,
                                             KEY_WRITE, nullptr, &key, nullptr));
    // An array rather than a pointer, so that sizeof below gives the text's length with its
    // terminating zero.
    const char providerKey[] = "SOFTWARE\\FakeVendor\\FakeScc";
    RegSetValueExA(key, "ProviderRegKey", 0, REG_SZ, reinterpret_cast<const BYTE*>(providerKey), sizeof(providerKey));
    RegCloseKey(key);

    HostRun run = RunHost("status \"" + m_scratch.File("a.c") + "\"");
    // Removed before the results are checked. A value left behind would still name an active
    // provider for later runs that give no --provider.
    RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, "SOFTWARE\\SourceCodeControlProvider", "ProviderRegKey");
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\FakeVendor");
    EXPECT_EQ(0u, run.exitCode) << run.output;
    EXPECT_TRUE(Contains(run.output, "(active provider HKLM\\SOFTWARE\\FakeVendor\\FakeScc)")) << run.output;
    EXPECT_TRUE(Contains(run.output, "provider \"Fake\"")) << run.output;
}

TEST_F(ScchostTest, FailedCallGivesItsResultNameTheProvidersLastOutputAndStatusOne) {
    // The provider fails a checkout whose file name contains "broken". Only two SccCheckout lines
    // are expected in the log, which shows that the third line of the script was not reached.
    std::string script = m_scratch.File("s.txt", "checkout good.c\ncheckout broken.c\ncheckout never.c\n");
    HostRun run = RunHost(Fake() + "--open \"" + m_scratch.Path() + "\" --script \"" + script + "\"");
    EXPECT_EQ(1u, run.exitCode) << run.output;
    EXPECT_TRUE(Contains(run.output, "FAILED: SccCheckout returned SCC_E_NONSPECIFICERROR (-15)")) << run.output;
    EXPECT_TRUE(Contains(run.output, "the provider's last output:\n    cvs edit: cannot reach the server\n"
                                     "    cvs [edit aborted]: boom")) << run.output;
    // The session stops at the failure and still ends the context as an IDE would.
    EXPECT_EQ("SccInitialize ctx\nSccOpenProject ctx\nSccCheckout ctx\nSccCheckout ctx\nSccCloseProject ctx\n"
              "SccUninitialize ctx\n",
              Calls());

    // The same failure, now announced with --expect, counts as success: status 0 instead of 1.
    // This run adds to the log too, so the calls had to be compared before it.
    HostRun expected = RunHost(Fake() + "checkout broken.c --expect SCC_E_NONSPECIFICERROR");
    EXPECT_EQ(0u, expected.exitCode) << expected.output;
    EXPECT_TRUE(Contains(expected.output, "= SCC_E_NONSPECIFICERROR (as expected)")) << expected.output;
}

TEST_F(ScchostTest, ScriptRunsInOneContextWithTheStatusTable) {
    m_scratch.File("out.c");
    m_scratch.File("new.txt");
    m_scratch.File("plain.h");
    CreateDirectoryA((m_scratch.Path() + "\\CVS").c_str(), nullptr);
    m_scratch.File("CVS\\Entries", "/plain.h/1.1///\n");
    // Covers a comment line, quoting and commands that do not reach the provider. Inside quotes a
    // doubled quote stands for one, so the checkout comment arrives as: a "quoted" reason. In the
    // last line the dashes belong to the text to be added and do not start an option.
    std::string script = m_scratch.File("session.txt",
                                        "# a day's work\n"
                                        "open \"" + m_scratch.Path() + "\"\n"
                                        "status\n"
                                        "checkout out.c -m \"a \"\"quoted\"\" reason\"\n"
                                        "populate add new.txt plain.h\n"
                                        "echo done for today\n"
                                        "edit sub\\new-notes.txt \"first line\"\n"
                                        "edit plain.h -- more\n");
    HostRun run = RunHost(Fake() + "--script \"" + script + "\"");
    ASSERT_EQ(0u, run.exitCode) << run.output;
    // One SccInitialize and one SccUninitialize around everything show that the lines share a
    // context. The echo and edit lines leave no trace because they are handled without the
    // provider.
    EXPECT_EQ("SccInitialize ctx\nSccOpenProject ctx\nSccQueryInfo ctx\nSccCheckout ctx\nSccPopulateList ctx\n"
              "SccCloseProject ctx\nSccUninitialize ctx\n",
              Calls());
    // Files of the project folder in name order, the CVS folder left out.
    EXPECT_TRUE(Contains(run.output, "  new.txt      0x0000  -                       not-controlled\n")) << run.output;
    // 0x1003 combines the bits 0x0001, 0x0002 and 0x1000, and the last column prints one word for
    // each.
    EXPECT_TRUE(Contains(run.output, "  out.c        0x1003  checked out             controlled checked-out out-by-user\n"))
        << run.output;
    EXPECT_TRUE(Contains(run.output, "  plain.h      0x0001  checked in              controlled\n")) << run.output;
    EXPECT_FALSE(Contains(run.output, "Entries")) << run.output;
    EXPECT_TRUE(Contains(run.output, "SccCheckout(\"" + m_scratch.Path() + "\\out.c\", comment \"a \"quoted\" reason\")"))
        << run.output;
    EXPECT_TRUE(Contains(run.output, "  populate drop 0x0000  new.txt\n")) << run.output;
    // Text the provider sends through the output callback is marked with a leading bar, which sets
    // it apart from scchost's own lines.
    EXPECT_TRUE(Contains(run.output, "  | Opening Project ...\n")) << run.output;
    EXPECT_TRUE(Contains(run.output, "# done for today\n")) << run.output;
    // The editor's part: a new file with its folder, and a line added in the file's own line ends.
    std::string notes, header;
    EXPECT_TRUE(ReadFileText(m_scratch.Path() + "\\sub\\new-notes.txt", notes));
    EXPECT_EQ("first line\r\n", notes);
    EXPECT_TRUE(ReadFileText(m_scratch.Path() + "\\plain.h", header));
    EXPECT_EQ("x\n-- more\n", header);
    // A password the provider put into a CVSROOT is not shown.
    EXPECT_FALSE(Contains(run.output, "secret")) << run.output;
    // Checking only that the password is absent would also pass if the root were not printed at
    // all; this line proves that it is shown with the password masked.
    EXPECT_TRUE(Contains(run.output, ":pserver:alice:****@example.org:/cvs")) << run.output;
}

TEST_F(ScchostTest, AnswersWindowsFromRulesWithoutShowingThePassword) {
    const std::string password = "pa55-w0rd!";
    SetEnvironmentVariableA("STANDIN_PROVIDER_PASSWORD", password.c_str());
    std::string pictures = m_scratch.Path() + "\\pictures";
    std::string answer = "--answer \"Fake Login|1008={password}|1\" ";

    for (const char* source : {"env", "file", "stdin"}) {
        std::string from, input;
        if (std::string(source) == "env") {
            SetEnvironmentVariableA("SCCHOST_TEST_PW", password.c_str());
            from = "env:SCCHOST_TEST_PW";
        } else if (std::string(source) == "file") {
            // The line end must be cut off before the password is typed. The provider compares
            // exactly, so a leftover CR LF would lead to SCC_E_NOTAUTHORIZED.
            from = "file:" + m_scratch.File("pw.txt", password + "\r\n");
        } else {
            from = "stdin";
            input = password + "\n";
        }
        HostRun run = RunHost(Fake() + answer + "--password-from " + from + " --pictures \"" + pictures +
                              "\" checkin a.c",
                          input);
        EXPECT_EQ(0u, run.exitCode) << source << "\n" << run.output;
        // The report names the control and the button but prints a placeholder for the value.
        EXPECT_TRUE(Contains(run.output, "[window] \"Fake Login\" answered: 1008=(password); pressed 1"))
            << source << "\n" << run.output;
        EXPECT_FALSE(Contains(run.output, password)) << source << "\n" << run.output;
    }
    // The picture's name is made of a running number and the caption, with the space turned into a
    // dash.
    EXPECT_TRUE(PathExists(pictures + "\\01-Fake-Login.png"));

    // A wrong password is refused by the provider, and scchost says so.
    SetEnvironmentVariableA("SCCHOST_TEST_PW", "wrong");
    // STANDIN_PROVIDER_PASSWORD still holds the right password, so the comparison fails and the
    // provider returns -26.
    HostRun wrong = RunHost(Fake() + answer + "--password-from env:SCCHOST_TEST_PW checkin a.c");
    EXPECT_EQ(1u, wrong.exitCode) << wrong.output;
    EXPECT_TRUE(Contains(wrong.output, "SccCheckin returned SCC_E_NOTAUTHORIZED")) << wrong.output;

    // A rule that needs a value the run was not given cancels the window instead of guessing.
    HostRun unset = RunHost(Fake() + answer + "checkin a.c");
    EXPECT_EQ(0u, unset.exitCode) << unset.output;
    EXPECT_TRUE(Contains(unset.output, "cancelled: its answer needs {password}")) << unset.output;
    EXPECT_TRUE(Contains(unset.output, "= SCC_I_OPERATIONCANCELED")) << unset.output;
}

TEST_F(ScchostTest, CancelsAnUnansweredModalWindowOnlyWhenAsked) {
    HostRun run = RunHost(Fake() + "--cancel-after 1 history a.c");
    EXPECT_EQ(0u, run.exitCode) << run.output;
    // The line break right after the caption matters: this is the notice that the window appeared,
    // separate from the later line about cancelling it.
    EXPECT_TRUE(Contains(run.output, "[window] \"Fake History\"\n")) << run.output;
    EXPECT_TRUE(Contains(run.output, "[window] \"Fake History\" cancelled: nobody answered it within 1 s")) << run.output;
    // A modal window without an owner, the host's window disabled behind it.
    HostRun unowned = RunHost(Fake() + "--cancel-after 1 history unowned.c");
    EXPECT_EQ(0u, unowned.exitCode) << unowned.output;
    EXPECT_TRUE(Contains(unowned.output, "\"Fake History\" cancelled: nobody answered it within 1 s")) << unowned.output;
    // ... and one that never becomes the active window.
    HostRun inactive = RunHost(Fake() + "--cancel-after 1 history inactive.c");
    EXPECT_EQ(0u, inactive.exitCode) << inactive.output;
    EXPECT_TRUE(Contains(inactive.output, "\"Fake History\" cancelled: nobody answered it within 1 s")) << inactive.output;
}

} // namespace
