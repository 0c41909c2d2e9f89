// CFlexToolBar: the framework's tool bar with button texts taken from the
// tooltip part of each command's string (under or beside the image), normal,
// hot and disabled images from bitmap strips with a transparent colour, and
// single buttons given text, image, style and width after loading.
#pragma once

#include "platform/ui/Afx.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/gdi/ImageList.h"

class AFX_EXT_CLASS CFlexToolBar : public CToolBar
{
    DECLARE_DYNAMIC(CFlexToolBar)
public:
    CFlexToolBar();
    ~CFlexToolBar() override;

    // Loads the tool bar resource; text mode 1 puts each button's text
    // under its image, 2 beside it (TBSTYLE_LIST), 0 adds no texts.
    BOOL LoadToolBar(UINT id, int textMode);
    using CToolBar::LoadToolBar;

    // The normal images from a strip cut into images `imageWidth` wide.
    BOOL SetBitmap(HBITMAP strip, int imageWidth, COLORREF transparent);
    // The same from a bitmap resource (module null: the current one).
    BOOL SetBitmap(UINT bitmapId, int imageWidth, COLORREF transparent, HINSTANCE module);
    // Normal, hot and disabled images from three bitmap resources.
    BOOL SetBitmap(UINT normalId, UINT hotId, UINT disabledId, int imageWidth, COLORREF transparent,
                   HINSTANCE module);
    using CToolBar::SetBitmap;

    // Changes the button of `command`: text (null: kept), image and style;
    // a button left without text is its image's width + 6 wide.
    void UpdateButtonInfo(UINT command, int image, int style, const char* text);
    void SetButtonWidth(UINT command, int width);

    // The tooltip part of a command string: what follows its last line feed
    // ("" when there is none).
    static CString TipPart(const char* commandString);

private:
    enum Which
    {
        kNormal,
        kHot,
        kDisabled
    };
    BOOL SetImages(Which which, HBITMAP strip, int imageWidth, COLORREF transparent);
    void AdjustSizes();
    CSize FirstImageSize() const;

    // The image lists made from strips; the tool bar control only uses them.
    CImageList m_images[3];
};
