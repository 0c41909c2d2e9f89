// CImageList: the framework's wrapper over an image list handle.
#pragma once

#include "platform/core/Export.h"
#include "platform/ui/gdi/AfxGdi.h"
#include "platform/ui/gdi/Gdi.h"

class PLATFORM_API CImageList
{
public:
    CImageList() = default;
    virtual ~CImageList() { DeleteImageList(); }
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    HIMAGELIST m_hImageList = nullptr;
    operator HIMAGELIST() const { return m_hImageList; }
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }

    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    // Images from a bitmap resource of the current resource module, cut
    // into cx-wide pictures; crMask (unless CLR_NONE) is transparent.
    BOOL Create(UINT bitmapId, int cx, int grow, COLORREF crMask);
    BOOL Create(LPCSTR bitmapName, int cx, int grow, COLORREF crMask);
    // The object of a handle: the one attached to it, else a temporary one
    // of the calling thread that never owns the list, valid until that
    // thread's next idle time (AfxUnlockTempMaps) or its end.
    static CImageList* FromHandle(HIMAGELIST il);
    static CImageList* FromHandlePermanent(HIMAGELIST il);
    // Frees the calling thread's temporary objects (their lists stay).
    static void DeleteTempMap();
    BOOL Attach(HIMAGELIST il);
    HIMAGELIST Detach();
    BOOL DeleteImageList();

    int Add(CBitmap* image, CBitmap* mask);
    int Add(CBitmap* image, COLORREF crMask);
    int Add(HICON icon) { return ImageList_AddIcon(m_hImageList, icon); }
    BOOL Replace(int i, CBitmap* image, CBitmap* mask);
    int Replace(int i, HICON icon) { return ImageList_ReplaceIcon(m_hImageList, i, icon); }
    BOOL Remove(int i) { return ImageList_Remove(m_hImageList, i); }
    BOOL Draw(CDC* dc, int i, POINT pt, UINT style)
    {
        return ImageList_Draw(m_hImageList, i, dc ? dc->m_hDC : nullptr, pt.x, pt.y, style);
    }
    BOOL DrawIndirect(CDC* dc, int i, POINT pt, SIZE sz, POINT, UINT style = ILD_NORMAL, DWORD = SRCCOPY,
                      COLORREF bk = CLR_DEFAULT, COLORREF fg = CLR_DEFAULT)
    {
        return ImageList_DrawEx(m_hImageList, i, dc ? dc->m_hDC : nullptr, pt.x, pt.y, sz.cx, sz.cy, bk, fg, style);
    }
    int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
    BOOL SetImageCount(UINT n) { return ImageList_SetImageCount(m_hImageList, n); }
    BOOL GetImageInfo(int i, IMAGEINFO* info) const { return ImageList_GetImageInfo(m_hImageList, i, info); }
    COLORREF SetBkColor(COLORREF c) { return ImageList_SetBkColor(m_hImageList, c); }
    COLORREF GetBkColor() const { return ImageList_GetBkColor(m_hImageList); }
    HICON ExtractIcon(int i) { return ImageList_GetIcon(m_hImageList, i, 0); }
    BOOL GetIconSize(int* cx, int* cy) const { return ImageList_GetIconSize(m_hImageList, cx, cy); }
};
