/*
 * Drives an owner-drawn button that holds a list of texts with values and shows the current text
 * as its caption. A click on the main area steps to the next entry, while a press on the arrow
 * opens a popup menu to pick one. Both go through Select and then NotifyChange; a selection made
 * from code does not notify the parent. The mouse handlers keep tracking, hot and open bits in
 * m_state, from which DrawItem picks the look. m_texts and m_values run in parallel, and a
 * negative m_current means that nothing is selected.
 */
#include "controls/SplitButtonXp.h"

#include <cstring>

#include "controls/ControlsModule.h"
#include "controls/DrawFunctions.h"
#include "controls/res/controls_ids.h"

BEGIN_MESSAGE_MAP(CSplitButtonXp, CButton)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_MOUSEHOVER()
ON_WM_MOUSELEAVE()
ON_CONTROL_REFLECT(BN_CLICKED, OnClicked)
END_MESSAGE_MAP()

namespace
{
const COLORREF kOpenFill = RGB(219, 216, 210);
const COLORREF kHotFill = RGB(182, 189, 210);
const COLORREF kEdge = RGB(151, 151, 151);
const COLORREF kArrowMask = RGB(128, 0, 128);

void FrameBox(HDC dc, const RECT& r, COLORREF fill, COLORREF edge)
{
    HBRUSH brush = CreateSolidBrush(fill);
    HPEN pen = CreatePen(PS_SOLID, 1, edge);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    // The old objects go back first, since a pen or brush must not be deleted while selected into
    // a device context.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}
} // namespace

CSplitButtonXp::~CSplitButtonXp() = default;

// A null text is stored as an empty one. When nothing is selected yet, the new entry becomes the
// current one.
int CSplitButtonXp::AddString(const char* text, UINT value)
{
    m_texts.emplace_back(text ? text : "");
    m_values.push_back(value);
    int index = (int)m_texts.size() - 1;
    if (m_current < 0)
        Select(index);
    return index;
}

// The caption stays as it was until the next AddString, which selects its entry because m_current
// is negative.
void CSplitButtonXp::ResetContext()
{
    m_texts.clear();
    m_values.clear();
    m_current = -1;
}

int CSplitButtonXp::SetIndex(int index)
{
    if (index < 0 || index >= GetCount())
        return 0;
    Select(index);
    return 1;
}

// Gives 0 when nothing is selected, so an entry whose value is 0 looks the same to the caller.
UINT CSplitButtonXp::GetCurSel() const
{
    if (m_current < 0 || m_current >= GetCount())
        return 0;
    return m_values[m_current];
}

// The search runs to the end, so the last of several equal values wins: with values 5, 7, 5,
// asking for 5 selects index 2. An unknown value changes nothing.
void CSplitButtonXp::SetCurSel(UINT value)
{
    int found = -1;
    for (int i = 0; i < GetCount(); ++i)
        if (m_values[i] == value)
            found = i;
    if (found >= 0)
        Select(found);
}

// The index must lie within the list; the callers see to that. Without a window only the index is
// stored.
void CSplitButtonXp::Select(int index)
{
    m_current = index;
    if (m_hWnd)
        SetWindowText(m_texts[index]);
}

// Sent after Select, so the parent can already read the new selection, and it has finished
// handling the message when this returns.
void CSplitButtonXp::NotifyChange()
{
    ::SendMessage(::GetParent(m_hWnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), kChangeCode),
                  (LPARAM)m_hWnd);
}

void CSplitButtonXp::PreSubclassWindow()
{
    // Only the type bits are replaced; the alignment bits stay, as TextFormat reads them when
    // drawing.
    DWORD style = (GetStyle() & ~(DWORD)BS_TYPEMASK) | BS_OWNERDRAW;
    ::SetWindowLong(m_hWnd, GWL_STYLE, (LONG)style);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessage(BM_SETSTYLE, style & 0xFFFF, TRUE);
    CButton::PreSubclassWindow();
}

void CSplitButtonXp::OnMouseMove(UINT, CPoint)
{
    // One tracking request serves a whole visit of the mouse; the bit is cleared on leaving, so
    // the next entry asks again. The hover time of 1 ms brings the hot look almost at once.
    if (!(m_state & SPLITBTN_TRACKING))
    {
        TRACKMOUSEEVENT tme{};
        tme.cbSize = sizeof tme;
        tme.dwFlags = TME_HOVER | TME_LEAVE;
        tme.hwndTrack = m_hWnd;
        tme.dwHoverTime = 1;
        ::TrackMouseEvent(&tme);
        m_state |= SPLITBTN_TRACKING;
    }
    Default();
}

void CSplitButtonXp::OnMouseHover(UINT, CPoint)
{
    m_state |= SPLITBTN_HOT;
    Invalidate();
}

void CSplitButtonXp::OnMouseLeave()
{
    m_state &= ~(DWORD)(SPLITBTN_TRACKING | SPLITBTN_HOT);
    Invalidate();
}

void CSplitButtonXp::OnLButtonDown(UINT, CPoint pt)
{
    RECT client;
    GetClientRect(&client);
    RECT arrow = ArrowRect(client);
    if (!::PtInRect(&arrow, pt))
    {
        Default(); // the click arrives as reflected BN_CLICKED
        return;
    }
    // With no more than one entry there is nothing to choose, and the press on the arrow ends
    // here.
    if (GetCount() <= 1)
        return;
    m_state |= SPLITBTN_MENU;
    Invalidate();
    // Paints the open look now, because TrackPopupMenu does not return until the menu is closed.
    UpdateWindow();
    HMENU menu = ::CreatePopupMenu();
    // Menu ids start at 1 because TrackPopupMenu returns 0 when nothing is chosen; picking the
    // third item gives 3 and selects index 2.
    for (int i = 0; i < GetCount(); ++i)
        ::AppendMenu(menu, MF_STRING, (UINT_PTR)(i + 1), m_texts[i]);
    POINT corner{client.right, client.bottom};
    ::ClientToScreen(m_hWnd, &corner);
    int chosen = (int)::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTALIGN | TPM_RIGHTBUTTON,
                                       corner.x, corner.y, 0, m_hWnd, nullptr);
    if (chosen >= 1 && chosen <= GetCount())
    {
        Select(chosen - 1);
        // The parent is told even when the entry picked was already the current one.
        NotifyChange();
    }
    m_state &= ~(DWORD)SPLITBTN_MENU;
    Invalidate();
    UpdateWindow();
    ::DestroyMenu(menu);
}

void CSplitButtonXp::OnLButtonUp(UINT, CPoint)
{
    Invalidate(FALSE);
    Default();
}

void CSplitButtonXp::OnClicked()
{
    if (GetCount() < 2)
        return;
    // Wraps round: with three entries, index 2 is followed by 0. With nothing selected, -1 also
    // leads to 0.
    int next = m_current + 1;
    if (next >= GetCount() || next < 0)
        next = 0;
    Select(next);
    NotifyChange();
}

UINT CSplitButtonXp::TextFormat(DWORD style, const char* text)
{
    UINT format = 0;
    // BS_CENTER is BS_LEFT and BS_RIGHT together, and BS_VCENTER is BS_TOP and BS_BOTTOM together,
    // so each serves as the mask for its direction.
    switch (style & BS_CENTER)
    {
    case BS_RIGHT:
        format |= DT_RIGHT;
        break;
    case BS_LEFT:
        format |= DT_LEFT;
        break;
    default: // BS_CENTER, or no horizontal alignment
        format |= DT_CENTER;
        break;
    }
    switch (style & BS_VCENTER)
    {
    case BS_BOTTOM:
        format |= DT_BOTTOM;
        break;
    case BS_TOP:
        format |= DT_TOP;
        break;
    default:
        format |= DT_VCENTER;
        break;
    }
    // A text with a line break is drawn on several lines; DrawText then ignores the bottom and
    // centre flags and starts at the top.
    if (!text || !std::strchr(text, '\n'))
        format |= DT_SINGLELINE;
    return format;
}

void CSplitButtonXp::DrawItem(LPDRAWITEMSTRUCT dis)
{
    HDC dc = dis->hDC;
    RECT r = dis->rcItem;
    RECT arrow = ArrowRect(r);
    bool hot = m_state & SPLITBTN_HOT;
    bool open = m_state & SPLITBTN_MENU;

    // The open look takes precedence over the hot one while the menu is shown.
    if (!hot || open)
    {
        HBRUSH back = CreateSolidBrush(GetBkColor(dc));
        FillRect(dc, &r, back);
        DeleteObject(back);
        if (open)
        {
            FrameBox(dc, arrow, kOpenFill, kEdge);
            // Open the box towards the menu: its bottom row in the fill.
            ::DrawLine(dc, r.right - 14, r.bottom - 1, r.right - 1, r.bottom - 1, kOpenFill);
        }
    }
    else
    {
        FrameBox(dc, r, kHotFill, kEdge);
        // Drawn over the full box, so its left edge forms the divider before the arrow.
        FrameBox(dc, arrow, kHotFill, kEdge);
    }

    CString text;
    GetWindowText(text);
    if (!text.IsEmpty())
    {
        RECT client;
        GetClientRect(&client);
        // The caption gives up the arrow's width only if the arrow's centre lies inside the client
        // area.
        POINT centre{(arrow.left + arrow.right) / 2, (arrow.top + arrow.bottom) / 2};
        if (::PtInRect(&client, centre))
            client.right -= kArrowWidth;
        int oldMode = SetBkMode(dc, TRANSPARENT);
        if (dis->itemState & ODS_DISABLED)
            ::DrawState(dc, nullptr, nullptr, (LPARAM)(const char*)text, 0, client.left, client.top,
                        client.right - client.left, client.bottom - client.top,
                        DST_TEXT | DSS_DISABLED | DSS_RIGHT);
        else
            ::DrawText(dc, text, -1, &client, TextFormat(GetStyle(), text));
        SetBkMode(dc, oldMode);
    }

    // Loaded and deleted within each draw, so no handle is kept between paints; if loading fails,
    // just the arrow is left out.
    HBITMAP bm = ::LoadBitmap(ControlsModule(), MAKEINTRESOURCE(IDB_SPLIT_ARROW));
    if (bm)
    {
        DrawTransparentBitmap(dc, &arrow, bm, 1, TRUE, kArrowMask, 0);
        DeleteObject(bm);
    }
}

// LineTo leaves out the end point, so x2 has to lie one past the last pixel wanted.
void CSplitButtonXp::DrawLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF color)
{
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
    SelectObject(dc, old);
    DeleteObject(pen);
}

// Draws a triangle pointing down, with its tip at pt. For (10, 10) that is one pixel there, x 9 to
// 11 on row 9 and x 8 to 12 on row 8.
void CSplitButtonXp::DrawArrow(CDC* dc, CPoint pt, COLORREF color)
{
    if (!dc)
        return;
    HDC h = dc->GetSafeHdc();
    SetPixelV(h, pt.x, pt.y, color);
    DrawLine(h, pt.x - 1, pt.y - 1, pt.x + 2, pt.y - 1, color);
    DrawLine(h, pt.x - 2, pt.y - 2, pt.x + 3, pt.y - 2, color);
}
