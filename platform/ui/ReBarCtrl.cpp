// CReBarCtrl members that do more than send one message.
#include "platform/ui/ReBarCtrl.h"

#include "platform/ui/gdi/ImageList.h"

// Creates the rebar window and swaps its image list and owner, converting between framework
// objects and the raw handles that the messages carry.
IMPLEMENT_DYNAMIC(CReBarCtrl, CWnd)

BOOL CReBarCtrl::Create(DWORD style, const RECT& r, CWnd* parent, UINT id)
{
    return CWnd::Create(REBARCLASSNAME, nullptr, style, r, parent, id);
}

BOOL CReBarCtrl::CreateEx(DWORD exStyle, DWORD style, const RECT& r, CWnd* parent, UINT id)
{
    return CWnd::CreateEx(exStyle, REBARCLASSNAME, nullptr, style, r, parent, id);
}

CImageList* CReBarCtrl::GetImageList() const
{
    REBARINFO info{sizeof(REBARINFO), RBIM_IMAGELIST, nullptr};
    // The handle is read only after the query succeeds, so a failed query and an unset list stay
    // apart here.
    if (!GetBarInfo(&info))
        return nullptr;
    return CImageList::FromHandle(info.himl);
}

BOOL CReBarCtrl::SetImageList(CImageList* list)
{
    // A null list sends a null handle, which takes the images away from the bands.
    REBARINFO info{sizeof(REBARINFO), RBIM_IMAGELIST, list ? list->GetSafeHandle() : nullptr};
    return SetBarInfo(&info);
}

CWnd* CReBarCtrl::SetOwner(CWnd* owner)
{
    HWND old = (HWND)SendMessage(RB_SETPARENT, (WPARAM)(owner ? owner->m_hWnd : nullptr));
    return CWnd::FromHandle(old);
}
