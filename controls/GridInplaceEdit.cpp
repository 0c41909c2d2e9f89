// The in-place cell editor of the record-set grid.
#include "controls/GridInplaceEdit.h"

#include <cstring>
#include <string>

#include "controls/GridCtrl.h"
#include "platform/ui/CommCtrl.h"

namespace
{
// The grid's label-editing notification for one cell.
NMLVDISPINFO CellNotification(HWND grid, UINT code, int row, int column)
{
    // Everything not set here stays zero, so a notification sent without further changes has a
    // null pszText, which tells the parent that no text is offered.
    NMLVDISPINFO info{};
    info.hdr.hwndFrom = grid;
    info.hdr.idFrom = (UINT_PTR)::GetDlgCtrlID(grid);
    info.hdr.code = code;
    info.item.iItem = row;
    info.item.iSubItem = column;
    return info;
}
} // namespace

BEGIN_MESSAGE_MAP(CGridInplaceEdit, CEdit)
ON_CONTROL_REFLECT_EX(EN_KILLFOCUS, OnKillFocus)
ON_WM_NCDESTROY()
END_MESSAGE_MAP()

CGridInplaceEdit::CGridInplaceEdit(int row, int column) : m_nRow(row), m_nColumn(column) {}

CGridInplaceEdit::~CGridInplaceEdit() = default;

// The editor must live on the heap: once its window exists, OnNcDestroy deletes the object, and
// callers must not delete it or keep the pointer past that moment.
CGridInplaceEdit* CGridInplaceEdit::Open(CWnd* grid, int row, int column, const RECT& rect,
                                         BOOL right, const char* text,
                                         std::function<BOOL()> stillShown)
{
    if (!grid || !grid->GetSafeHwnd())
        return nullptr;
    CGridInplaceEdit* edit = new CGridInplaceEdit(row, column);
    edit->m_stillShown = std::move(stillShown);
    RECT r = rect;
    r.left += 1;
    r.right -= 1;
    DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | (right ? ES_RIGHT : 0);
    if (!edit->Create(style, r, grid, 0xFFFF))
    {
        delete edit;
        return nullptr;
    }
    edit->SendMessage(WM_SETFONT, (WPARAM)grid->SendMessage(WM_GETFONT), FALSE);
    edit->SetWindowText(text ? text : "");
    // The flag must be clear after the initial text is set, because EndEdit offers the text only
    // when the flag shows a change by the user.
    edit->SendMessage(EM_SETMODIFY, FALSE);
    edit->SetSel(0, -1);
    edit->SendMessage(EM_SCROLLCARET);
    edit->SetFocus();
    return edit;
}

// Reads the text, hides the editor, notifies the grid's parent and writes an accepted text. The
// window is closed by a posted WM_CLOSE, not destroyed here, because the message handlers that
// call this are still running on the object.
void CGridInplaceEdit::EndEdit(BOOL take)
{
    if (m_bEnded || !m_hWnd)
        return;
    // Set before the window is hidden: hiding it takes the focus away, and OnKillFocus then calls
    // EndEdit again, which must do nothing.
    m_bEnded = 1;
    HWND self = m_hWnd;
    int len = ::GetWindowTextLength(self);
    std::string text((size_t)(len > 0 ? len : 0) + 1, '\0');
    ::GetWindowText(self, text.data(), len + 1);
    // Drops the terminator and any unused tail, so that size() is the text length passed on as
    // cchTextMax.
    text.resize(strlen(text.c_str()));
    BOOL modified = (BOOL)SendMessage(EM_GETMODIFY);
    ShowWindow(SW_HIDE);

    HWND grid = ::GetParent(self);
    // The row check runs last, and only for a changed text that is to be taken; without a check
    // function the row counts as still shown.
    BOOL offer = take && modified && (!m_stillShown || m_stillShown());
    // The parent may destroy the grid, and this editor with it, while it
    // answers: nothing of the object is used after the notification.
    const int row = m_nRow, column = m_nColumn;
    NMLVDISPINFO info = CellNotification(grid, LVN_ENDLABELEDIT, row, column);
    if (offer)
    {
        info.item.mask = LVIF_TEXT;
        info.item.pszText = text.data();
        info.item.cchTextMax = (int)text.size();
    }
    HWND parent = grid ? ::GetParent(grid) : nullptr;
    LRESULT answer = parent ? ::SendMessage(parent, WM_NOTIFY, info.hdr.idFrom, (LPARAM)&info) : 0;
    // A zero answer rejects the text. The grid is tested again because it may have gone during the
    // call, and its handle would then be stale.
    if (offer && answer && ::IsWindow(grid))
    {
        LVITEM item{};
        item.iSubItem = column;
        item.pszText = text.data();
        ::SendMessage(grid, LVM_SETITEMTEXT, (WPARAM)row, (LPARAM)&item);
    }
    // The parent may have destroyed the grid (and this editor with it).
    if (::IsWindow(self))
        ::PostMessage(self, WM_CLOSE, 0, 0);
}

BOOL CGridInplaceEdit::PreTranslateMessage(MSG* msg)
{
    // Once the edit has ended, keys that arrive before the posted close get the base class
    // handling and cannot end it twice.
    if (msg->hwnd == m_hWnd && !m_bEnded)
    {
        if (msg->message == WM_KEYDOWN)
        {
            switch (msg->wParam)
            {
            case VK_RETURN:
                EndEdit(TRUE);
                // TRUE consumes the key, so Enter and Escape do not also reach a surrounding
                // dialog as OK or Cancel.
                return TRUE;
            case VK_ESCAPE:
                EndEdit(FALSE);
                return TRUE;
            case VK_TAB:
                EndEdit(TRUE);
                // Unlike Enter, Tab is left unconsumed after the edit ends, and so is the wheel
                // message below.
                return FALSE;
            default:
                break;
            }
        }
        else if (msg->message == WM_MOUSEWHEEL)
        {
            EndEdit(TRUE);
            return FALSE;
        }
    }
    return CEdit::PreTranslateMessage(msg);
}

BOOL CGridInplaceEdit::OnKillFocus()
{
    EndEdit(TRUE);
    // With the reflected _EX handler, FALSE lets the parent receive the focus notification as
    // well.
    return FALSE;
}

void CGridInplaceEdit::OnNcDestroy()
{
    CEdit::OnNcDestroy();
    // This is the last message a window gets, so the base class must finish with the object first
    // and nothing may touch it afterwards.
    delete this;
}

// ---- CGridCtrl::BeginEdit: the editor over one cell ----

int CGridCtrl::BeginEdit(int row, int column)
{
    if (!m_hWnd || !(GetStyle() & LVS_EDITLABELS) || row < 0 || row >= GetItemCount() ||
        column < 0 || column >= GetColumnCount())
        return 0;
    HWND self = m_hWnd;
    NMLVDISPINFO info = CellNotification(self, LVN_BEGINLABELEDIT, row, column);
    HWND parent = ::GetParent(self);
    // Stays 0, meaning allowed, when the grid has no parent to ask; a non-zero answer forbids the
    // edit.
    LRESULT refused = 0;
    if (parent)
    {
        // This notification is the grid's own: the refusal of the list
        // view's label editing (OnChildNotify) lets it through.
        m_bBeginEditNotify = TRUE;
        refused = ::SendMessage(parent, WM_NOTIFY, info.hdr.idFrom, (LPARAM)&info);
        // The parent may destroy the grid while answering, so the member is touched only if the
        // window still exists.
        if (::IsWindow(self))
            m_bBeginEditNotify = FALSE;
    }
    if (refused || !::IsWindow(self))
        return 0;
    RECT r{};
    if (!GetSubItemRect(row, column, LVIR_LABEL, r))
        return 0;
    HDITEM hd{};
    hd.mask = HDI_FORMAT;
    // The editor follows the column's header format, so right-aligned cells are edited
    // right-aligned.
    BOOL right = GetHeaderCtrl() && GetHeaderCtrl()->GetItem(column, &hd) && (hd.fmt & HDF_RIGHT);
    char text[2048] = "";
    GetItemText(row, column, text, sizeof text);
    // The record behind the row now; a refresh that moves it elsewhere while
    // the editor is open ends the edit as cancelled.
    int number = -1;
    CMemRecord* set = GetMapRecord(row, number);
    // The record is remembered by its data pointer, not its number: after a sort the same row
    // number can stand for another record.
    const char* image = set ? set->GetData(number) : nullptr;
    // The window handle is tested before any member is used, since the grid may be gone by then. A
    // row that had no record data at the start also gives FALSE, so its edit ends as cancelled.
    auto stillShown = [this, self, row, set, image]() -> BOOL
    {
        if (!::IsWindow(self) || !image)
            return FALSE;
        int now = -1;
        CMemRecord* s = GetMapRecord(row, now);
        return s == set && s && now >= 0 && s->GetData(now) == image;
    };
    return CGridInplaceEdit::Open(this, row, column, r, right, text, stillShown) ? 1 : 0;
}
