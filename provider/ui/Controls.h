// Controls.h - thin wrappers of the common controls the dialogs talk to.
//   CAnimateCtrl  plays an AVI clip from the provider's resources
//   CComboBox     items and selection of a combo box
//   CListBox      items and selection of a single-selection list box
#pragma once

#include "ui/Wnd.h"

#include <commctrl.h>

#include <string>

class CAnimateCtrl : public CWnd {
public:
    bool Open(HINSTANCE module, UINT clipId)
    {
        return ::SendMessageA(m_hWnd, ACM_OPENA, reinterpret_cast<WPARAM>(module),
                              reinterpret_cast<LPARAM>(MAKEINTRESOURCEA(clipId))) != 0;
    }
    // Frames `from` to `to` (0xFFFF: the last), `repeat` times (-1: without end).
    bool Play(UINT from = 0, UINT to = 0xFFFF, int repeat = -1)
    {
        return ::SendMessageA(m_hWnd, ACM_PLAY, static_cast<WPARAM>(repeat), MAKELPARAM(from, to)) != 0;
    }
    bool Stop() { return ::SendMessageA(m_hWnd, ACM_STOP, 0, 0) != 0; }
};

class CComboBox : public CWnd {
public:
    int AddString(const std::string& text)
    {
        return static_cast<int>(::SendMessageA(m_hWnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
    }
    void ResetContent() { ::SendMessageA(m_hWnd, CB_RESETCONTENT, 0, 0); }
    int GetCount() const { return static_cast<int>(::SendMessageA(m_hWnd, CB_GETCOUNT, 0, 0)); }
    int GetCurSel() const { return static_cast<int>(::SendMessageA(m_hWnd, CB_GETCURSEL, 0, 0)); }
    void SetCurSel(int index) { ::SendMessageA(m_hWnd, CB_SETCURSEL, static_cast<WPARAM>(index), 0); }
};

class CListBox : public CWnd {
public:
    int AddString(const std::string& text)
    {
        return static_cast<int>(::SendMessageA(m_hWnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
    }
    void ResetContent() { ::SendMessageA(m_hWnd, LB_RESETCONTENT, 0, 0); }
    int GetCount() const { return static_cast<int>(::SendMessageA(m_hWnd, LB_GETCOUNT, 0, 0)); }
    int GetCurSel() const { return static_cast<int>(::SendMessageA(m_hWnd, LB_GETCURSEL, 0, 0)); }
    void SetCurSel(int index) { ::SendMessageA(m_hWnd, LB_SETCURSEL, static_cast<WPARAM>(index), 0); }
};
