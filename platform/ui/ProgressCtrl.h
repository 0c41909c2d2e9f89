// The framework's progress bar: a CWnd over the layer's "msctls_progress32"
// window whose members send the bar's PBM_ messages.
#pragma once

#include "platform/ui/CommCtrlDefs.h"
#include "platform/ui/Wnd.h"

class PLATFORM_API CProgressCtrl : public CWnd
{
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Each setter returns what was set before.
    void SetRange(short lower, short upper);
    void SetRange32(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    int SetPos(int pos);
    int GetPos() const;
    int OffsetPos(int delta);
    int SetStep(int step);
    int StepIt();
    COLORREF SetBarColor(COLORREF color);
    COLORREF SetBkColor(COLORREF color);
};
