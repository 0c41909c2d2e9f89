/*
 * Fits a loaded tool bar with captions, image lists and a common button size. Loading takes the
 * captions from the command strings and only then measures the buttons, so the size allows for the
 * text. The SetBitmap overloads that take a strip or resource ids all go through SetImages, which
 * hands a new list to the control but keeps ownership of it until it is replaced or the tool bar
 * is destroyed. Single buttons can be changed afterwards by command id.
 */
#include "controls/FlexToolBar.h"

#include <algorithm>
#include <cstring>

IMPLEMENT_DYNAMIC(CFlexToolBar, CToolBar)

CFlexToolBar::CFlexToolBar() = default;

CFlexToolBar::~CFlexToolBar()
{
    for (CImageList& il : m_images)
        il.DeleteImageList();
}

// "Open a file\nOpen" gives "Open"; a string without a line feed, or a null one, gives an empty
// text.
CString CFlexToolBar::TipPart(const char* s)
{
    if (!s)
        return CString();
    const char* nl = std::strrchr(s, '\n');
    return nl ? CString(nl + 1) : CString();
}

BOOL CFlexToolBar::LoadToolBar(UINT id, int textMode)
{
    if (!CToolBar::LoadToolBar(id))
        return FALSE;
    if (textMode <= 0)
        return TRUE;
    ModifyStyle(0, textMode == 2 ? TBSTYLE_LIST : TBSTYLE_FLAT);
    int n = (int)SendMessage(TB_BUTTONCOUNT);
    for (int i = 0; i < n; ++i)
        SetButtonText(i, nullptr); // texts set before are forgotten
    for (int i = n - 1; i >= 0; --i)
    {
        UINT cmd = 0, style = 0;
        int image = 0;
        GetButtonInfo(i, cmd, style, image);
        // Separators and buttons without a command have no string to look up. Only the low word of
        // `style` is tested for the separator bit.
        if (cmd == 0 || (LOWORD(style) & TBSTYLE_SEP))
            continue;
        // The buffer starts empty, so a command without a string resource yields no tip and its
        // button stays without text.
        char buf[513] = "";
        ::LoadString(AfxGetResourceHandle(), cmd, buf, 512);
        CString tip = TipPart(buf);
        if (tip.IsEmpty())
            continue;
        SetButtonText(i, tip);
        // Beside the image a caption needs its own width, so each captioned button sizes itself.
        if (textMode == 2)
            SetButtonStyle(i, GetButtonStyle(i) | TBBS_AUTOSIZE);
    }
    AdjustSizes();
    return TRUE;
}

CSize CFlexToolBar::FirstImageSize() const
{
    HIMAGELIST il = (HIMAGELIST)SendMessage(TB_GETIMAGELIST);
    int cx = 0, cy = 0;
    if (il && ImageList_GetImageCount(il) > 0)
        ImageList_GetIconSize(il, &cx, &cy);
    return CSize(cx, cy);
}

// Gives all buttons the largest width and the largest height found: 40 x 38 and 64 x 36 become 64
// x 38. Without a normal image list the sizes stay as they are.
void CFlexToolBar::AdjustSizes()
{
    HIMAGELIST il = (HIMAGELIST)SendMessage(TB_GETIMAGELIST);
    if (!il)
        return;
    CSize button(0, 0);
    int n = (int)SendMessage(TB_BUTTONCOUNT);
    for (int i = 0; i < n; ++i)
    {
        RECT r{};
        SendMessage(TB_GETITEMRECT, (WPARAM)i, (LPARAM)&r);
        button.cx = std::max<LONG>(button.cx, r.right - r.left);
        button.cy = std::max<LONG>(button.cy, r.bottom - r.top);
    }
    SetSizes(button, FirstImageSize());
}

// The strip's height is the image height, so a 64 x 16 strip with width 16 makes four images. The
// early failures leave the present images in use, and the strip remains the caller's to delete.
BOOL CFlexToolBar::SetImages(Which which, HBITMAP strip, int imageWidth, COLORREF transparent)
{
    BITMAP bm{};
    if (!strip || imageWidth <= 0 || !::GetObject(strip, sizeof bm, &bm) || bm.bmHeight <= 0)
        return FALSE;
    CImageList fresh;
    if (!fresh.Create(imageWidth, bm.bmHeight, ILC_COLOR32 | ILC_MASK, 1, 1))
        return FALSE;
    ImageList_AddMasked(fresh.GetSafeHandle(), strip, transparent);
    UINT msg = which == kHot        ? TB_SETHOTIMAGELIST
               : which == kDisabled ? TB_SETDISABLEDIMAGELIST
                                    : TB_SETIMAGELIST;
    // The control gets the new list before the old one is deleted, so it is not left holding a
    // destroyed handle. Detach then moves ownership to the member; otherwise `fresh` would destroy
    // the list on return.
    SendMessage(msg, 0, (LPARAM)fresh.GetSafeHandle());
    m_images[which].DeleteImageList();
    m_images[which].Attach(fresh.Detach());
    Invalidate();
    return TRUE;
}

BOOL CFlexToolBar::SetBitmap(HBITMAP strip, int imageWidth, COLORREF transparent)
{
    return SetImages(kNormal, strip, imageWidth, transparent);
}

BOOL CFlexToolBar::SetBitmap(UINT bitmapId, int imageWidth, COLORREF transparent, HINSTANCE module)
{
    HBITMAP bm = ::LoadBitmap(module ? module : AfxGetResourceHandle(), MAKEINTRESOURCE(bitmapId));
    BOOL ok = SetImages(kNormal, bm, imageWidth, transparent);
    if (bm)
        DeleteObject(bm);
    return ok;
}

BOOL CFlexToolBar::SetBitmap(UINT normalId, UINT hotId, UINT disabledId, int imageWidth,
                             COLORREF transparent, HINSTANCE module)
{
    HINSTANCE from = module ? module : AfxGetResourceHandle();
    const UINT ids[3] = {normalId, hotId, disabledId};
    BOOL ok = TRUE;
    for (int i = 0; i < 3; ++i)
    {
        HBITMAP bm = ::LoadBitmap(from, MAKEINTRESOURCE(ids[i]));
        // The index doubles as the Which value, so the order of `ids` must match the enum. The
        // call stands before `&& ok` so that one failed strip does not keep the later ones from
        // being loaded.
        ok = SetImages((Which)i, bm, imageWidth, transparent) && ok;
        if (bm)
            DeleteObject(bm);
    }
    return ok;
}

void CFlexToolBar::UpdateButtonInfo(UINT command, int image, int style, const char* text)
{
    int index = CommandToIndex(command);
    if (index < 0)
        return;
    if (text)
    {
        SetButtonText(index, text);
        if (*text)
            style |= TBSTYLE_AUTOSIZE;
    }
    SetButtonInfo(index, command, (UINT)style, image);
    // A 16-pixel image gives a width of 22.
    if ((!text || !*text) && SendMessage(TB_GETIMAGELIST))
        SetButtonWidth(command, FirstImageSize().cx + 6);
}

void CFlexToolBar::SetButtonWidth(UINT command, int width)
{
    TBBUTTONINFO bi{};
    bi.cbSize = sizeof bi;
    // Only the width is marked as valid, so the button's other properties are kept. Without
    // TBIF_BYINDEX the message finds the button by command id, not by position.
    bi.dwMask = TBIF_SIZE;
    bi.cx = (WORD)width;
    SendMessage(TB_SETBUTTONINFO, (WPARAM)command, (LPARAM)&bi);
}
