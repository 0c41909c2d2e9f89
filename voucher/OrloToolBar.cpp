/*
 * A toolbar that the user can customise, with child controls standing over some of its buttons. A
 * control belongs to the button whose command equals its window id, and PositionControls moves or
 * hides the controls after the buttons have changed. During customising, the notifications work on
 * two tables: m_available, the buttons the bar may have, and m_saved, the buttons it had when the
 * adjusting began. OnToolBarChange brings controls and frame layout in line again, and OnReset
 * ends in it too.
 */
#include "voucher/OrloToolBar.h"

#include <algorithm>
#include <string>

BEGIN_MESSAGE_MAP(COrloToolBar, CToolBar)
ON_NOTIFY_REFLECT(TBN_BEGINADJUST, OnBeginAdjust)
ON_NOTIFY_REFLECT(TBN_ENDADJUST, OnEndAdjust)
ON_NOTIFY_REFLECT(TBN_BEGINDRAG, OnBeginDrag)
ON_NOTIFY_REFLECT(TBN_QUERYINSERT, OnQueryInsert)
ON_NOTIFY_REFLECT(TBN_QUERYDELETE, OnQueryDelete)
ON_NOTIFY_REFLECT(TBN_GETBUTTONINFO, OnGetButtonInfo)
ON_NOTIFY_REFLECT(TBN_CUSTHELP, OnCustomHelp)
ON_NOTIFY_REFLECT(TBN_RESET, OnReset)
ON_NOTIFY_REFLECT(TBN_TOOLBARCHANGE, OnToolBarChange)
ON_NOTIFY_REFLECT(TBN_DROPDOWN, OnDropDown)
ON_WM_PAINT()
END_MESSAGE_MAP()

COrloToolBar::COrloToolBar() = default;

// The image size members must hold their final values before this call, since both image lists are
// created with them. The lists are members because the control goes on using them.
BOOL COrloToolBar::CreateEx(CWnd* parent, DWORD ctrlStyle, DWORD style, CRect borders, UINT id)
{
    if (!CToolBar::CreateEx(parent, ctrlStyle, style, borders, id))
        return FALSE;
    CToolBarCtrl& ctrl = GetToolBarCtrl();
    ctrl.SetButtonWidth(50, 150);
    ctrl.SetExtendedStyle(TBSTYLE_EX_DRAWDDARROWS);
    if (!m_images.Create(m_nImageWidth, m_nImageHeight, ILC_COLOR8 | ILC_MASK, 4, 4) ||
        !m_hotImages.Create(m_nImageWidth, m_nImageHeight, ILC_COLOR8 | ILC_MASK, 4, 4))
        return FALSE;
    ctrl.SetImageList(&m_images);
    ctrl.SetHotImageList(&m_hotImages);
    return TRUE;
}

// Command 0 makes a separator, whatever the style, without icon or text. The window must exist
// already.
BOOL COrloToolBar::AddButton(UINT command, UINT iconId, UINT hotIconId, LPCSTR text, BYTE style, BYTE state,
                             HINSTANCE module)
{
    if (!m_hWnd)
        return FALSE;
    CToolBarCtrl& ctrl = GetToolBarCtrl();
    TBBUTTON b{};
    b.idCommand = (int)command;
    b.fsState = state;
    b.fsStyle = command == 0 ? (BYTE)BTNS_SEP : style;
    // Stands for no text; replaced below when there is one.
    b.iString = -1;
    if (command != 0)
    {
        // Without a module from the caller, each icon is looked up in the module that holds it.
        auto load = [&](UINT icon) -> HICON {
            HINSTANCE from = module ? module : AfxFindResourceHandle(MAKEINTRESOURCE(icon), RT_GROUP_ICON);
            return (HICON)::LoadImage(from, MAKEINTRESOURCE(icon), IMAGE_ICON, m_nImageWidth, m_nImageHeight, 0);
        };
        HICON hot = load(iconId);
        // The icon of iconId goes to the hot list and that of hotIconId to the normal one; with
        // hotIconId 0 both lists get the same picture.
        HICON normal = hotIconId ? load(hotIconId) : hot;
        m_hotImages.Add(hot);
        // One index serves both lists, so each must receive exactly one image per button, in the
        // same order. The lists copy the picture, which is why the icons can be destroyed right
        // after.
        b.iBitmap = m_images.Add(normal);
        if (normal && normal != hot)
            ::DestroyIcon(normal);
        if (hot)
            ::DestroyIcon(hot);
        if (text && *text)
        {
            // The strings list takes texts ended by a double zero.
            CString list(text);
            std::string buf(list.GetString(), (size_t)list.GetLength());
            buf.push_back('\0');
            buf.push_back('\0');
            b.iString = ctrl.AddStrings(buf.data());
        }
    }
    if (!ctrl.AddButtons(1, &b))
        return FALSE;
    // Every button as large as the first, with the icons' size.
    CRect first;
    if (ctrl.GetItemRect(0, &first))
        SetSizes(CSize(first.Width(), first.Height()), CSize(m_nImageWidth, m_nImageHeight));
    return TRUE;
}

CWnd* COrloToolBar::FindControl(UINT command)
{
    return GetDlgItem((int)command);
}

BOOL COrloToolBar::HasButtonText(UINT)
{
    return TRUE;
}

// To be called after buttons were added, removed or moved, as the controls do not follow their
// buttons by themselves.
void COrloToolBar::PositionControls()
{
    CToolBarCtrl& ctrl = GetToolBarCtrl();
    int count = ctrl.GetButtonCount();
    for (int i = 0; i < count; ++i)
    {
        TBBUTTON b{};
        if (!ctrl.GetButton(i, &b))
            continue;
        // Separators carry no control. They get the common width, unless m_nSeparatorWidth is -1,
        // which leaves their widths alone.
        if (b.idCommand < 1)
        {
            if (m_nSeparatorWidth != -1)
                SetButtonInfo(i, (UINT)b.idCommand, TBBS_SEPARATOR, m_nSeparatorWidth);
            continue;
        }
        CWnd* control = FindControl((UINT)b.idCommand);
        CRect r;
        if (!control || !ctrl.GetItemRect(i, &r))
            continue;
        // Two pixels in from the button's corner; the control keeps its own size and is shown
        // again if it was hidden.
        control->SetWindowPos(nullptr, r.left + 2, r.top + 2, 0, 0,
                              SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
    // A control whose button the user took off the bar would stand over
    // whatever came into its place.
    for (const TBBUTTON& a : m_available)
    {
        if (a.idCommand < 1 || ctrl.CommandToIndex((UINT)a.idCommand) >= 0)
            continue;
        if (CWnd* control = FindControl((UINT)a.idCommand))
            control->ShowWindow(SW_HIDE);
    }
}

// The table gets one entry per button in bar order, zeroed beforehand so that a failed query
// leaves an empty entry.
void COrloToolBar::GetButtonTable(std::vector<TBBUTTON>& table)
{
    CToolBarCtrl& ctrl = GetToolBarCtrl();
    int count = ctrl.GetButtonCount();
    table.assign((size_t)std::max(count, 0), TBBUTTON{});
    for (int i = 0; i < count; ++i)
        ctrl.GetButton(i, &table[(size_t)i]);
}

void COrloToolBar::SetButtonTable(const std::vector<TBBUTTON>& table)
{
    CToolBarCtrl& ctrl = GetToolBarCtrl();
    // Backwards, so that a deletion does not shift the indexes still to come.
    for (int i = ctrl.GetButtonCount() - 1; i >= 0; --i)
        ctrl.DeleteButton(i);
    if (table.empty())
        return;
    std::vector<TBBUTTON> copy(table); // the control takes a writable array
    ctrl.AddButtons((int)copy.size(), copy.data());
}

void COrloToolBar::OnBeginAdjust(NMHDR*, LRESULT* result)
{
    // OnReset puts this copy back, so it has to be taken before the user changes anything.
    GetButtonTable(m_saved);
    m_nSavedMRUWidth = m_nMRUWidth;
    *result = 0;
}

void COrloToolBar::OnEndAdjust(NMHDR*, LRESULT* result)
{
    // Swapping with an empty vector also releases the memory, which clear() would not promise.
    std::vector<TBBUTTON>().swap(m_saved);
    *result = 0;
}

void COrloToolBar::OnBeginDrag(NMHDR*, LRESULT* result)
{
    *result = 0;
}

void COrloToolBar::OnQueryInsert(NMHDR*, LRESULT* result)
{
    *result = TRUE;
}

void COrloToolBar::OnQueryDelete(NMHDR*, LRESULT* result)
{
    *result = TRUE;
}

// The control asks for entry 0, 1, 2 and so on, and the FALSE past the end of m_available tells it
// that the list is complete.
void COrloToolBar::OnGetButtonInfo(NMHDR* nm, LRESULT* result)
{
    auto* tb = (NMTOOLBAR*)nm;
    *result = FALSE;
    if (tb->iItem < 0 || tb->iItem >= (int)m_available.size())
        return;
    tb->tbButton = m_available[(size_t)tb->iItem];
    // The command's string is "status text\ntip\nname": the name, else the tip.
    // Strings lie in blocks of 16: the module that holds the command's block.
    UINT command = (UINT)tb->tbButton.idCommand;
    char buf[1024] = "";
    // Command 40001 lies in block 40001 / 16 + 1 = 2501, so the module holding string block 2501
    // is asked.
    int n = ::LoadString(AfxFindResourceHandle(MAKEINTRESOURCE((command >> 4) + 1), RT_STRING), command, buf,
                         sizeof buf);
    // A string that cannot be loaded gives length 0 and in the end an empty text.
    std::string whole(buf, (size_t)std::max(n, 0));
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;)
    {
        size_t at = whole.find('\n', from);
        parts.push_back(whole.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            break;
        from = at + 1;
    }
    // "Opens a file\nOpen" has two parts and gives "Open"; a string with just the status text
    // gives nothing.
    std::string text = parts.size() >= 3 ? parts[2] : parts.size() == 2 ? parts[1] : std::string();
    if (tb->pszText && tb->cchText > 0)
    {
        // Cut to the control's buffer with room for the closing zero: a cchText of 8 takes at most
        // 7 characters.
        size_t room = std::min(text.size(), (size_t)tb->cchText - 1);
        std::copy_n(text.data(), room, tb->pszText);
        tb->pszText[room] = 0;
    }
    *result = TRUE;
}

void COrloToolBar::OnCustomHelp(NMHDR*, LRESULT* result)
{
    AfxMessageBox("Help not implemented!");
    *result = 0;
}

void COrloToolBar::OnReset(NMHDR* nm, LRESULT* result)
{
    // With Ctrl held the bar starts again from the buttons it may have.
    SetButtonTable(GetKeyState(VK_CONTROL) < 0 ? m_available : m_saved);
    // Places the controls for the restored buttons and also sets the result.
    OnToolBarChange(nm, result);
}

void COrloToolBar::OnToolBarChange(NMHDR*, LRESULT* result)
{
    PositionControls();
    // A bar in one row is laid out as wide as its buttons need.
    CToolBarCtrl& ctrl = GetToolBarCtrl();
    // A single button with the wrap state is enough to make the bar count as having several rows.
    bool wraps = false;
    for (int i = 0, n = ctrl.GetButtonCount(); i < n && !wraps; ++i)
    {
        TBBUTTON b{};
        wraps = ctrl.GetButton(i, &b) && (b.fsState & TBSTATE_WRAP);
    }
    // The wide value is meant for this one layout pass. It is put back after RecalcLayout, so the
    // width remembered for the bar survives.
    int kept = m_nMRUWidth;
    if (!wraps)
        m_nMRUWidth = 32767;
    if (CFrameWnd* frame = GetParentFrame())
        frame->RecalcLayout();
    m_nMRUWidth = kept;
    *result = 0;
}

void COrloToolBar::OnDropDown(NMHDR* nm, LRESULT* result)
{
    auto* tb = (NMTOOLBAR*)nm;
    *result = TBDDRET_DEFAULT;
    // The button's data is taken as the name of a menu resource, so that text must live as long as
    // the button. AddButton leaves it null.
    LPCSTR name = (LPCSTR)tb->tbButton.dwData;
    CMenu menu;
    if (!name || !menu.LoadMenu(name))
        return; // a button without a menu of its own opens nothing
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return;
    // The rectangle comes in the bar's client coordinates, while the menu wants screen
    // coordinates. It opens with its left edge at the button's lower left corner.
    CRect r(tb->rcButton);
    ClientToScreen(&r);
    CWnd* owner = GetOwner();
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, r.left, r.bottom, owner ? owner : GetParent());
}

void COrloToolBar::OnPaint()
{
    // The base class must paint first: the buttons it draws under the controls are then covered.
    CToolBar::OnPaint();
    // The bar's face behind its child controls, then the controls over it.
    CToolBarCtrl& ctrl = GetToolBarCtrl();
    CClientDC dc(this);
    for (int i = 0, n = ctrl.GetButtonCount(); i < n; ++i)
    {
        TBBUTTON b{};
        CRect r;
        if (!ctrl.GetButton(i, &b) || b.idCommand < 1 || !ctrl.GetItemRect(i, &r))
            continue;
        CWnd* control = FindControl((UINT)b.idCommand);
        // A hidden control leaves its button visible as drawn.
        if (!control || !control->IsWindowVisible())
            continue;
        dc.FillSolidRect(&r, ::GetSysColor(COLOR_BTNFACE));
        // Must follow the fill, which may have painted over the control.
        control->RedrawWindow();
    }
}
