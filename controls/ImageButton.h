// CImageButton: a picture button that draws only its state image, without
// frame or caption, over the brush its parent gives for WM_CTLCOLORBTN.
#pragma once

#include "controls/FlexButton.h"

class AFX_EXT_CLASS CImageButton : public CFlexButton
{
public:
    CImageButton() = default;
    ~CImageButton() override = default;
    void PreSubclassWindow() override;
    void DrawItem(LPDRAWITEMSTRUCT dis) override;

protected:
    DECLARE_MESSAGE_MAP()
};
