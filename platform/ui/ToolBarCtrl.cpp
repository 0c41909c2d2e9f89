// CToolBarCtrl and CStatusBarCtrl members that do more than send one
// message, and the loading of a TOOLBAR resource into a tool bar.
#include "platform/ui/ToolBarCtrl.h"

#include <vector>

#include "platform/ui/ToolTip.h"
#include "platform/ui/gdi/AfxGdi.h"
#include "platform/ui/gdi/ImageList.h"
#include "platform/ui/res/Resources.h"

// Wraps the tool bar and status bar window classes, turning calls into TB_ and SB_ messages to the
// control. Text reads ask for the length first and then fetch into a buffer of that size.
// LoadToolBarResource fills a bar from a resource: it reads the template, cuts the bitmap into an
// image list and then replaces the buttons, with the steps it checks for failure done before the
// bar is touched. Owner-drawn status parts come back through OnChildNotify to DrawItem.
IMPLEMENT_DYNAMIC(CToolBarCtrl, CWnd)
IMPLEMENT_DYNAMIC(CStatusBarCtrl, CWnd)

namespace ui
{
void ToolBarAdoptImageList(HWND h, HIMAGELIST il);
} // namespace ui

namespace
{
// The largest image a TOOLBAR resource may ask for.
constexpr int kMaxImageSide = 256;
} // namespace

BOOL CToolBarCtrl::Create(DWORD style, const RECT& r, CWnd* parent, UINT id)
{
    return CWnd::Create(TOOLBARCLASSNAME, nullptr, style, r, parent, id);
}

BOOL CToolBarCtrl::CreateEx(DWORD exStyle, DWORD style, const RECT& r, CWnd* parent, UINT id)
{
    return CWnd::CreateEx(exStyle, TOOLBARCLASSNAME, nullptr, style, r, parent, id);
}

CString CToolBarCtrl::GetButtonText(UINT id) const
{
    // A null buffer asks for the length alone, without the terminator. An unknown command id gives
    // -1, so it ends in an empty string just as a button with no text does.
    int n = (int)SendMessage(TB_GETBUTTONTEXT, id, 0);
    if (n <= 0)
        return CString();
    std::vector<char> buf((size_t)n + 1);
    SendMessage(TB_GETBUTTONTEXT, id, (LPARAM)buf.data());
    return CString(buf.data());
}

int CToolBarCtrl::AddString(UINT stringId)
{
    // String resources are stored in blocks of 16 named (id >> 4) + 1, so string 100 is looked up
    // through block 6 + 1 = 7. The control still gets the plain string id.
    return (int)SendMessage(TB_ADDSTRING,
                            (WPARAM)ResFindModule(MAKEINTRESOURCE((stringId >> 4) + 1), RT_STRING),
                            (LPARAM)stringId);
}

int CToolBarCtrl::AddBitmap(int count, UINT bitmapId)
{
    LPCSTR name = MAKEINTRESOURCE(bitmapId);
    TBADDBITMAP ab{ResFindModule(name, RT_BITMAP), bitmapId};
    // A null hInst would make the control read nID as a bitmap handle, so a bitmap that was not
    // found must stop here.
    if (!ab.hInst)
        return -1;
    return (int)SendMessage(TB_ADDBITMAP, (WPARAM)count, (LPARAM)&ab);
}

int CToolBarCtrl::AddBitmap(int count, CBitmap* bitmap)
{
    TBADDBITMAP ab{nullptr, (UINT_PTR)(bitmap ? (HBITMAP)bitmap->GetSafeHandle() : nullptr)};
    return (int)SendMessage(TB_ADDBITMAP, (WPARAM)count, (LPARAM)&ab);
}

static CImageList* SetList(CToolBarCtrl* bar, UINT msg, CImageList* list)
{
    // A null list sends a null handle, which takes the control's list away. The result wraps the
    // list that was set before.
    HIMAGELIST il = list ? list->GetSafeHandle() : nullptr;
    return CImageList::FromHandle((HIMAGELIST)bar->SendMessage(msg, 0, (LPARAM)il));
}

CImageList* CToolBarCtrl::SetImageList(CImageList* list)
{
    return SetList(this, TB_SETIMAGELIST, list);
}
CImageList* CToolBarCtrl::SetHotImageList(CImageList* list)
{
    return SetList(this, TB_SETHOTIMAGELIST, list);
}
CImageList* CToolBarCtrl::SetDisabledImageList(CImageList* list)
{
    return SetList(this, TB_SETDISABLEDIMAGELIST, list);
}
CImageList* CToolBarCtrl::GetImageList() const
{
    return CImageList::FromHandle((HIMAGELIST)SendMessage(TB_GETIMAGELIST));
}
CImageList* CToolBarCtrl::GetHotImageList() const
{
    return CImageList::FromHandle((HIMAGELIST)SendMessage(TB_GETHOTIMAGELIST));
}
CImageList* CToolBarCtrl::GetDisabledImageList() const
{
    return CImageList::FromHandle((HIMAGELIST)SendMessage(TB_GETDISABLEDIMAGELIST));
}

CToolTipCtrl* CToolBarCtrl::GetToolTips() const
{
    HWND tips = (HWND)SendMessage(TB_GETTOOLTIPS);
    return tips ? (CToolTipCtrl*)CWnd::FromHandle(tips) : nullptr;
}

void CToolBarCtrl::SetToolTips(CToolTipCtrl* tips)
{
    SendMessage(TB_SETTOOLTIPS, (WPARAM)tips->GetSafeHwnd());
}

BOOL CToolBarCtrl::LoadToolBarResource(LPCSTR name, HINSTANCE module)
{
    if (!m_hWnd)
        return FALSE;
    if (!module)
        module = ResFindModule(name, RT_TOOLBAR);
    ToolbarTemplate t;
    if (!module || !ResLoadToolbar(module, name, &t))
        return FALSE;
    if (t.width <= 0 || t.height <= 0 || t.width > kMaxImageSide || t.height > kMaxImageSide)
        return FALSE;
    HBITMAP bm = ::LoadBitmap(module, name);
    if (!bm)
        return FALSE;
    // The count includes separators, which take no image, so it is just a starting size.
    HIMAGELIST il =
        ImageList_Create(t.width, t.height, ILC_COLOR32 | ILC_MASK, (int)t.ids.size(), 4);
    // Light grey pixels become transparent. The images are copied into the list, so the bitmap can
    // be deleted whether or not this worked.
    bool ok = il && ImageList_AddMasked(il, bm, RGB(192, 192, 192)) >= 0;
    ::DeleteObject(bm);
    if (!ok)
    {
        if (il)
            ImageList_Destroy(il);
        return FALSE;
    }
    // Nothing from here on returns FALSE, so the old buttons go only once the new images are
    // ready.
    while (GetButtonCount() > 0)
        DeleteButton(0);
    SetBitmapSize(CSize(t.width, t.height));
    // Images of 16 x 15 give buttons of 23 x 22.
    SetButtonSize(CSize(t.width + 7, t.height + 7));
    ui::ToolBarAdoptImageList(m_hWnd, il);
    // Images go to the buttons in order; separators take none.
    std::vector<TBBUTTON> buttons(t.ids.size());
    // Counts images apart from entries: ids 100, 0, 101 give image 0, a separator, then image 1.
    int image = 0;
    for (size_t i = 0; i < t.ids.size(); ++i)
    {
        TBBUTTON& b = buttons[i];
        b = TBBUTTON{};
        b.idCommand = (int)t.ids[i];
        // -1 means no text; the 0 left by the clearing above would name the first string in the
        // bar's list.
        b.iString = -1;
        b.fsState = TBSTATE_ENABLED;
        if (t.ids[i] == 0)
        {
            b.fsStyle = BTNS_SEP;
            b.iBitmap = 0;
        }
        else
        {
            b.fsStyle = BTNS_BUTTON;
            b.iBitmap = image++;
        }
    }
    if (!buttons.empty())
        AddButtons((int)buttons.size(), buttons.data());
    return TRUE;
}

// ---- status bar ----
BOOL CStatusBarCtrl::Create(DWORD style, const RECT& r, CWnd* parent, UINT id)
{
    return CWnd::Create(STATUSCLASSNAME, nullptr, style, r, parent, id);
}

CString CStatusBarCtrl::GetText(int part, int* type) const
{
    // The reply packs the text length in the low word and the drawing type in the high word.
    LRESULT r = SendMessage(SB_GETTEXTLENGTH, (WPARAM)part);
    if (type)
        *type = HIWORD(r);
    // Zero-filled, so the result is a terminated string even if the control writes nothing.
    std::vector<char> buf((size_t)LOWORD(r) + 1, 0);
    SendMessage(SB_GETTEXT, (WPARAM)part, (LPARAM)buf.data());
    return CString(buf.data());
}

int CStatusBarCtrl::GetTextLength(int part, int* type) const
{
    LRESULT r = SendMessage(SB_GETTEXTLENGTH, (WPARAM)part);
    if (type)
        *type = HIWORD(r);
    return LOWORD(r);
}

void CStatusBarCtrl::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CStatusBarCtrl::OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result)
{
    if (msg != WM_DRAWITEM)
        return CWnd::OnChildNotify(msg, wp, lp, result);
    // The base DrawItem draws nothing, so a bar with owner-drawn parts must override it. TRUE
    // marks the message as handled.
    DrawItem((LPDRAWITEMSTRUCT)lp);
    return TRUE;
}
