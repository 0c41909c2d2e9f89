/*
 * Apart from Create, each member sends one synchronous message to the bar's window, which holds
 * the range, position, step and colours, so Create must succeed first.
 */
#include "platform/ui/ProgressCtrl.h"

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(PROGRESS_CLASS, nullptr, style, rect, parent, id);
}

void CProgressCtrl::SetRange(short lower, short upper)
{
    // Both limits share one LPARAM as 16-bit halves, lower in the low word: 0 and 100 give
    // 0x00640000.
    SendMessage(PBM_SETRANGE, 0, MAKELONG(lower, upper));
}

void CProgressCtrl::SetRange32(int lower, int upper)
{
    SendMessage(PBM_SETRANGE32, (WPARAM)lower, (LPARAM)upper);
}

void CProgressCtrl::GetRange(int& lower, int& upper) const
{
    PBRANGE r{};
    // TRUE only picks which limit is returned; that result is dropped because r receives both.
    SendMessage(PBM_GETRANGE, TRUE, (LPARAM)&r);
    lower = r.iLow;
    upper = r.iHigh;
}

int CProgressCtrl::SetPos(int pos)
{
    return (int)SendMessage(PBM_SETPOS, (WPARAM)pos);
}

int CProgressCtrl::GetPos() const
{
    return (int)SendMessage(PBM_GETPOS);
}

int CProgressCtrl::OffsetPos(int delta)
{
    return (int)SendMessage(PBM_DELTAPOS, (WPARAM)delta);
}

int CProgressCtrl::SetStep(int step)
{
    return (int)SendMessage(PBM_SETSTEP, (WPARAM)step);
}

int CProgressCtrl::StepIt()
{
    return (int)SendMessage(PBM_STEPIT);
}

COLORREF CProgressCtrl::SetBarColor(COLORREF color)
{
    // Colours travel in LPARAM, unlike positions and steps.
    return (COLORREF)SendMessage(PBM_SETBARCOLOR, 0, (LPARAM)color);
}

COLORREF CProgressCtrl::SetBkColor(COLORREF color)
{
    return (COLORREF)SendMessage(PBM_SETBKCOLOR, 0, (LPARAM)color);
}
