// The notifications a tool bar sends its owner while the user rearranges
// its buttons (an adjustable bar, CCS_ADJUSTABLE): the start and end of the
// adjustment, the questions whether a button may go in or out, the buttons
// the user may choose from, a button dragged, the reset and help buttons and
// a change made.
#pragma once

#include "platform/ui/ToolBarDefs.h"

// NMHDR: the adjustment starts (the owner saves the buttons) and ends.
#define TBN_BEGINADJUST (TBN_FIRST - 3)
#define TBN_ENDADJUST (TBN_FIRST - 4)
// NMTOOLBAR (iItem: the index): TRUE lets a button go in before / out at it.
#define TBN_QUERYINSERT (TBN_FIRST - 6)
#define TBN_QUERYDELETE (TBN_FIRST - 7)
// NMTOOLBAR: the owner fills tbButton and pszText (cchText long) with the
// iItem'th button the user may choose from and answers TRUE, FALSE after
// the last.
#define TBN_GETBUTTONINFOA (TBN_FIRST - 0)
#define TBN_GETBUTTONINFO TBN_GETBUTTONINFOA
// NMTOOLBAR (iItem: the command): a button is dragged and dropped.
#define TBN_BEGINDRAG (TBN_FIRST - 1)
#define TBN_ENDDRAG (TBN_FIRST - 2)
// NMTBCUSTOMIZEDLG: the reset button; the owner puts the buttons back.
#define TBN_RESET (TBN_FIRST - 5)
// NMHDR: the buttons changed.
#define TBN_TOOLBARCHANGE (TBN_FIRST - 8)
// NMHDR: the help button.
#define TBN_CUSTHELP (TBN_FIRST - 9)
// NMTBCUSTOMIZEDLG: the choosing starts; TBNRF_HIDEHELP hides the help button.
#define TBN_INITCUSTOMIZE (TBN_FIRST - 23)
#define TBNRF_HIDEHELP 0x00000001
#define TBNRF_ENDCUSTOMIZE 0x00000002

struct NMTBCUSTOMIZEDLG
{
    NMHDR hdr;
    HWND hDlg; // the window the user chooses in
};
typedef NMTBCUSTOMIZEDLG* LPNMTBCUSTOMIZEDLG;
