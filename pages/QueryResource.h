// Dialog templates and control ids of the holdings, trades, funds, history
// and bank-transfer pages and of the funds bar (res/QueryPages.rc,
// res/FundPages.rc). The ids shared by every query page are in
// PageResource.h.
#pragma once

#include "pages/PageResource.h"

// ---- templates ----
#define IDD_HOLDING 249
#define IDD_HOLDINGDETAIL 155
#define IDD_TODAYTRADE 156
#define IDD_HISTORYTRADE 144
#define IDD_FUNDDETAIL 188
#define IDD_ASSET 265
#define IDD_FIXEDFEE 147
#define IDD_FUNDSBAR 251
#define IDD_HISTORYORDER 264
#define IDD_ORDERLIST 263
#define IDD_BANKTRANSFER 151
#define IDD_TRANSFERRECORD 152
#define IDD_RECHARGE 270
#define IDD_PAYPROVIDER 272

// ---- holdings and holding details ----
#define IDC_HOLDING_GRID 1031
#define IDC_HOLDING_DELIVERY 1043
#define IDC_HOLDING_DETAIL 1044
#define IDC_HOLDINGDETAIL_GRID 1147

// ---- trades ----
#define IDC_TODAYTRADE_GRID 1019
#define IDC_DATEPAGE_GRID 1154 // history trades and fund details
#define IDC_HISTORYTRADE_TOTAL 1043
#define IDC_HISTORYTRADE_TOTALTEXT 1148

// ---- assets and fixed fees ----
#define IDC_ASSET_GRID 1128
#define IDC_FIXEDFEE_GRID 1112

// ---- bitmaps ----
// Every resource script of the program is merged into the one executable,
// so the same type and id in two scripts would find one and the same
// resource. The bitmaps of these pages take ids from a block of their own,
// 26000 to 26999, apart from the main program's (app/) and the other page
// groups'.
#define IDB_FUNDSBAR_REFRESH 26127 // the funds bar's refresh button, mask 0xFF00FF, one frame

// ---- funds bar ----
#define IDC_FUNDSBAR_BALANCE_LABEL 1005
#define IDC_FUNDSBAR_BALANCE 1167
#define IDC_FUNDSBAR_AVAILABLE_LABEL 1089
#define IDC_FUNDSBAR_AVAILABLE 1014
#define IDC_FUNDSBAR_PREVIOUS_LABEL 1010
#define IDC_FUNDSBAR_PREVIOUS 1180
#define IDC_FUNDSBAR_MARKET_LABEL 1011
#define IDC_FUNDSBAR_MARKET 1181
#define IDC_FUNDSBAR_ASSETS_LABEL 1012
#define IDC_FUNDSBAR_ASSETS 1182
#define IDC_FUNDSBAR_FILLER 1051

// ---- history orders and the order list ----
#define IDC_HISTORYORDER_GRID 1035
#define IDC_HISTORYORDER_TRADEDONLY 1045
#define IDC_HISTORYORDER_PRINT 1040
#define IDC_ORDERLIST_GRID 1590

// ---- bank transfer panel and transfer records ----
#define IDC_BANK_KIND 1054
#define IDC_BANK_CURRENCY 1169
#define IDC_BANK_WITHDRAWABLE 1170
#define IDC_BANK_BANK 1171
#define IDC_BANK_ACCOUNT 1172
#define IDC_BANK_BALANCE 1173
#define IDC_BANK_AMOUNT 1174
#define IDC_BANK_BANKPASSWORD 1175
#define IDC_BANK_TRADEPASSWORD 1176
#define IDC_BANK_AMOUNT_LABEL 1177
#define IDC_BANK_BANKPASSWORD_LABEL 1178
#define IDC_BANK_TRADEPASSWORD_LABEL 1179
#define IDC_TRANSFERRECORD_GRID 1180

// ---- recharge and payment web pages ----
#define IDC_WEBPAGE_BROWSER 1090
#define IDC_RECHARGE_OUTSIDE 1158
#define IDC_RECHARGE_NOTE 1159
