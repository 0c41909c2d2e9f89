// Messages, styles and notification structures of the common controls the
// layer provides beyond the basic ones: progress bar, up-down, hot-key,
// date-time picker and the scroll bar control.
#pragma once

#include "platform/ui/ControlDefs.h"

// Gives the class names, styles, message numbers and notification structures that a control and
// its users must agree on; there is no code here. Message numbers are unique only within one
// control: WM_USER + 1 is both PBM_SETRANGE and HKM_SETHOTKEY, and 0x1001 both DTM_GETSYSTEMTIME
// and MCM_GETCURSEL. A message therefore means something only together with the class of the
// window it is sent to.
#define PROGRESS_CLASS "msctls_progress32"
#define UPDOWN_CLASS "msctls_updown32"
#define HOTKEY_CLASS "msctls_hotkey32"
#define DATETIMEPICK_CLASS "SysDateTimePick32"
#define MONTHCAL_CLASS "SysMonthCal32"

// Unsigned, so the codes below wrap round from zero: NM_CLICK is 0xFFFFFFFE. Compare them with an
// unsigned code.
#define NM_FIRST 0u
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RETURN (NM_FIRST - 4)
#define NM_RCLICK (NM_FIRST - 5)
#define NM_SETFOCUS (NM_FIRST - 7)
#define NM_KILLFOCUS (NM_FIRST - 8)
#define NM_CUSTOMDRAW (NM_FIRST - 12)

// ---- progress ----
#define PBS_SMOOTH 0x01
#define PBS_VERTICAL 0x04
#define PBM_SETRANGE (WM_USER + 1)
#define PBM_SETPOS (WM_USER + 2)
#define PBM_DELTAPOS (WM_USER + 3)
#define PBM_SETSTEP (WM_USER + 4)
#define PBM_STEPIT (WM_USER + 5)
// Takes the two limits as full integers, where PBM_SETRANGE packs both into one parameter as
// 16-bit halves.
#define PBM_SETRANGE32 (WM_USER + 6)
#define PBM_GETRANGE (WM_USER + 7)
#define PBM_GETPOS (WM_USER + 8)
#define PBM_SETBARCOLOR (WM_USER + 9)
// Lies outside the WM_USER run of the other progress bar messages.
#define PBM_SETBKCOLOR 0x2001
struct PBRANGE
{
    int iLow;
    int iHigh;
};

// ---- up-down ----
#define UDS_WRAP 0x0001
#define UDS_SETBUDDYINT 0x0002
#define UDS_ALIGNRIGHT 0x0004
#define UDS_ALIGNLEFT 0x0008
#define UDS_AUTOBUDDY 0x0010
#define UDS_ARROWKEYS 0x0020
#define UDS_HORZ 0x0040
#define UDS_NOTHOUSANDS 0x0080
#define UDM_SETRANGE (WM_USER + 101)
#define UDM_GETRANGE (WM_USER + 102)
#define UDM_SETPOS (WM_USER + 103)
#define UDM_GETPOS (WM_USER + 104)
#define UDM_SETBUDDY (WM_USER + 105)
#define UDM_GETBUDDY (WM_USER + 106)
#define UDM_SETACCEL (WM_USER + 107)
#define UDM_GETACCEL (WM_USER + 108)
#define UDM_SETBASE (WM_USER + 109)
#define UDM_GETBASE (WM_USER + 110)
#define UDM_SETRANGE32 (WM_USER + 111)
#define UDM_GETRANGE32 (WM_USER + 112)
#define UDM_SETPOS32 (WM_USER + 113)
#define UDM_GETPOS32 (WM_USER + 114)
#define UDN_FIRST (0U - 721)
// Wraps like the NM_ codes, to 0xFFFFFD2E.
#define UDN_DELTAPOS (UDN_FIRST - 1)
struct NMUPDOWN
{
    // The header comes first because WM_NOTIFY passes an NMHDR pointer, which the handler casts to
    // this structure.
    NMHDR hdr;
    int iPos;
    int iDelta;
};
typedef NMUPDOWN* LPNMUPDOWN;

// ---- hot-key ----
#define HOTKEYF_SHIFT 0x01
#define HOTKEYF_CONTROL 0x02
#define HOTKEYF_ALT 0x04
#define HOTKEYF_EXT 0x08
#define HKM_SETHOTKEY (WM_USER + 1)
#define HKM_GETHOTKEY (WM_USER + 2)
#define HKM_SETRULES (WM_USER + 3)

// ---- date-time picker ----
#define DTS_UPDOWN 0x0001
#define DTS_SHOWNONE 0x0002
// Zero, so it cannot be tested with &; it is the format when neither of the other two is set.
#define DTS_SHORTDATEFORMAT 0x0000
#define DTS_LONGDATEFORMAT 0x0004
// Contains the DTS_UPDOWN bit, so test for the whole value and not for any common bit.
#define DTS_TIMEFORMAT 0x0009
#define DTS_RIGHTALIGN 0x0020
#define DTM_FIRST 0x1000
#define DTM_GETSYSTEMTIME (DTM_FIRST + 1)
#define DTM_SETSYSTEMTIME (DTM_FIRST + 2)
#define DTM_GETRANGE (DTM_FIRST + 3)
#define DTM_SETRANGE (DTM_FIRST + 4)
#define DTM_SETFORMAT (DTM_FIRST + 5)
#define DTM_GETMONTHCAL (DTM_FIRST + 8)
#define GDT_ERROR (-1)
#define GDT_VALID 0
#define GDT_NONE 1
#define GDTR_MIN 0x0001
#define GDTR_MAX 0x0002
#define DTN_FIRST (0U - 760)
#define DTN_DATETIMECHANGE (DTN_FIRST + 1)
#define DTN_DROPDOWN (DTN_FIRST + 2)
#define DTN_CLOSEUP (DTN_FIRST + 3)
struct NMDATETIMECHANGE
{
    NMHDR nmhdr;
    // GDT_VALID or GDT_NONE; with GDT_NONE there is no date in st.
    DWORD dwFlags;
    SYSTEMTIME st;
};
typedef NMDATETIMECHANGE* LPNMDATETIMECHANGE;

// ---- month calendar (the date-time picker's drop-down) ----
#define MCM_FIRST 0x1000
#define MCM_GETCURSEL (MCM_FIRST + 1)
#define MCM_SETCURSEL (MCM_FIRST + 2)
#define MCM_GETMINREQRECT (MCM_FIRST + 9)
#define MCM_GETTODAY (MCM_FIRST + 13)
#define MCM_HITTEST (MCM_FIRST + 14)
#define MCHT_NOWHERE 0x00000000
#define MCHT_TITLE 0x00010000
#define MCHT_CALENDAR 0x00020000
// Has the bits of both MCHT_TITLE and MCHT_CALENDAR, so a hit must be compared as a whole and not
// by a single bit.
#define MCHT_TODAYLINK 0x00030000
#define MCHT_NEXT 0x01000000
#define MCHT_PREV 0x02000000
// Area, direction and part number combined, here 0x01010003.
#define MCHT_TITLEBTNNEXT (MCHT_TITLE | MCHT_NEXT | 0x0003)
#define MCHT_TITLEBTNPREV (MCHT_TITLE | MCHT_PREV | 0x0003)
#define MCHT_CALENDARDATE (MCHT_CALENDAR | 0x0001)
#define MCHT_CALENDARDAY (MCHT_CALENDAR | 0x0002)
// The caller fills in cbSize and pt; the calendar answers in uHit and st.
struct MCHITTESTINFO
{
    UINT cbSize;
    POINT pt;
    UINT uHit;
    SYSTEMTIME st;
};

// ---- scroll bar control ----
#define SBS_HORZ 0x0000L
#define SBS_VERT 0x0001L
#define SBM_SETPOS 0x00E0
#define SBM_GETPOS 0x00E1
#define SBM_SETRANGE 0x00E2
#define SBM_SETRANGEREDRAW 0x00E6
#define SBM_GETRANGE 0x00E3
#define SBM_ENABLE_ARROWS 0x00E4
#define SBM_SETSCROLLINFO 0x00E9
#define SBM_GETSCROLLINFO 0x00EA
