// The extended profile: an INI text shipped inside the alias settings file,
// unpacked at start-up into the temporary profile and read once by
// LoadExtendedProfile, with the relabelling dictionary of [ALIAS].
#pragma once

#include "platform/core/CString.h"
#include "platform/ui/Afx.h"
#include "records/FixRecord.h"

// [ALIAS] pairs: key ',' alias, pairs joined by '|'.
extern CString g_strAliasDict;
extern CString g_strTabOrder;          // [SYSTEM] TABORDER
extern volatile LONG g_bShowAnnouncement; // [SYSTEM] GGXXXS, see CheckAnnouncementDay
// [SYSTEM] integers (decimal leading digits; empty 0).
extern LONG g_nExtHisQueryDay; // HISQUERYDAY: longest history span in days, 0 no limit
extern LONG g_nExtOrderMode;   // ORDERMODE: above 0 sorts products by issue date
extern LONG g_nExtCheckMM;     // CheckMM
extern LONG g_nExtWtslbztssj;  // WTSLBZTSSJ
extern LONG g_nExtWtwcjtssj;   // WTWCJTSSJ
extern LONG g_nExtTimeMode;    // TIMEMODE
extern LONG g_nExtCheckBzbh;   // CheckBZBH
extern LONG g_nExtXyRowCount;  // XYROWCOUNT: page size of the agreement boards
extern LONG g_nExtRgsgms;      // RGSGMS
extern LONG g_nExtAes;         // AES: 3 enciphered passwords
// [SYSTEM] texts.
extern CString g_strMmHtml;       // MMHTML
extern CString g_strBzbhUrl;      // BZBHURL
extern CString g_strFstHtml;      // FSTHTML
extern CString g_strDeliveryTime; // Deliverytime
// Delivery dates per product from Deliverytime: 2007 GQDM, 1526 JGRQ,
// 1605 LTSL, 1722 JGSL.
extern CFixRecord g_recDeliveryDates;
// [QUOTESCRIPT] layouts and [KLINE] DAY, kept for the pages' setters, to
// which the application hands them after loading (an empty text keeps the
// built-in layout): HQXX, MCBJ, MRBJ, MMP1, MMP2, MMP31, MMP32, DAY.
extern CString g_strQuoteDetailLayout, g_strQuoteAskLayout, g_strQuoteBidLayout;
extern CString g_strMakerQuoteLayout1, g_strMakerQuoteLayout2, g_strMakerQuoteLayout31,
    g_strMakerQuoteLayout32;
extern CString g_strDayChartInfoFields;

// Reads the temporary profile (GetTempProfilePath): tells the grids to take
// their extended settings from it, builds the alias dictionary (installing
// RelabelChildWindow when it has pairs), and reads the values above.
void LoadExtendedProfile();
// Relabels a "Static" child whose text is an alias key; TRUE (continue).
BOOL RelabelChildWindow(HWND window, HWND dialog);
// The alias of the text, else the text itself.
CString GetAliasText(const char* text);
// Sets g_bShowAnnouncement from [SYSTEM] LASTDAY: 0 when it is today
// ("%Y%m%d"), 1 when another day; unchanged when empty.
void CheckAnnouncementDay();
// Seconds of a reminder delay: the extended value when above 0 (minutes,
// or seconds when TIMEMODE is set), else the private value × 60.
LONG ResolveReminderSeconds(LONG extendedValue, LONG privateMinutes);
