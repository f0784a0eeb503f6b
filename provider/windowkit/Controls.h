// Controls.h - thin wrappers of the common controls the dialogs talk to.
//   CAnimateCtrl  plays an AVI clip from the provider's resources
//   CComboBox     items and selection of a combo box
//   CListBox      items and selection of a single-selection list box
//   CTreeViewCtrl items with data, their order and the selection of a tree view
//   CListViewCtrl columns, rows and the selection of a report-style list control
#pragma once

#include "windowkit/Wnd.h"

#include <commctrl.h>

#include <string>

// Drives an animation control through messages. A clip must be opened before Play has anything to
// show; the results report whether the control accepted the request.
class CAnimateCtrl : public CWnd {
public:
    bool Open(HINSTANCE module, UINT clipId) {
        return ::SendMessageA(m_hWnd, ACM_OPENA, reinterpret_cast<WPARAM>(module),
                              reinterpret_cast<LPARAM>(MAKEINTRESOURCEA(clipId))) != 0;
    }
    // Frames `from` to `to` (0xFFFF: the last), `repeat` times (-1: without end).
    bool Play(UINT from = 0, UINT to = 0xFFFF, int repeat = -1) {
        // The frame range travels as two 16-bit halves, from in the low word and to in the high
        // word: the defaults 0 and 0xFFFF give 0xFFFF0000.
        return ::SendMessageA(m_hWnd, ACM_PLAY, static_cast<WPARAM>(repeat), MAKELPARAM(from, to)) != 0;
    }
    bool Stop() { return ::SendMessageA(m_hWnd, ACM_STOP, 0, 0) != 0; }
};

// Indexes are zero-based and shift when the list changes. Failures come back as the control's
// negative codes, so check a result before using it as an index.
class CComboBox : public CWnd {
public:
    // Returns where the item landed; in a sorted combo box that need not be the end.
    int AddString(const std::string& text) {
        return static_cast<int>(
            ::SendMessageA(m_hWnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
    }
    void ResetContent() { ::SendMessageA(m_hWnd, CB_RESETCONTENT, 0, 0); }
    int GetCount() const { return static_cast<int>(::SendMessageA(m_hWnd, CB_GETCOUNT, 0, 0)); }
    int GetCurSel() const { return static_cast<int>(::SendMessageA(m_hWnd, CB_GETCURSEL, 0, 0)); }
    // An index of -1 clears the selection. Selecting by message sends the parent no
    // selection-change notification, so a caller that depends on that handler must run its work
    // itself.
    void SetCurSel(int index) { ::SendMessageA(m_hWnd, CB_SETCURSEL, static_cast<WPARAM>(index), 0); }
};

// Mirrors CComboBox with the list box messages. LB_GETCURSEL and LB_SETCURSEL are meant for
// single-selection lists; a multiple-selection list would need other messages.
class CListBox : public CWnd {
public:
    int AddString(const std::string& text) {
        return static_cast<int>(
            ::SendMessageA(m_hWnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
    }
    void ResetContent() { ::SendMessageA(m_hWnd, LB_RESETCONTENT, 0, 0); }
    int GetCount() const { return static_cast<int>(::SendMessageA(m_hWnd, LB_GETCOUNT, 0, 0)); }
    // Gives -1 when nothing is selected.
    int GetCurSel() const { return static_cast<int>(::SendMessageA(m_hWnd, LB_GETCURSEL, 0, 0)); }
    void SetCurSel(int index) { ::SendMessageA(m_hWnd, LB_SETCURSEL, static_cast<WPARAM>(index), 0); }
};

// Items are named by handles the control hands out, and a handle is valid only until its item is
// deleted. To walk the tree, start at GetRootItem, descend with GetChildItem and move along with
// GetNextSiblingItem until a null handle comes back.
class CTreeViewCtrl : public CWnd {
public:
    // Returns the new item's handle, or null on failure. The control copies the text, so the
    // string may go away afterwards; data is stored as a bare value, and whatever it points to
    // stays the caller's to keep alive and free.
    HTREEITEM InsertItem(const std::string& text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST,
                         LPARAM data = 0, int image = -1) {
        TVINSERTSTRUCTA insert = {};
        insert.hParent = parent;
        insert.hInsertAfter = after;
        insert.item.mask = TVIF_TEXT | TVIF_PARAM;
        insert.item.pszText = const_cast<char*>(text.c_str());
        insert.item.lParam = data;
        // The image flags are set only for a real index, so -1 leaves the images unspecified. The
        // same picture serves the selected and unselected states; otherwise selecting the item
        // could change its icon.
        if (image >= 0) {
            insert.item.mask |= TVIF_IMAGE | TVIF_SELECTEDIMAGE;
            insert.item.iImage = insert.item.iSelectedImage = image;
        }
        return reinterpret_cast<HTREEITEM>(
            ::SendMessageA(m_hWnd, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
    }
    std::string GetItemText(HTREEITEM item) const {
        // Text longer than 1023 characters is cut to fit the buffer with its terminator.
        char buffer[1024] = {};
        TVITEMA query = {};
        query.mask = TVIF_TEXT;
        query.hItem = item;
        query.pszText = buffer;
        query.cchTextMax = sizeof buffer;
        if (!::SendMessageA(m_hWnd, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&query)))
            return std::string();
        return buffer;
    }
    LPARAM GetItemData(HTREEITEM item) const {
        TVITEMA query = {};
        query.mask = TVIF_PARAM;
        query.hItem = item;
        // A result of 0 can mean either a failed query or a stored 0.
        return ::SendMessageA(m_hWnd, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&query)) ? query.lParam : 0;
    }
    HTREEITEM GetNextItem(HTREEITEM item, UINT code) const {
        return reinterpret_cast<HTREEITEM>(
            ::SendMessageA(m_hWnd, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
    }
    // The first top-level item; further ones are its siblings, since a tree view can have several
    // roots.
    HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
    HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
    HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
    HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
    // Also notifies the parent of the selection change, so its handler can run inside this call. A
    // null handle removes the selection.
    bool SelectItem(HTREEITEM item) {
        return ::SendMessageA(m_hWnd, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)) != 0;
    }
    bool Expand(HTREEITEM item, UINT code = TVE_EXPAND) {
        return ::SendMessageA(m_hWnd, TVM_EXPAND, code, reinterpret_cast<LPARAM>(item)) != 0;
    }
    // Deletes the item with its whole subtree, so handles to its descendants become invalid too.
    bool DeleteItem(HTREEITEM item) {
        return ::SendMessageA(m_hWnd, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item)) != 0;
    }
    bool DeleteAllItems() { return DeleteItem(TVI_ROOT); }
    // Counts items at all levels, including those under collapsed parents.
    int GetCount() const { return static_cast<int>(::SendMessageA(m_hWnd, TVM_GETCOUNT, 0, 0)); }
};

// A row is an item, with its first column as the item's own text and the others as subitems.
// Insert the columns, then the row with InsertItem, then fill the remaining cells with
// SetItemText.
class CListViewCtrl : public CWnd {
public:
    int InsertColumn(int index, const std::string& title, int width) {
        LVCOLUMNA column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.pszText = const_cast<char*>(title.c_str());
        column.cx = width;
        // Ties the column to the subitem of the same number, so the column index used here is also
        // the one for SetItemText and GetItemText.
        column.iSubItem = index;
        return static_cast<int>(::SendMessageA(m_hWnd, LVM_INSERTCOLUMNA, static_cast<WPARAM>(index),
                                               reinterpret_cast<LPARAM>(&column)));
    }
    // Returns the row's index, which sorting may make differ from `index`; -1 on failure.
    int InsertItem(int index, const std::string& text, LPARAM data = 0) {
        LVITEMA item = {};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = index;
        item.pszText = const_cast<char*>(text.c_str());
        item.lParam = data;
        return static_cast<int>(::SendMessageA(m_hWnd, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    }
    // The row must exist already. Use the index InsertItem returned, because in a sorted list the
    // requested one may belong to another row.
    bool SetItemText(int row, int column, const std::string& text) {
        LVITEMA item = {};
        item.iSubItem = column;
        item.pszText = const_cast<char*>(text.c_str());
        return ::SendMessageA(m_hWnd, LVM_SETITEMTEXTA, static_cast<WPARAM>(row),
                              reinterpret_cast<LPARAM>(&item)) != 0;
    }
    std::string GetItemText(int row, int column) const {
        char buffer[1024] = {};
        LVITEMA item = {};
        item.iSubItem = column;
        item.pszText = buffer;
        item.cchTextMax = sizeof buffer;
        LRESULT length = ::SendMessageA(m_hWnd, LVM_GETITEMTEXTA, static_cast<WPARAM>(row),
                                        reinterpret_cast<LPARAM>(&item));
        // The control returns the number of characters copied, at most 1023 here; a missing cell
        // gives empty text.
        return std::string(buffer, length > 0 ? static_cast<size_t>(length) : 0);
    }
    LPARAM GetItemData(int row) const {
        LVITEMA item = {};
        item.mask = LVIF_PARAM;
        item.iItem = row;
        return ::SendMessageA(m_hWnd, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)) ? item.lParam : 0;
    }
    int GetItemCount() const { return static_cast<int>(::SendMessageA(m_hWnd, LVM_GETITEMCOUNT, 0, 0)); }
    // The first selected row, or -1.
    int GetSelectedIndex() const {
        // The search begins after the given row, so starting at -1 includes row 0.
        return static_cast<int>(
            ::SendMessageA(m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    }
    void SelectItem(int row) {
        LVITEMA item = {};
        // The mask limits the change to these two bits. Other rows are not deselected here, which
        // matters in a list that allows multiple selection.
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        item.state = LVIS_SELECTED | LVIS_FOCUSED;
        ::SendMessageA(m_hWnd, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    }
    bool DeleteAllItems() { return ::SendMessageA(m_hWnd, LVM_DELETEALLITEMS, 0, 0) != 0; }
    // The style is passed as its own mask, so this only switches bits on; extended styles set
    // earlier stay, and none can be removed this way.
    void SetExtendedStyle(DWORD style) { ::SendMessageA(m_hWnd, LVM_SETEXTENDEDLISTVIEWSTYLE, style, style); }
};
