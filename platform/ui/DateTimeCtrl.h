// The framework's date-time picker (CDateTimeCtrl) over "SysDateTimePick32",
// and DDX_DateTimeCtrl.
#pragma once

#include "platform/ui/AfxTime.h"
#include "platform/ui/CommCtrlDefs.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Wnd.h"

class PLATFORM_API CDateTimeCtrl : public CWnd
{
    DECLARE_DYNAMIC(CDateTimeCtrl)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // GDT_VALID with the time, or GDT_NONE (a DTS_SHOWNONE picker left
    // unchecked).
    DWORD GetTime(SYSTEMTIME* st) const
    {
        return (DWORD)SendMessage(DTM_GETSYSTEMTIME, 0, (LPARAM)st);
    }
    DWORD GetTime(CTime& t) const;
    // Null clears a DTS_SHOWNONE picker.
    BOOL SetTime(const SYSTEMTIME* st)
    {
        return (BOOL)SendMessage(DTM_SETSYSTEMTIME, st ? GDT_VALID : GDT_NONE, (LPARAM)st);
    }
    BOOL SetTime(const CTime* t);
    BOOL SetTime(const CTime& t) { return SetTime(&t); }
    // Either bound may be null (no limit on that side).
    BOOL SetRange(const CTime* minT, const CTime* maxT);
    DWORD GetRange(CTime* minT, CTime* maxT) const;
    // The drop-down calendar while it is shown, else null.
    CWnd* GetMonthCalCtrl() const { return CWnd::FromHandle((HWND)SendMessage(DTM_GETMONTHCAL)); }
};

// The picker's time into a CTime and back; an unchecked DTS_SHOWNONE picker
// gives a CTime of 0.
PLATFORM_API void DDX_DateTimeCtrl(CDataExchange* dx, int id, CTime& value);
