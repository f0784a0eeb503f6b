/*
 * Each binding looks up one control by id and copies its state to or from a member, in the
 * direction given by m_saving. A missing control is skipped without failing the exchange. Only
 * whole-number parsing can call Fail here, and the bindings do not test m_failed, so bindings that
 * run after a failure still transfer their values. A save that fails may therefore have changed
 * some members already.
 */
#include "windowkit/DataExchange.h"

#include "windowkit/Wnd.h"

#include <commctrl.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

// Focuses the control and selects its whole text, so typing replaces the bad entry. If several
// fields fail, the last one ends up with the focus.
void CDataExchange::Fail(int id) {
    m_failed = true;
    HWND control = Control(id);
    if (control) {
        ::SetFocus(control);
        ::SendMessageA(control, EM_SETSEL, 0, -1);
    }
    ::MessageBeep(MB_ICONEXCLAMATION);
}

void DDX_Text(CDataExchange& dx, int id, std::string& value) {
    HWND control = dx.Control(id);
    if (!control)
        return;
    if (dx.m_saving)
        value = GetWindowTextOf(control);
    else
        ::SetWindowTextA(control, value.c_str());
}

namespace {

// Accepts one signed decimal number with blanks around it: " 42 " gives 42, while "12a", "4 2" and
// blank text are refused. The output is written only on success.
bool ParseInt(const std::string& text, int& value) {
    size_t first = text.find_first_not_of(" \t");
    size_t last = text.find_last_not_of(" \t");
    if (first == std::string::npos)
        return false;
    std::string digits = text.substr(first, last - first + 1);
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old error would otherwise reject a
    // good number.
    errno = 0;
    long parsed = std::strtol(digits.c_str(), &end, 10);
    // On Windows long has 32 bits, so 2147483648 already fails through errno; the explicit range
    // test covers platforms with a wider long.
    if (errno != 0 || *end != '\0' || end == digits.c_str() || parsed < INT_MIN || parsed > INT_MAX)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

} // namespace

void DDX_Text(CDataExchange& dx, int id, int& value) {
    HWND control = dx.Control(id);
    if (!control)
        return;
    if (!dx.m_saving) {
        ::SetWindowTextA(control, std::to_string(value).c_str());
        return;
    }
    int parsed = 0;
    if (ParseInt(GetWindowTextOf(control), parsed))
        value = parsed;
    else
        dx.Fail(id);
}

void DDX_Check(CDataExchange& dx, int id, bool& value) {
    HWND control = dx.Control(id);
    if (!control)
        return;
    // Comparing with BST_CHECKED, rather than testing for nonzero, keeps the indeterminate state
    // from counting as checked.
    if (dx.m_saving)
        value = ::SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
    else
        ::SendMessageA(control, BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
}

namespace {

bool IsDropList(HWND combo) {
    // The low two style bits hold the combo box kind as a number from 1 to 3, not as separate
    // flags, so they are compared as a whole.
    return (::GetWindowLongA(combo, GWL_STYLE) & 0x3) == CBS_DROPDOWNLIST;
}

// Takes the message pair as parameters so that combo boxes and list boxes share it. An invalid
// index gives empty text.
std::string ListItemText(HWND control, UINT lenMsg, UINT textMsg, LRESULT index) {
    LRESULT length = ::SendMessageA(control, lenMsg, index, 0);
    if (length < 0)
        return std::string();
    // The reported length leaves out the terminator the control also writes, hence the extra byte;
    // the resize below then trims the string to what was copied.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    LRESULT got = ::SendMessageA(control, textMsg, index, reinterpret_cast<LPARAM>(&text[0]));
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

// Exact, case-sensitive search: the list messages' own search ignores case and matches prefixes.
LRESULT FindExact(HWND control, UINT countMsg, UINT lenMsg, UINT textMsg, const std::string& value) {
    LRESULT count = ::SendMessageA(control, countMsg, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
        if (ListItemText(control, lenMsg, textMsg, i) == value)
            return i;
    return -1;
}

} // namespace

void DDX_CBString(CDataExchange& dx, int id, std::string& value) {
    HWND control = dx.Control(id);
    if (!control)
        return;
    if (dx.m_saving) {
        if (IsDropList(control)) {
            // A drop list has no edit field, so its value comes from the selected item; no
            // selection saves as empty text.
            LRESULT sel = ::SendMessageA(control, CB_GETCURSEL, 0, 0);
            value = sel < 0 ? std::string() : ListItemText(control, CB_GETLBTEXTLEN, CB_GETLBTEXT, sel);
        } else {
            value = GetWindowTextOf(control);
        }
        return;
    }
    // A value absent from a drop list leaves nothing selected, so saving afterwards yields empty
    // text and not the original value.
    LRESULT index = FindExact(control, CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT, value);
    ::SendMessageA(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // Must follow the selection message, which overwrites the edit field and empties it for -1.
    // This is how an editable combo box shows a value that is not in its list.
    if (!IsDropList(control))
        ::SetWindowTextA(control, value.c_str());
}

void DDX_CBIndex(CDataExchange& dx, int id, int& value) {
    HWND control = dx.Control(id);
    if (!control)
        return;
    // The control's own "no selection" code is -1, so it passes through in both directions without
    // translation.
    if (dx.m_saving)
        value = static_cast<int>(::SendMessageA(control, CB_GETCURSEL, 0, 0));
    else
        ::SendMessageA(control, CB_SETCURSEL, static_cast<WPARAM>(value), 0);
}

void DDX_LBIndex(CDataExchange& dx, int id, int& value) {
    HWND control = dx.Control(id);
    if (!control)
        return;
    if (dx.m_saving)
        value = static_cast<int>(::SendMessageA(control, LB_GETCURSEL, 0, 0));
    else
        ::SendMessageA(control, LB_SETCURSEL, static_cast<WPARAM>(value), 0);
}

void DDX_LBString(CDataExchange& dx, int id, std::string& value) {
    HWND control = dx.Control(id);
    if (!control)
        return;
    if (dx.m_saving) {
        LRESULT sel = ::SendMessageA(control, LB_GETCURSEL, 0, 0);
        value = sel < 0 ? std::string() : ListItemText(control, LB_GETTEXTLEN, LB_GETTEXT, sel);
        return;
    }
    // With no exact match the index is -1 and the list box loses its selection.
    LRESULT index = FindExact(control, LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT, value);
    ::SendMessageA(control, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_Control(CDataExchange& dx, int id, CWnd& control) {
    // Runs on loading and saving alike; the test keeps the first binding, so repeated exchanges
    // leave an attached object alone.
    if (!control.m_hWnd)
        control.m_hWnd = dx.Control(id);
}

void DDX_DateTime(CDataExchange& dx, int id, SYSTEMTIME& value) {
    HWND control = dx.Control(id);
    if (!control)
        return;
    if (dx.m_saving) {
        SYSTEMTIME chosen = {};
        // A picker whose date is switched off by its check box does not answer GDT_VALID, and the
        // member then keeps its former date.
        if (::SendMessageA(control, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&chosen)) == GDT_VALID)
            value = chosen;
    } else {
        ::SendMessageA(control, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&value));
    }
}
