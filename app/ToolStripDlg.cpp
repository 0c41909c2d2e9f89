/*
 * Builds a row of owner-drawn buttons at run time and forwards their clicks. The pointer array
 * owns the button objects and also gives their order on screen: after each insertion or single
 * removal ArrangeButtons works out the positions again from the widths. A button's control ID is
 * its command, so FindButton serves lookups and also decides which clicks are forwarded. The
 * strip's window must exist before a button is added, since it measures the text and becomes the
 * parent.
 */
#include "app/ToolStripDlg.h"

#include <cstring>

#include "app/AppResource.h"
#include "controls/DrawFunctions.h"
#include "session/ProgramState.h"

namespace
{
const COLORREF kTextColour = 0x9E4411;
const COLORREF kMask = 0xFF00FF;
} // namespace

HIMAGELIST CToolStripButton::SharedFrames()
{
    // Built on the first call and shared until the process ends, so no button may destroy it. If
    // the bitmap cannot be loaded, the list has no frames.
    static HIMAGELIST frames = []
    {
        HIMAGELIST list = ImageList_Create(19, 19, ILC_COLOR32 | ILC_MASK, 5, 1);
        HBITMAP bitmap = ::LoadBitmap(AfxGetResourceHandle(), MAKEINTRESOURCE(IDB_TOOLFRAME));
        if (list && bitmap)
            ImageList_AddMasked(list, bitmap, kMask);
        if (bitmap)
            ::DeleteObject(bitmap);
        return list;
    }();
    return frames;
}

LRESULT CToolStripButton::WindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    LRESULT r = CFlexButton::WindowProc(msg, wp, lp);
    // The base class handles the creation first; -1 means it refused the window, which then gets
    // no styling.
    if (msg == WM_CREATE && r != -1)
    {
        ModifyStyle(0, BS_FLAT);
        if (CWnd* parent = GetParent())
            SetFont(parent->GetFont(), FALSE);
        SetFrameTemplate(SharedFrames());
        SetTextColor(kTextColour);
    }
    return r;
}

CToolStripDlg::CToolStripDlg() : CFlexDialog(IDD_TOOLSTRIP, nullptr) {}

CToolStripDlg::~CToolStripDlg()
{
    RemoveAllButtons();
}

BOOL CToolStripDlg::Create(CWnd* parent)
{
    return CFlexDialog::Create(IDD_TOOLSTRIP, parent);
}

int CToolStripDlg::AddButton(UINT command, const char* text, UINT bitmap, COLORREF mask)
{
    return InsertButton((int)m_arrButtons.GetSize(), command, text, bitmap, mask);
}

int CToolStripDlg::InsertButton(int index, UINT command, const char* text, UINT bitmap, COLORREF mask)
{
    if (index < 0 || index > m_arrButtons.GetSize())
        index = (int)m_arrButtons.GetSize();
    CClientDC dc(this);
    CFont* font = GetFont();
    CFont* before = font ? dc.SelectObject(font) : nullptr;
    int width = dc.GetTextExtent(text, (int)strlen(text)).cx;
    if (before)
        dc.SelectObject(before);
    HBITMAP picture = bitmap ? ::LoadBitmap(AfxGetResourceHandle(), MAKEINTRESOURCE(bitmap)) : nullptr;
    if (picture)
    {
        BITMAP info{};
        ::GetObject(picture, sizeof info, &info);
        // A text 48 wide with a picture of 16 gives 48 + 16 + 9 = 73; without a picture it gives
        // 54.
        width += info.bmWidth + 9;
    }
    else
        width += 6;
    CRect client;
    GetClientRect(&client);
    CRect r(client.left, client.top + 2, client.left + width, client.bottom - 3);
    auto* button = new CToolStripButton;
    if (!button->Create(text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | BS_OWNERDRAW, r, this, command))
    {
        // No button has taken the picture yet, so it is freed here with the object.
        delete button;
        if (picture)
            ::DeleteObject(picture);
        return -1;
    }
    if (picture)
        button->SetBitmap(picture, mask, 1);
    button->ShowWindow(SW_SHOW);
    m_arrButtons.InsertAt(index, button);
    ArrangeButtons();
    return index;
}

int CToolStripDlg::FindButton(UINT command) const
{
    for (int i = 0; i < m_arrButtons.GetSize(); ++i)
        if ((UINT)m_arrButtons[i]->GetDlgCtrlID() == command)
            return i;
    return -1;
}

void CToolStripDlg::SetButtonText(UINT command, const char* text)
{
    int i = FindButton(command);
    if (i >= 0)
    {
        m_arrButtons[i]->SetWindowText(text);
        m_arrButtons[i]->Invalidate();
    }
}

BOOL CToolStripDlg::RemoveButton(UINT command)
{
    int i = FindButton(command);
    if (i < 0)
        return FALSE;
    CToolStripButton* button = m_arrButtons[i];
    // Taken out of the array before its window is destroyed, so that a message handled meanwhile
    // no longer finds it.
    m_arrButtons.RemoveAt(i);
    button->DestroyWindow();
    delete button;
    ArrangeButtons();
    return TRUE;
}

void CToolStripDlg::RemoveAllButtons()
{
    for (int i = 0; i < m_arrButtons.GetSize(); ++i)
    {
        // The window may already have gone with its parent; the object still has to be deleted.
        if (m_arrButtons[i]->m_hWnd)
            m_arrButtons[i]->DestroyWindow();
        delete m_arrButtons[i];
    }
    m_arrButtons.RemoveAll();
}

BOOL CToolStripDlg::DestroyWindow()
{
    RemoveAllButtons();
    return CFlexDialog::DestroyWindow();
}

void CToolStripDlg::ArrangeButtons()
{
    // Widths of 73 and 54 give left edges of 3 and 79, and a third button would start at 136.
    int x = 3;
    for (int i = 0; i < m_arrButtons.GetSize(); ++i)
    {
        CToolStripButton* b = m_arrButtons[i];
        CRect r;
        b->GetWindowRect(&r);
        ScreenToClient(&r);
        if (r.left != x)
            b->SetWindowPos(nullptr, x, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        x += r.Width() + 3;
    }
}

LRESULT CToolStripDlg::WindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg)
    {
    case WM_COMMAND:
        // Clicks from controls outside the array go to the base class. The command is passed on
        // with notification code 0 and no control handle, like a menu choice, and SendMessage
        // returns only after it was handled.
        if (HIWORD(wp) == BN_CLICKED && FindButton(LOWORD(wp)) >= 0)
        {
            if (g_hMainWnd)
                ::SendMessage(g_hMainWnd, WM_COMMAND, LOWORD(wp), 0);
            return 0;
        }
        break;
    case WM_ERASEBKGND:
    {
        HDC dc = (HDC)wp;
        CRect r;
        GetClientRect(&r);
        GradientFill(dc, &r, 0xFFFFFF, 0xDCC4B0, 1);
        HPEN pen = ::CreatePen(PS_SOLID, 1, 0xA0A0A0);
        // The old pen is kept so that it can be selected again before the new one is deleted; GDI
        // objects must not be deleted while selected.
        HGDIOBJ old = ::SelectObject(dc, pen);
        ::MoveToEx(dc, r.left, r.bottom - 1, nullptr);
        ::LineTo(dc, r.right, r.bottom - 1);
        ::SelectObject(dc, old);
        ::DeleteObject(pen);
        return TRUE;
    }
    default:
        break;
    }
    return CFlexDialog::WindowProc(msg, wp, lp);
}
