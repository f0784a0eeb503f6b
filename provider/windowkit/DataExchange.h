// DataExchange.h - moving values between a dialog's controls and its members.
//   CDataExchange  the direction of one exchange and whether it failed
//   DDX_*          one binding each: texts, numbers, check boxes, combo and list selections
//
// A dialog lists its bindings once, in DoDataExchange; the same list loads the controls
// (UpdateData(false)) and saves the members (UpdateData(true)).
#pragma once

#include <windows.h>

#include <string>

class CWnd;

class CDataExchange {
public:
    CDataExchange(HWND dialog, bool saving) : m_dialog(dialog), m_saving(saving) {}

    HWND m_dialog;
    bool m_saving; // true: controls -> members
    bool m_failed = false;

    HWND Control(int id) const { return ::GetDlgItem(m_dialog, id); }
    // Marks the exchange as failed and puts the user on the control that caused it.
    void Fail(int id);
};

// Window text of any control (edit, static, button, combo box edit part).
void DDX_Text(CDataExchange& dx, int id, std::string& value);
// A whole decimal number; saving anything else fails the exchange and leaves `value` alone.
void DDX_Text(CDataExchange& dx, int id, int& value);
// Check box or radio button: checked or not (an indeterminate box saves as unchecked).
void DDX_Check(CDataExchange& dx, int id, bool& value);
// Combo box text: loading selects the matching item (or sets the edit text of an editable
// combo box); saving reads the edit text, or the selected item's text for a drop list.
void DDX_CBString(CDataExchange& dx, int id, std::string& value);
// Index of the combo box selection, -1 for none.
void DDX_CBIndex(CDataExchange& dx, int id, int& value);
// Index of the list box selection (single selection), -1 for none.
void DDX_LBIndex(CDataExchange& dx, int id, int& value);
// Text of the selected list box item; loading selects the item with exactly this text.
void DDX_LBString(CDataExchange& dx, int id, std::string& value);
// Date of a date-time picker (the time of day is kept as the control has it).
void DDX_DateTime(CDataExchange& dx, int id, SYSTEMTIME& value);
// Binds a control object to its window once (no transfer in either direction).
void DDX_Control(CDataExchange& dx, int id, CWnd& control);
