// Resource numbers of the bar controls' tests.
#pragma once

#define IDR_FLEXBAR 300
#define IDB_BAR_HOT 301
#define IDB_BAR_DISABLED 302
#define ID_BAR_BUY 32801
#define ID_BAR_SELL 32802
#define ID_BAR_CANCEL 32803
#define ID_BAR_ENDS_IN_LF 32804
