/*
 * Turns a static control into a clickable link that opens a web address through the shell.
 * PreSubclassWindow prepares the style, text, font, size, cursor and tool tip once a window is
 * attached; the setters may be called before that and then just store their value. Mouse moves
 * drive the hover flag, a successful click sets the visited flag, and CtlColor turns both into the
 * text colour at each paint. Clicks go through GotoURL, whose result code decides between the
 * visited colour and an error box.
 */
#include "pages/LinkStatic.h"

#include <cstring>

#include "platform/core/Shell.h"

BEGIN_MESSAGE_MAP(CLinkStatic, CStatic)
ON_WM_CTLCOLOR_REFLECT()
ON_WM_SETCURSOR()
ON_WM_MOUSEMOVE()
ON_CONTROL_REFLECT(STN_CLICKED, OnClicked)
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace
{
bool IsWebAddress(const char* url)
{
    return url && (strncasecmp(url, "http://", 7) == 0 || strncasecmp(url, "https://", 8) == 0) &&
           !strpbrk(url, " \t\r\n");
}
} // namespace

CLinkStatic::CLinkStatic() : m_crHoverColour(::GetSysColor(COLOR_HIGHLIGHT)) {}

CLinkStatic::~CLinkStatic() = default;

void CLinkStatic::PreSubclassWindow()
{
    // Without SS_NOTIFY a static sends no STN_CLICKED and gets no mouse messages, so neither
    // clicks nor hovering would work.
    ModifyStyle(0, SS_NOTIFY);
    CString text;
    GetWindowText(text);
    // Address and caption stand in for each other: a missing address is taken from the caption,
    // and an empty caption shows the address.
    if (m_strURL.IsEmpty())
        m_strURL = text;
    if (text.IsEmpty())
        SetWindowText(m_strURL);
    // The font comes before the position, because PositionWindow measures the text with the font
    // then set.
    ApplyFont();
    PositionWindow();
    if (!m_hLinkCursor)
        m_hLinkCursor = ::LoadCursor(nullptr, IDC_HAND);
    CRect rect;
    GetClientRect(&rect);
    // The rectangle is read after PositionWindow, so it has the fitted size. Tool id 1 is the one
    // SetURL updates later.
    if (m_ToolTip.Create(this))
        m_ToolTip.AddTool(this, m_strURL, &rect, 1);
    CStatic::PreSubclassWindow();
}

void CLinkStatic::ApplyFont()
{
    // On a second call GetFont may return m_Font itself, so its description is copied into lf
    // before the object is deleted and built again.
    LOGFONT lf{};
    CFont* current = GetFont();
    if (current && current->GetLogFont(&lf))
    {
        lf.lfUnderline = (BYTE)(m_bUnderline ? 1 : 0);
        m_Font.DeleteObject();
        if (m_Font.CreateFontIndirect(&lf))
            SetFont(&m_Font, TRUE);
    }
}

void CLinkStatic::PositionWindow()
{
    if (!m_hWnd || !m_bAdjustToFit)
        return;
    CRect rect;
    GetWindowRect(&rect);
    // SetWindowPos takes a child's position in the parent's client coordinates, not in screen
    // coordinates.
    if (CWnd* parent = GetParent())
        parent->ScreenToClient(&rect);
    CString text;
    GetWindowText(text);
    CSize extent;
    {
        CClientDC dc(this);
        CFont* old = dc.SelectObject(GetFont());
        extent = dc.GetTextExtent(text);
        dc.SelectObject(old);
    }
    const DWORD style = GetStyle();
    // With SS_CENTERIMAGE the height shrinks equally from both sides: height 20 and text 12 take 4
    // off the top and 4 off the bottom. Otherwise the top edge stays.
    if (style & SS_CENTERIMAGE)
        rect.DeflateRect(0, (rect.Height() - extent.cy) / 2);
    else
        rect.bottom = rect.top + extent.cy;
    // The edge the text is aligned to stays in place. For width 100 and text 60, centring takes 20
    // off each side, and right alignment moves the left edge 40 to the right. Text wider than the
    // control makes the amounts negative, so the control grows.
    if ((style & SS_TYPEMASK) == SS_CENTER)
        rect.DeflateRect((rect.Width() - extent.cx) / 2, 0);
    else if ((style & SS_TYPEMASK) == SS_RIGHT)
        rect.left = rect.right - extent.cx;
    else
        rect.right = rect.left + extent.cx;
    SetWindowPos(nullptr, rect.left, rect.top, rect.Width(), rect.Height(), SWP_NOZORDER);
}

void CLinkStatic::SetURL(const char* url)
{
    // Null is stored as an empty address. The caption is left alone, so the fitted size still
    // follows the caption and not the new address.
    m_strURL = url ? url : "";
    if (m_hWnd)
    {
        PositionWindow();
        if (m_ToolTip.m_hWnd)
            m_ToolTip.UpdateTipText(m_strURL, this, 1);
    }
}

void CLinkStatic::SetUnderline(BOOL underline)
{
    m_bUnderline = underline;
    if (m_hWnd)
    {
        ApplyFont();
        Invalidate();
    }
}

void CLinkStatic::SetVisited(BOOL visited)
{
    m_bVisited = visited;
    if (m_hWnd)
        Invalidate(TRUE);
}

COLORREF CLinkStatic::GetTextColor() const
{
    // Hovering wins over visited, so a visited link still lights up under the mouse.
    return m_bOverControl ? m_crHoverColour : m_bVisited ? m_crVisitedColour : m_crLinkColour;
}

HBRUSH CLinkStatic::CtlColor(CDC* dc, UINT)
{
    dc->SetTextColor(GetTextColor());
    dc->SetBkMode(TRANSPARENT);
    // The hollow stock brush paints nothing, so the parent's background shows behind the text; a
    // stock object needs no deleting.
    return (HBRUSH)::GetStockObject(HOLLOW_BRUSH);
}

BOOL CLinkStatic::OnSetCursor(CWnd*, UINT, UINT)
{
    if (!m_hLinkCursor)
        return FALSE;
    ::SetCursor(m_hLinkCursor);
    return TRUE;
}

void CLinkStatic::OnMouseMove(UINT flags, CPoint point)
{
    CStatic::OnMouseMove(flags, point);
    if (!m_bOverControl)
    {
        m_bOverControl = TRUE;
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        // The capture keeps mouse moves coming after the pointer has left the control; without it
        // the move that ends the hover below would not arrive.
        SetCapture();
        return;
    }
    CRect rect;
    GetClientRect(&rect);
    if (!rect.PtInRect(point))
    {
        m_bOverControl = FALSE;
        ReleaseCapture();
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
}

void CLinkStatic::OnClicked()
{
    // ShellExecute reports success as a value above 32. A refused address comes back as
    // SE_ERR_NOASSOC, 31, so it beeps and shows the text of case 31.
    int result = (int)(INT_PTR)GotoURL(m_strURL, SW_SHOW);
    if (result > 32)
        SetVisited(TRUE);
    else
    {
        MessageBeep(MB_ICONEXCLAMATION);
        ReportError(result);
    }
}

HINSTANCE CLinkStatic::GotoURL(const char* url, int showCmd)
{
    // A target from a setting or a server is opened only as a web address:
    // no other scheme, file or command line is ever started.
    if (!IsWebAddress(url))
        return (HINSTANCE)(INT_PTR)SE_ERR_NOASSOC;
    return ShellExecute(nullptr, "open", url, nullptr, nullptr, showCmd);
}

CString CLinkStatic::GetErrorText(int code)
{
    switch (code)
    {
    case 0:
        return "The operating system is out\nof memory or resources.";
    case 2:
        return "The specified file was not found.";
    case 3:
        return "The specified path was not found.";
    case 5:
        return "The operating system denied\naccess to the specified file.";
    case 8:
        return "There was not enough memory to complete the operation.";
    case 11:
        return "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).";
    case 26:
        return "A sharing violation occurred. ";
    case 27:
        return "The filename association is\nincomplete or invalid.";
    case 28:
        return "The DDE transaction could not\nbe completed because the request timed out.";
    case 29:
        return "The DDE transaction failed.";
    case 30:
        return "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed.";
    case 31:
        return "There is no application associated\nwith the given filename extension.";
    case 32:
        return "The specified dynamic-link library was not found.";
    }
    CString text;
    text.Format("Unknown Error (%d) occurred.", code);
    return text;
}

void CLinkStatic::ReportError(int code)
{
    CString text = "Unable to open hyperlink:\n\n" + GetErrorText(code);
    ::MessageBox(m_hWnd, text, nullptr, MB_ICONEXCLAMATION);
}

BOOL CLinkStatic::PreTranslateMessage(MSG* msg)
{
    // The tool tip has no mouse input of its own over this control, so it must see the messages
    // here to know when to appear.
    if (m_ToolTip.m_hWnd)
        m_ToolTip.RelayEvent(msg);
    return CStatic::PreTranslateMessage(msg);
}

void CLinkStatic::OnDestroy()
{
    if (m_ToolTip.m_hWnd)
        m_ToolTip.DestroyWindow();
    CStatic::OnDestroy();
    m_Font.DeleteObject();
}
