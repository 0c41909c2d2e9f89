// Dialog templates, bitmaps, control ids and menu commands of the quote
// pages (res/QuotePages.rc): the quote table panel and its side panel, the
// day chart page, the market-maker and tick-trade dialogs, the information
// pages and the code keypad.
#pragma once

// ---- quote table panel ----
#define IDD_QUOTETABLE 135
#define IDC_QUOTETABLE_GRID 1046
#define IDB_QUOTEIMAGES 131 // direction images, 15 pixels wide, mask 0xFF00FF

// Context-menu commands of the quote table.
#define ID_QUOTE_REFRESH 32771
#define ID_QUOTE_DECLAREQUEUE 32774
#define ID_QUOTE_MARKETMAKERS 32841
#define ID_QUOTE_TICKTRADES 32842
#define ID_QUOTE_UNWATCH 32843
#define ID_QUOTE_WATCH 32844

// ---- quote side panel ----
#define IDD_QUOTESIDE 158
#define IDC_QUOTEBOARD 1189

// ---- day chart page ----
#define IDD_DAYCHART 140
#define IDC_DAYCHART 1189

// ---- market makers and tick trades ----
#define IDD_MARKETMAKER 145
#define IDD_TICKTRADE 146
#define IDC_QUOTEDLG_GRID 1111

// ---- information pages ----
#define IDD_PRODUCTWEB 137
#define IDC_PRODUCTWEB_BROWSER 1090
#define IDD_STARTUPNOTICE 143
#define IDD_PRODUCTNOTICE 267
#define IDC_NOTICE_BROWSER 1108
#define IDC_NOTICE_SKIPTODAY 1109
#define IDC_NOTICE_CLOSE 1059

// ---- code keypad ----
#define IDD_CODEKEYPAD 235
#define IDC_KEYPAD_EDIT 1010
#define IDC_KEYPAD_LIST 1122
#define IDC_KEYPAD_BACK 1583
#define IDC_KEYPAD_0 1546 // "0"-"9": 1546-1555
#define IDC_KEYPAD_A 1565 // "A"; "B"-"J" 1556-1564; "K"-"Z" 1566-1581
