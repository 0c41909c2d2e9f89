// The report window's tool bar: buttons with 22 x 22 icons (a normal and a
// hot image list) and text labels beside them, each between 50 and 150
// pixels wide, added one at a time.
#pragma once

#include "platform/ui/Afx.h"
#include "platform/ui/gdi/ImageList.h"

class COrloToolBar : public CToolBar
{
public:
    COrloToolBar();

    // The tool bar (ctrlStyle: TBSTYLE_*; style: window and CBRS_* bits)
    // with its two image lists and the drop-down arrow style.
    BOOL CreateEx(CWnd* parent, DWORD ctrlStyle, DWORD style, CRect borders, UINT id);
    // One button at the end: command 0 makes a separator. The icons come
    // from `module` (null: the framework's resource chain); without a second
    // icon the hot one is used for both. All buttons are then sized from the
    // first button's rectangle.
    BOOL AddButton(UINT command, UINT iconId, UINT hotIconId, LPCSTR text, BYTE style = BTNS_BUTTON,
                   BYTE state = TBSTATE_ENABLED, HINSTANCE module = nullptr);

    int m_nImageWidth = 22;
    int m_nImageHeight = 22;
    CString m_strText;

protected:
    CImageList m_images;
    CImageList m_hotImages;
};
