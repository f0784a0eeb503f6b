// A stand-in provider for scchost's tests: it keeps a log of the calls it receives (the file
// named by STANDIN_PROVIDER_LOG), answers status from the file names, and shows a small modal
// window where a test needs one. Built twice: whole, and without SccQueryInfo.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

typedef LONG(__cdecl* TextOutProc)(LPCSTR text, DWORD kind);
typedef BOOL(__cdecl* PopulateProc)(LPVOID callerData, BOOL addKeep, LONG status, LPCSTR fileName);

namespace {

int g_context = 0; // its address is the context; one per process is all the tests need
TextOutProc g_textOut = nullptr;

void Log(const char* what, void* context) {
    char path[MAX_PATH] = {0};
    if (!GetEnvironmentVariableA("STANDIN_PROVIDER_LOG", path, sizeof(path)))
        return;
    FILE* file = std::fopen(path, "ab");
    if (!file)
        return;
    std::fprintf(file, "%s %s\n", what, context == &g_context ? "ctx" : "other");
    std::fclose(file);
}

void Say(const char* text) {
    if (g_textOut)
        g_textOut(text, 1);
}

// The status a file's name asks for: "out" checked out by me, "other" by another, "new"
// not controlled, else checked in.
LONG StatusFromName(const char* name) {
    if (std::strstr(name, "other"))
        return 0x0005;
    if (std::strstr(name, "out"))
        return 0x1003;
    if (std::strstr(name, "new"))
        return 0;
    return 1;
}

// A modal window with one edit (1008) and OK/Cancel, built in memory.
struct Answer {
    std::string text;
    INT_PTR button = 0;
};

INT_PTR CALLBACK FakeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        if (GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_NOACTIVATE)
            PostMessageA(dialog, WM_APP, 0, 0);
        return TRUE;
    }
    if (message == WM_APP) {
        SetActiveWindow(nullptr); // no window of this thread is active any more
        return TRUE;
    }
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        auto* answer = reinterpret_cast<Answer*>(GetWindowLongPtrA(dialog, DWLP_USER));
        char text[256] = {0};
        GetDlgItemTextA(dialog, 1008, text, sizeof(text));
        answer->text = text;
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

void AddWord(std::string& out, WORD w) { out.append(reinterpret_cast<const char*>(&w), 2); }
void AddText(std::string& out, const char* text) {
    for (; *text; ++text)
        AddWord(out, static_cast<WORD>(*text));
    AddWord(out, 0);
}
void Align(std::string& out) {
    while (out.size() % 4)
        out.push_back('\0');
}
void AddItem(std::string& out, DWORD style, short x, short y, short cx, short cy, WORD id, WORD atom,
             const char* text) {
    Align(out);
    DLGITEMTEMPLATE item = {style | WS_CHILD | WS_VISIBLE, 0, x, y, cx, cy, id};
    out.append(reinterpret_cast<const char*>(&item), sizeof(item));
    AddWord(out, 0xFFFF);
    AddWord(out, atom);
    AddText(out, text);
    AddWord(out, 0);
}

Answer ShowFakeDialog(HWND owner, const char* caption, DWORD exStyle = 0) {
    std::string t;
    DLGTEMPLATE header = {DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, exStyle, 3, 10, 10, 180, 60};
    t.append(reinterpret_cast<const char*>(&header), sizeof(header));
    AddWord(t, 0); // no menu
    AddWord(t, 0); // default class
    AddText(t, caption);
    AddItem(t, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 7, 7, 166, 14, 1008, 0x0081, "");
    AddItem(t, BS_DEFPUSHBUTTON | WS_TABSTOP, 70, 35, 50, 14, IDOK, 0x0080, "OK");
    AddItem(t, BS_PUSHBUTTON | WS_TABSTOP, 123, 35, 50, 14, IDCANCEL, 0x0080, "Cancel");
    Answer answer;
    answer.button = DialogBoxIndirectParamA(GetModuleHandleA(nullptr), reinterpret_cast<LPCDLGTEMPLATEA>(t.data()),
                                            owner, FakeDialogProc, reinterpret_cast<LPARAM>(&answer));
    return answer;
}

} // namespace

extern "C" {

LONG __cdecl SccGetVersion(void) { return 0x00010001; }

LONG __cdecl SccInitialize(LPVOID* context, HWND, LPCSTR, LPSTR name, LPLONG caps, LPSTR auxLabel, LPLONG checkoutLen,
                           LPLONG commentLen) {
    *context = &g_context;
    std::strcpy(name, "Fake");
    auxLabel[0] = '\0';
    *caps = 0x80;
    *checkoutLen = 100;
    *commentLen = 100;
    Log("SccInitialize", *context);
    return 0;
}

LONG __cdecl SccUninitialize(LPVOID context) {
    Log("SccUninitialize", context);
    return 0;
}

LONG __cdecl SccOpenProject(LPVOID context, HWND, LPSTR, LPSTR project, LPCSTR local, LPSTR aux, LPCSTR,
                            TextOutProc textOut, LONG) {
    Log("SccOpenProject", context);
    if (!g_textOut)
        g_textOut = textOut;
    std::strcpy(project, "fakemodule");
    std::strcpy(aux, ":pserver:alice:secret@example.org:/cvs");
    Say("Opening Project ...\n");
    Say(local);
    return 0;
}

LONG __cdecl SccCloseProject(LPVOID context) {
    Log("SccCloseProject", context);
    return 0;
}

#ifndef STANDIN_WITHOUT_QUERYINFO
LONG __cdecl SccQueryInfo(LPVOID context, LONG count, LPCSTR* names, LPLONG status) {
    Log("SccQueryInfo", context);
    for (LONG i = 0; i < count; ++i)
        status[i] = StatusFromName(names[i]);
    return 0;
}
#endif

LONG __cdecl SccCheckout(LPVOID context, HWND, LONG, LPCSTR* names, LPCSTR, LONG, LPVOID) {
    Log("SccCheckout", context);
    if (std::strstr(names[0], "broken")) {
        Say("cvs edit: cannot reach the server\ncvs [edit aborted]: boom\n");
        return -15;
    }
    Say("checked out\n");
    return 0;
}

// Asks for a password in its own window and succeeds only with the one in STANDIN_PROVIDER_PASSWORD.
LONG __cdecl SccCheckin(LPVOID context, HWND window, LONG, LPCSTR*, LPCSTR, LONG, LPVOID) {
    Log("SccCheckin", context);
    Answer answer = ShowFakeDialog(window, "Fake Login");
    char expected[256] = {0};
    GetEnvironmentVariableA("STANDIN_PROVIDER_PASSWORD", expected, sizeof(expected));
    if (answer.button != IDOK)
        return 2;
    return answer.text == expected ? 0 : -26;
}

// A window nobody answers, for the unattended cancel. For a name with "unowned" the window has
// no owner and the IDE's window is kept disabled behind it, as some providers do; with
// "inactive" it also never becomes the active window (as under Wine when the display's focus
// is elsewhere).
LONG __cdecl SccHistory(LPVOID context, HWND window, LONG count, LPCSTR* names, LONG, LPVOID) {
    Log("SccHistory", context);
    const bool inactive = count > 0 && std::strstr(names[0], "inactive");
    const bool unowned = inactive || (count > 0 && std::strstr(names[0], "unowned"));
    if (unowned && window)
        EnableWindow(window, FALSE);
    Answer answer = ShowFakeDialog(unowned ? nullptr : window, "Fake History", inactive ? WS_EX_NOACTIVATE : 0);
    if (unowned && window)
        EnableWindow(window, TRUE);
    return answer.button == IDCANCEL ? 0 : -15;
}

LONG __cdecl SccPopulateList(LPVOID context, LONG, LONG count, LPCSTR* names, PopulateProc populate, LPVOID data,
                             LPLONG status, LONG) {
    Log("SccPopulateList", context);
    for (LONG i = 0; i < count; ++i) {
        status[i] = StatusFromName(names[i]);
        if (status[i] == 0)
            populate(data, FALSE, status[i], names[i]);
    }
    return 0;
}

} // extern "C"
