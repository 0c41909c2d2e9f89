// CColorPickCtrl: a drop-down list of named colours with swatches; the first
// entry stands for the default colour (0xFFFFFFFF) and the last opens the
// colour dialog for any other. The chosen colour lives in item 0's data.
#pragma once

#include "platform/ui/Afx.h"

class AFX_EXT_CLASS CColorPickCtrl : public CComboBox
{
public:
    CColorPickCtrl() = default;
    ~CColorPickCtrl() override = default;

    COLORREF GetActiveColor();
    void SetActiveColor(COLORREF color);

    static const int kItems = 18;
    static const char* ItemName(int i);
    static COLORREF ItemColor(int i);

    void PreSubclassWindow() override;
    void DrawItem(LPDRAWITEMSTRUCT dis) override;

protected:
    afx_msg BOOL OnSelendok();

    DECLARE_MESSAGE_MAP()
};
