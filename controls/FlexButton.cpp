/*
 * Turns a button into an owner-drawn one and composes each paint off screen. PreSubclassWindow
 * saves the button's real type in the low four bits of m_dwState before it sets BS_OWNERDRAW; the
 * mouse, style and check handlers then keep the other state there. DrawItem combines those bits
 * with the live button state and layers background, frame, image and caption in a memory DC before
 * one copy to the screen. The background is a snapshot of the parent's pixels, dropped on a size
 * or move and taken again by the next paint.
 */
#include "controls/FlexButton.h"

#include <algorithm>
#include <cstring>

#include "controls/ControlsModule.h"
#include "controls/res/controls_ids.h"

namespace
{
// Made on demand by SharedFrameTemplate and used by many buttons at once, so a button must not
// destroy its m_hFrame.
HIMAGELIST g_frames[2] = {nullptr, nullptr};

// The shared templates live as long as the library.
struct FrameTemplatesOwner
{
    ~FrameTemplatesOwner()
    {
        for (HIMAGELIST& il : g_frames)
            if (il)
            {
                ImageList_Destroy(il);
                il = nullptr;
            }
    }
} g_framesOwner;

// Corner size and edge thickness. A 22-pixel template leaves 22 - 2 * 3 = 16 pixels in the middle
// to be stretched.
const int kBorder = 3;
} // namespace

BEGIN_MESSAGE_MAP(CFlexButton, CButton)
ON_WM_DESTROY()
ON_WM_ERASEBKGND()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_MOUSEHOVER()
ON_WM_SIZE()
ON_WM_MOVE()
ON_WM_GETDLGCODE()
ON_MESSAGE(BM_SETSTYLE, OnSetStyle)
ON_MESSAGE(BM_SETCHECK, OnSetCheck)
ON_MESSAGE(BM_GETCHECK, OnGetCheck)
ON_CONTROL_REFLECT(BN_DOUBLECLICKED, OnDoubleclicked)
END_MESSAGE_MAP()

CFlexButton::CFlexButton() = default;

// OnDestroy has already released and cleared these for a button that had a window; this covers
// images set on a button that never got one.
CFlexButton::~CFlexButton()
{
    if (m_hImages)
        ImageList_Destroy(m_hImages);
    delete m_pToolTip;
    DeleteBkgndDC();
}

HIMAGELIST CFlexButton::SharedFrameTemplate(int index)
{
    // Any index but 1 means template 0, which also keeps the array access in range.
    if (index != 1)
        index = 0;
    if (!g_frames[index])
    {
        HBITMAP bm = LoadBitmap(ControlsModule(),
                                MAKEINTRESOURCE(index ? IDB_FRAME_TEMPLATE1 : IDB_FRAME_TEMPLATE0));
        // A failed load is not remembered, so the next call tries again.
        if (!bm)
            return nullptr;
        HIMAGELIST il = ImageList_Create(22, 22, ILC_COLOR32 | ILC_MASK, 5, 0);
        // The strip is cut into 22-pixel frames with magenta as the transparent colour. The image
        // list keeps its own copy, so the bitmap can go.
        ImageList_AddMasked(il, bm, RGB(255, 0, 255));
        DeleteObject(bm);
        g_frames[index] = il;
    }
    return g_frames[index];
}

void CFlexButton::SetFrameTemplateIndex(int index)
{
    m_hFrame = SharedFrameTemplate(index);
}

// Cuts the bitmap into state images in the order normal, hot, pressed or checked, disabled. The
// bitmap stays the caller's, because the image list copies it.
void CFlexButton::SetBitmap(HBITMAP bitmap, COLORREF mask, int frames)
{
    if (!bitmap)
        return;
    BITMAP info{};
    GetObject(bitmap, sizeof info, &info);
    // Without a frame count the frames are taken as square: an 80x16 bitmap gives 20-pixel frames
    // for frames = 4, and 16-pixel ones for frames = 0.
    int w = frames > 0 ? info.bmWidth / frames : info.bmHeight;
    if (w <= 0 || info.bmHeight <= 0)
        return;
    // Only after the new bitmap has been measured, so an unusable one leaves the old images in
    // place.
    if (m_hImages)
        ImageList_Destroy(m_hImages);
    m_hImages = ImageList_Create(w, info.bmHeight, ILC_COLOR32 | ILC_MASK, 4, 0);
    ImageList_AddMasked(m_hImages, bitmap, mask);
    if (m_hWnd)
        Invalidate(FALSE);
}

void CFlexButton::SetBitmap(UINT id, HINSTANCE module, COLORREF mask, int frames)
{
    HBITMAP bm = LoadBitmap(module ? module : AfxGetInstanceHandle(), MAKEINTRESOURCE(id));
    if (!bm)
        return;
    SetBitmap(bm, mask, frames);
    DeleteObject(bm);
}

void CFlexButton::SetIcon(HICON icon, int size)
{
    if (!icon)
        return;
    if (m_hImages)
        ImageList_Destroy(m_hImages);
    // A list of one image: StateImageIndex falls back to 0, so the icon looks the same in all
    // states.
    m_hImages = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 1, 0);
    ImageList_AddIcon(m_hImages, icon);
    if (m_hWnd)
        Invalidate(FALSE);
}

void CFlexButton::SetIcon(UINT id, int size, HINSTANCE module)
{
    HICON icon = (HICON)LoadImage(module ? module : AfxGetInstanceHandle(), MAKEINTRESOURCE(id),
                                  IMAGE_ICON, size, size, 0);
    SetIcon(icon, size);
    // Loaded without LR_SHARED, so it belongs to this method; the image list has its own copy by
    // now.
    if (icon)
        DestroyIcon(icon);
}

void CFlexButton::SetToolTipText(const char* text, BOOL activate)
{
    // The tip needs the button's window as its parent, so a call before the window exists does
    // nothing.
    if (!text || !m_hWnd)
        return;
    if (!m_pToolTip)
    {
        auto* tip = new CToolTipCtrl;
        RECT client;
        GetClientRect(&client);
        if (!tip->Create(this) || !tip->AddTool(this, text, &client, 1))
        {
            // The tip's window may exist although AddTool failed; it goes before its object.
            // m_pToolTip stays null, so a later call starts afresh.
            if (tip->m_hWnd)
                tip->DestroyWindow();
            delete tip;
            return;
        }
        tip->Activate(FALSE); // inactive until the caller says
        m_pToolTip = tip;
    }
    // Later calls reuse tool 1 and only change its text and whether it is active.
    m_pToolTip->UpdateTipText(text, this, 1);
    m_pToolTip->Activate(activate);
}

void CFlexButton::PreSubclassWindow()
{
    DWORD style = GetStyle();
    // The type must be saved before the next statement overwrites it: an auto radio button (9)
    // keeps 9 here while its style becomes BS_OWNERDRAW (0xB). OnGetDlgCode and DrawFrame rely on
    // the saved value.
    m_dwState = (m_dwState & ~(DWORD)FLEXBTN_TYPEMASK) | (style & 0xF);
    if ((style & 0xF) != BS_OWNERDRAW)
        ::SetWindowLong(m_hWnd, GWL_STYLE, (LONG)((style & ~0xFu) | BS_OWNERDRAW));
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    CButton::PreSubclassWindow();
}

BOOL CFlexButton::PreTranslateMessage(MSG* msg)
{
    // The tip has no hook of its own into the button's messages, so it sees the mouse only through
    // this relay.
    if (m_pToolTip && m_pToolTip->m_hWnd)
        m_pToolTip->RelayEvent(msg);
    return CButton::PreTranslateMessage(msg);
}

void CFlexButton::OnDestroy()
{
    // Default handling runs first, then the resources go. Each pointer is cleared so that the
    // destructor does not free it a second time; type and merge bits survive.
    Default();
    if (m_hImages)
    {
        ImageList_Destroy(m_hImages);
        m_hImages = nullptr;
    }
    if (m_pToolTip)
    {
        if (m_pToolTip->m_hWnd)
            m_pToolTip->DestroyWindow();
        delete m_pToolTip;
        m_pToolTip = nullptr;
    }
    DeleteBkgndDC();
    m_dwState &= ~(DWORD)(FLEXBTN_TRACKING | FLEXBTN_HOT | FLEXBTN_CHECKED);
}

BOOL CFlexButton::OnEraseBkgnd(CDC*)
{
    // Reports the background as erased without painting it: DrawItem covers the whole client area,
    // and erasing first would flicker.
    return TRUE;
}

void CFlexButton::OnMouseMove(UINT, CPoint)
{
    // One request lasts until the mouse leaves, so FLEXBTN_TRACKING stops a new one on each move.
    // While a window holds the capture none is made.
    if (!(m_dwState & FLEXBTN_TRACKING) && !::GetCapture())
    {
        TRACKMOUSEEVENT tme{};
        tme.cbSize = sizeof tme;
        tme.dwFlags = TME_HOVER | TME_LEAVE;
        tme.hwndTrack = m_hWnd;
        // The shortest delay, in milliseconds, so that the button turns hot almost at once.
        tme.dwHoverTime = 1;
        if (::TrackMouseEvent(&tme))
            m_dwState |= FLEXBTN_TRACKING;
    }
    Default();
}

void CFlexButton::OnMouseHover(UINT, CPoint)
{
    // FLEXBTN_TRACKING stays set, because the leave half of the request is still pending.
    m_dwState |= FLEXBTN_HOT;
    Invalidate(FALSE);
}

void CFlexButton::OnMouseLeave()
{
    // The leave message ends the request, so the tracking bit must go too, or the next mouse move
    // would not ask again and the button would never turn hot.
    m_dwState &= ~(DWORD)(FLEXBTN_TRACKING | FLEXBTN_HOT);
    Invalidate(FALSE);
}

void CFlexButton::OnSize(UINT, int, int)
{
    Default();
    // The snapshot has the old size and place; the next DrawItem takes a new one.
    DeleteBkgndDC();
}

void CFlexButton::OnMove(int, int)
{
    Default();
    DeleteBkgndDC();
}

UINT CFlexButton::OnGetDlgCode()
{
    // The window's style now says owner-draw, so the codes the dialog manager looks for are added
    // from the saved type.
    UINT code = (UINT)Default();
    switch (m_dwState & FLEXBTN_TYPEMASK)
    {
    case BS_PUSHBUTTON:
        // A flat button does not offer itself as a push button that can become the default one.
        if (!(GetStyle() & BS_FLAT))
            code |= DLGC_UNDEFPUSHBUTTON;
        break;
    case BS_DEFPUSHBUTTON:
        code |= DLGC_DEFPUSHBUTTON;
        break;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        code |= DLGC_RADIOBUTTON;
        break;
    default:
        break;
    }
    return code;
}

LRESULT CFlexButton::OnSetStyle(WPARAM wp, LPARAM lp)
{
    // Records the change between plain and default push button that a dialog makes as the focus
    // moves; DrawFrame picks the default image from it. BS_OWNERDRAW itself is not recorded, so
    // the real type is not lost.
    if ((wp & 0xF) != BS_OWNERDRAW)
        m_dwState = (m_dwState & ~(DWORD)FLEXBTN_TYPEMASK) | (DWORD)(wp & 0xF);
    // Owner-draw is always put back in, otherwise Windows would start to paint the button itself.
    return DefWindowProc(BM_SETSTYLE, (wp & 0x4) | BS_OWNERDRAW, lp);
}

LRESULT CFlexButton::OnSetCheck(WPARAM wp, LPARAM)
{
    // Any value but 0 counts as checked: BST_INDETERMINATE (2) reads back as 1 from OnGetCheck.
    if (wp)
        m_dwState |= FLEXBTN_CHECKED;
    else
        m_dwState &= ~(DWORD)FLEXBTN_CHECKED;
    Invalidate(FALSE);
    return Default();
}

LRESULT CFlexButton::OnGetCheck(WPARAM, LPARAM)
{
    return (m_dwState & FLEXBTN_CHECKED) ? 1 : 0;
}

void CFlexButton::OnDoubleclicked()
{
    // A double click counts as a second click for the parent.
    ::PostMessage(::GetParent(m_hWnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), BN_CLICKED),
                  (LPARAM)m_hWnd);
}

// Copies the parent's pixels under the button once and keeps them until DeleteBkgndDC. DrawItem
// calls it before it paints, so that the button's new face is not part of the copy.
void CFlexButton::CreateBkgndDC()
{
    if (m_hBkDC)
        return;
    HWND parent = ::GetParent(m_hWnd);
    RECT r;
    GetWindowRect(&r);
    ::MapWindowPoints(nullptr, parent, (LPPOINT)&r, 2);
    int w = r.right - r.left, h = r.bottom - r.top;
    HDC pdc = ::GetDC(parent);
    m_hBkDC = CreateCompatibleDC(pdc);
    // Made from the parent's DC, since a new memory DC would give a monochrome bitmap; a size of 0
    // would do the same, hence at least 1.
    m_hBkBitmap = CreateCompatibleBitmap(pdc, std::max(1, w), std::max(1, h));
    m_hBkOld = SelectObject(m_hBkDC, m_hBkBitmap);
    BitBlt(m_hBkDC, 0, 0, w, h, pdc, r.left, r.top, SRCCOPY);
    ::ReleaseDC(parent, pdc);
}

void CFlexButton::DeleteBkgndDC()
{
    if (!m_hBkDC)
        return;
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(m_hBkDC, m_hBkOld);
    DeleteObject(m_hBkBitmap);
    DeleteDC(m_hBkDC);
    m_hBkDC = nullptr;
    m_hBkBitmap = nullptr;
    m_hBkOld = nullptr;
}

UINT CFlexButton::GetTextFormat()
{
    DWORD s = GetStyle();
    UINT f = DT_NOPREFIX;
    DWORD h = s & (BS_LEFT | BS_RIGHT | BS_CENTER);
    // BS_CENTER is BS_LEFT and BS_RIGHT together, so the masked bits are compared as a whole; none
    // set also means centred. The vertical bits work the same way.
    f |= h == BS_LEFT ? DT_LEFT : h == BS_RIGHT ? DT_RIGHT : DT_CENTER;
    DWORD v = s & (BS_TOP | BS_BOTTOM | BS_VCENTER);
    f |= v == BS_TOP ? DT_TOP : v == BS_BOTTOM ? DT_BOTTOM : DT_VCENTER;
    if (!(s & BS_MULTILINE))
        f |= DT_SINGLELINE;
    return f;
}

int CFlexButton::StateImageIndex(UINT itemState) const
{
    int i = 0;
    // Disabled wins over pressed or checked, and those win over hot.
    if (itemState & ODS_DISABLED)
        i = 3;
    else if ((itemState & ODS_SELECTED) || (m_dwState & FLEXBTN_CHECKED))
        i = 2;
    else if (m_dwState & FLEXBTN_HOT)
        i = 1;
    // A list with fewer images shows the normal one: with 2 images, a pressed button's 2 becomes
    // 0.
    if (!m_hImages || i >= ImageList_GetImageCount(m_hImages))
        i = 0;
    return i;
}

void CFlexButton::DrawItem(LPDRAWITEMSTRUCT dis)
{
    CreateBkgndDC();
    RECT client;
    GetClientRect(&client);
    int W = client.right, H = client.bottom;
    HDC mem = CreateCompatibleDC(dis->hDC);
    HBITMAP bm = CreateCompatibleBitmap(dis->hDC, std::max(1, W), std::max(1, H));
    HGDIOBJ oldBm = SelectObject(mem, bm);
    // Colour and font are taken from the item's DC because the new memory DC has only defaults.
    // The colour is used while m_crText is 0xFFFFFFFF.
    COLORREF itemText = GetTextColor(dis->hDC);
    HGDIOBJ font = GetCurrentObject(dis->hDC, OBJ_FONT);

    // Background: inside an enabled edit its edit brush, else the snapshot.
    HWND parent = ::GetParent(m_hWnd);
    HBRUSH bg = nullptr;
    char cls[32] = "";
    if (parent && ::IsWindowEnabled(parent) && ::GetClassName(parent, cls, sizeof cls) &&
        !strcmp(cls, "Edit"))
        bg = (HBRUSH)::SendMessage(parent, WM_CTLCOLOREDIT, (WPARAM)mem, (LPARAM)m_hWnd);
    if (bg)
        FillRect(mem, &client, bg);
    else if (m_hBkDC)
        BitBlt(mem, 0, 0, W, H, m_hBkDC, 0, 0, SRCCOPY);

    // The live pushed and enabled states are added to those of the draw request, so the frame and
    // the caption follow both.
    UINT state = (UINT)::SendMessage(m_hWnd, BM_GETSTATE, 0, 0);
    UINT itemState = dis->itemState;
    if (state & BST_PUSHED)
        itemState |= ODS_SELECTED;
    if (!::IsWindowEnabled(m_hWnd))
        itemState |= ODS_DISABLED;
    // A flat button has a frame only while it is pushed, hot or checked.
    bool framed = (state & BST_PUSHED) || (m_dwState & (FLEXBTN_HOT | FLEXBTN_CHECKED)) ||
                  !(GetStyle() & BS_FLAT);
    if (framed)
        DrawFrame(mem, &client, itemState);

    char text[512] = "";
    GetWindowText(text, sizeof text);
    bool caption = text[0] != 0;
    int imageW = 0;
    DrawStateImage(mem, client, caption, &imageW);
    if (caption)
    {
        RECT tr = client;
        // A 16-pixel image on the left covers x 3 to 18, and the caption starts at 16 + 3 + 3 =
        // 22. Without an image imageW is 0 and the caption has the full width less the margins.
        if (imageW)
        {
            if (GetStyle() & BS_LEFTTEXT)
                tr.right -= imageW;
            else
                tr.left += imageW + 3;
        }
        tr.left += 3;
        tr.right -= 3;
        SetBkMode(mem, TRANSPARENT);
        HGDIOBJ oldFont = font ? SelectObject(mem, font) : nullptr;
        ::SetTextColor(mem, (itemState & ODS_DISABLED)
                                ? GetSysColor(COLOR_GRAYTEXT)
                                : (m_crText == 0xFFFFFFFF ? itemText : m_crText));
        DrawText(mem, text, -1, &tr, GetTextFormat());
        if (oldFont)
            SelectObject(mem, oldFont);
    }
    // The only drawing on the visible DC, so no half-painted state shows.
    BitBlt(dis->hDC, 0, 0, W, H, mem, 0, 0, SRCCOPY);
    SelectObject(mem, oldBm);
    DeleteObject(bm);
    DeleteDC(mem);
}

void CFlexButton::DrawStateImage(HDC dc, const RECT& client, bool withCaption, int* imageWidth)
{
    *imageWidth = 0;
    if (!m_hImages || ImageList_GetImageCount(m_hImages) <= 0)
        return;
    int cx = 0, cy = 0;
    ImageList_GetIconSize(m_hImages, &cx, &cy);
    // Works out disabled and pushed afresh from the window; hot and checked come from m_dwState in
    // StateImageIndex.
    UINT st = ::IsWindowEnabled(m_hWnd) ? 0 : ODS_DISABLED;
    if (::SendMessage(m_hWnd, BM_GETSTATE, 0, 0) & BST_PUSHED)
        st |= ODS_SELECTED;
    // A lone image is centred: 16 pixels in a client of 40 start at 12.
    int x = withCaption ? ((GetStyle() & BS_LEFTTEXT) ? client.right - cx : 3)
                        : (client.right - cx) / 2;
    int y = (client.bottom - cy) / 2;
    ImageList_Draw(m_hImages, StateImageIndex(st), dc, x, y, ILD_TRANSPARENT);
    *imageWidth = cx;
}

void CFlexButton::DrawFrame(HDC dc, const RECT* rect, UINT itemState)
{
    // A button that was given no template takes shared template 0; if that cannot be loaded
    // either, it is drawn without a frame.
    if (!m_hFrame)
        m_hFrame = SharedFrameTemplate(0);
    int count = m_hFrame ? ImageList_GetImageCount(m_hFrame) : 0;
    if (count <= 0)
        return;
    int w = 0, h = 0;
    ImageList_GetIconSize(m_hFrame, &w, &h);
    // Template images: 0 normal, 1 hot, 2 pressed or checked, 3 disabled, 4 default button. The
    // default look comes last, so any other state hides it.
    int idx = 0;
    if (itemState & ODS_DISABLED)
        idx = 3;
    else if ((itemState & ODS_SELECTED) || (m_dwState & FLEXBTN_CHECKED))
        idx = 2;
    else if (m_dwState & FLEXBTN_HOT)
        idx = 1;
    else if ((m_dwState & FLEXBTN_TYPEMASK) == BS_DEFPUSHBUTTON)
        idx = 4;
    if (idx >= count)
        idx = 0;

    const int L = rect->left, T = rect->top, W = rect->right - rect->left,
              H = rect->bottom - rect->top;
    // Never smaller than the template, so that a whole template image fits even when the button is
    // smaller.
    const int WW = std::max(w, W), WH = std::max(h, H), b = kBorder;
    HDC work = CreateCompatibleDC(dc);
    HBITMAP wbm = CreateCompatibleBitmap(dc, WW, WH);
    HGDIOBJ wold = SelectObject(work, wbm);
    DWORD m = m_dwState;
    // A corner is drawn only when neither of its two sides is merged with a neighbour.
    bool tl = !(m & (FLEXBTN_MERGE_LEFT | FLEXBTN_MERGE_TOP));
    bool tr = !(m & (FLEXBTN_MERGE_TOP | FLEXBTN_MERGE_RIGHT));
    bool br = !(m & (FLEXBTN_MERGE_RIGHT | FLEXBTN_MERGE_BOTTOM));
    bool bl = !(m & (FLEXBTN_MERGE_LEFT | FLEXBTN_MERGE_BOTTOM));

    // One corner: the destination's own pixels under the template's corner,
    // the template drawn over them transparently, the corner copied back.
    auto corner = [&](bool draw, int tx, int ty, int cx, int cy, int dx, int dy)
    {
        if (!draw)
            return;
        BitBlt(work, cx, cy, b, b, dc, dx, dy, SRCCOPY);
        ImageList_Draw(m_hFrame, idx, work, tx, ty, ILD_TRANSPARENT);
        BitBlt(dc, dx, dy, b, b, work, cx, cy, SRCCOPY);
    };
    // The template is moved so that its own corner meets that of the work area: with w = 22 and WW
    // = 100 it is drawn at x 78, and the corner is copied from x 97.
    corner(tr, WW - w, 0, WW - b, 0, L + W - b, T);
    corner(br, WW - w, WH - h, WW - b, WH - b, L + W - b, T + H - b);
    corner(bl, 0, WH - h, 0, WH - b, L, T + H - b);
    // The template at the work area's top-left, over the destination's
    // top-left pixels: the source of the top-left corner, edges and centre.
    BitBlt(work, 0, 0, std::min(w, W), std::min(h, H), dc, L, T, SRCCOPY);
    // Must come after the other three corners, which use the same work area, and is needed even
    // when the top-left corner is merged: the edges and the centre are read from it.
    ImageList_Draw(m_hFrame, idx, work, 0, 0, ILD_TRANSPARENT);
    if (tl)
        BitBlt(dc, L, T, b, b, work, 0, 0, SRCCOPY);

    // Edges: a side whose corner is merged runs to the very end.
    int x0 = tl ? L + b : L, x1 = tr ? L + W - b : L + W;
    // With both top corners and a width of 100, the 16 middle pixels are stretched over x 3 to 96.
    StretchBlt(dc, x0, T, x1 - x0, b, work, b, 0, w - 2 * b, b, SRCCOPY);
    x0 = bl ? L + b : L;
    x1 = br ? L + W - b : L + W;
    StretchBlt(dc, x0, T + H - b, x1 - x0, b, work, b, h - b, w - 2 * b, b, SRCCOPY);
    // Beside a merged corner the side edges stop one pixel short, which keeps the outermost row of
    // the top or bottom edge drawn just before.
    int y0 = tl ? T + b : T + 1, y1 = bl ? T + H - b : T + H - 1;
    StretchBlt(dc, L, y0, b, y1 - y0, work, 0, b, b, h - 2 * b, SRCCOPY);
    y0 = tr ? T + b : T + 1;
    y1 = br ? T + H - b : T + H - 1;
    StretchBlt(dc, L + W - b, y0, b, y1 - y0, work, w - b, b, b, h - 2 * b, SRCCOPY);
    // Centre.
    StretchBlt(dc, L + b, T + b, W - 2 * b, H - 2 * b, work, b, b, w - 2 * b, h - 2 * b, SRCCOPY);

    SelectObject(work, wold);
    DeleteObject(wbm);
    DeleteDC(work);
}
