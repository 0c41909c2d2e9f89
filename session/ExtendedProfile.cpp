/*
 * Loads optional settings from a profile file into globals and applies two of them: replacement
 * captions for dialogs and the unit of reminder times. LoadExtendedProfile fills everything in one
 * pass and, when there are aliases, registers RelabelChildWindow so that dialogs swap their static
 * texts. GetAliasText offers the same lookup to other code. CheckAnnouncementDay has to run after
 * the load, because both write g_bShowAnnouncement and the later one wins.
 */
#include "session/ExtendedProfile.h"

#include <cstring>
#include <ctime>

#include "controls/FlexDialog.h"
#include "controls/GridCtrl.h"
#include "platform/core/Ini.h"
#include "platform/core/NumParse.h"
#include "records/Configure.h"
#include "records/StringFunc.h"
#include "session/ProgramFolders.h"

// Kept as one text, "key,alias|key,alias", which FindAlias searches; '|' and ',' are therefore
// separators and cannot be part of a key or alias.
CString g_strAliasDict;
CString g_strTabOrder;
volatile LONG g_bShowAnnouncement = 0;
LONG g_nExtHisQueryDay = 0;
LONG g_nExtOrderMode = 0;
LONG g_nExtCheckMM = 0;
LONG g_nExtWtslbztssj = 0;
LONG g_nExtWtwcjtssj = 0;
LONG g_nExtTimeMode = 0;
LONG g_nExtCheckBzbh = 0;
LONG g_nExtXyRowCount = 0;
LONG g_nExtRgsgms = 0;
LONG g_nExtAes = 0;
CString g_strMmHtml;
CString g_strBzbhUrl;
CString g_strFstHtml;
CString g_strDeliveryTime;
CFixRecord g_recDeliveryDates;
CString g_strQuoteDetailLayout, g_strQuoteAskLayout, g_strQuoteBidLayout;
CString g_strMakerQuoteLayout1, g_strMakerQuoteLayout2, g_strMakerQuoteLayout31,
    g_strMakerQuoteLayout32;
CString g_strDayChartInfoFields;

namespace
{
// The row with tag 0 ends the table. The loader fills only 2007 and 1526 of each row.
const tagFIXHEADERINFO kDeliveryDates[] = {{2007, "GQDM", "C8", 0},
                                           {1526, "JGRQ", "C8", 0},
                                           {1605, "LTSL", "N1", 0},
                                           {1722, "JGSL", "N1", 0},
                                           {0, "", "", 0}};

CString ReadText(const char* file, const char* section, const char* key, DWORD size)
{
    // The size includes the terminating zero, so a value of up to size - 1 characters fits and a
    // longer one is cut. A missing key gives empty text, which means that loading again also
    // clears settings no longer in the file.
    std::string buffer(size, '\0');
    DWORD n = GetPrivateProfileString(section, key, "", buffer.data(), size, file);
    return CString(buffer.data(), (int)n);
}

LONG ReadNumber(const char* file, const char* key)
{
    return DecimalAtol(ReadText(file, "SYSTEM", key, 1024));
}

// The alias of a key in the dictionary, or -1 when it has none.
int FindAlias(const char* text, CString& alias)
{
    if (!text || !*text || g_strAliasDict.IsEmpty())
        return -1;
    int at = FindSubSubString(g_strAliasDict, '|', ',', 0, text);
    if (at < 0)
        return -1;
    // The index found selects the '|' item and 1 its second ',' field: in "Buy,Bid|Sell,Ask" the
    // key "Sell" is item 1 and gives "Ask".
    alias = GetSubSubString(g_strAliasDict, '|', at, ',', 1);
    return at;
}
} // namespace

void LoadExtendedProfile()
{
    CString file = GetTempProfilePath();
    // The grid control is given the same file name, so it has to be set before grids look up
    // settings of their own.
    CGridCtrl::SetExtendProfileName(file);

    g_strAliasDict.Empty();
    char keys[4096] = {};
    // A null key name makes the call return all key names of the section, each ended by a zero,
    // with an empty name after the last. The loop below steps over them by length plus one and n
    // bounds it.
    DWORD n = file.IsEmpty() ? 0 : GetPrivateProfileString("ALIAS", nullptr, "", keys, sizeof keys, file);
    for (const char* key = keys; key < keys + n && *key; key += strlen(key) + 1)
    {
        CString value = ReadText(file, "ALIAS", key, 1024);
        if (value.IsEmpty())
            continue;
        if (!g_strAliasDict.IsEmpty())
            g_strAliasDict += '|';
        g_strAliasDict += key;
        g_strAliasDict += ',';
        g_strAliasDict += value;
    }
    // Registered only when there is something to replace. Should a later load leave the dictionary
    // empty, FindAlias returns -1 and captions stay as they are.
    if (!g_strAliasDict.IsEmpty())
        CFlexDialog::SetEnumChildFunctor(RelabelChildWindow);

    g_strQuoteDetailLayout = ReadText(file, "QUOTESCRIPT", "HQXX", 4096);
    g_strQuoteAskLayout = ReadText(file, "QUOTESCRIPT", "MCBJ", 4096);
    g_strQuoteBidLayout = ReadText(file, "QUOTESCRIPT", "MRBJ", 4096);
    g_strMakerQuoteLayout1 = ReadText(file, "QUOTESCRIPT", "MMP1", 4096);
    g_strMakerQuoteLayout2 = ReadText(file, "QUOTESCRIPT", "MMP2", 4096);
    g_strMakerQuoteLayout31 = ReadText(file, "QUOTESCRIPT", "MMP31", 4096);
    g_strMakerQuoteLayout32 = ReadText(file, "QUOTESCRIPT", "MMP32", 4096);
    g_strDayChartInfoFields = ReadText(file, "KLINE", "DAY", 4096);

    g_nExtHisQueryDay = ReadNumber(file, "HISQUERYDAY");
    g_nExtOrderMode = ReadNumber(file, "ORDERMODE");
    g_nExtCheckMM = ReadNumber(file, "CheckMM");
    g_bShowAnnouncement = ReadNumber(file, "GGXXXS");
    g_nExtWtslbztssj = ReadNumber(file, "WTSLBZTSSJ");
    g_nExtWtwcjtssj = ReadNumber(file, "WTWCJTSSJ");
    g_nExtTimeMode = ReadNumber(file, "TIMEMODE");
    g_nExtCheckBzbh = ReadNumber(file, "CheckBZBH");
    g_nExtXyRowCount = ReadNumber(file, "XYROWCOUNT");
    g_nExtRgsgms = ReadNumber(file, "RGSGMS");
    g_nExtAes = ReadNumber(file, "AES");
    g_strTabOrder = ReadText(file, "SYSTEM", "TABORDER", 1024);
    g_strMmHtml = ReadText(file, "SYSTEM", "MMHTML", 1024);
    g_strBzbhUrl = ReadText(file, "SYSTEM", "BZBHURL", 1024);
    g_strFstHtml = ReadText(file, "SYSTEM", "FSTHTML", 1024);
    g_strDeliveryTime = ReadText(file, "SYSTEM", "Deliverytime", 4096);

    // The text is a list such as "A1|20300105,A2|20300210", which makes two rows with the code in
    // 2007 and the date in 1526. When it is empty the table is not created or touched here.
    if (!g_strDeliveryTime.IsEmpty())
    {
        CStringArray pieces;
        SplitAtChar(g_strDeliveryTime, ',', pieces);
        g_recDeliveryDates.Create(kDeliveryDates);
        for (int i = 0; i < pieces.GetSize(); ++i)
        {
            // A piece without '|' has no second part to store and is skipped before a row is
            // appended for it.
            if (pieces[i].Find('|') < 0)
                continue;
            CStringArray parts;
            SplitAtChar(pieces[i], '|', parts);
            int row = g_recDeliveryDates.GetMemRecord()->Append(nullptr, true);
            if (row < 0)
                break;
            g_recDeliveryDates.Set(2007, (const char*)parts[0], row);
            g_recDeliveryDates.Set(1526, (const char*)parts[1], row);
        }
    }
}

// Only windows of class Static are relabelled, so the contents of edit fields and the captions of
// buttons stay untouched even if they equal a key. The result is TRUE on each path, whether or not
// the text was changed.
BOOL RelabelChildWindow(HWND window, HWND dialog)
{
    (void)dialog;
    char className[64] = {};
    if (!window || GetClassName(window, className, sizeof className) <= 0 ||
        strcasecmp(className, "Static") != 0)
        return TRUE;
    char text[1024] = {};
    if (GetWindowText(window, text, sizeof text) <= 0)
        return TRUE;
    CString alias;
    if (FindAlias(text, alias) >= 0)
        SetWindowText(window, alias);
    return TRUE;
}

// Text without an alias comes back unchanged, so callers can pass any caption through without
// testing first.
CString GetAliasText(const char* text)
{
    CString alias;
    if (FindAlias(text, alias) >= 0)
        return alias;
    return CString(text);
}

void CheckAnnouncementDay()
{
    time_t now = time(nullptr);
    struct tm local = {};
    localtime_r(&now, &local);
    char today[16];
    strftime(today, sizeof today, "%Y%m%d", &local);
    CString last = ReadConfigure("SYSTEM", "LASTDAY", "");
    // With no day stored, the value loaded from GGXXXS stays in force. Otherwise it is replaced: 0
    // when the stored day is today's local date, 1 for any other day.
    if (last.IsEmpty())
        return;
    last.TrimRight();
    g_bShowAnnouncement = last == today ? 0 : 1;
}

// A positive extended value takes precedence; it counts as seconds when TIMEMODE is nonzero and as
// minutes otherwise. So 5 gives 5 or 300, while an extended value of 0 with 3 private minutes
// gives 180.
LONG ResolveReminderSeconds(LONG extendedValue, LONG privateMinutes)
{
    if (extendedValue > 0)
        return g_nExtTimeMode ? extendedValue : extendedValue * 60;
    return privateMinutes * 60;
}
