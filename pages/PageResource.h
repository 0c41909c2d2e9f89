// Dialog templates and control ids of the account pages (res/ListPages.rc).
#pragma once

// ---- templates ----
#define IDD_TODAYORDER 247

// ---- controls shared by the query pages ----
#define IDC_PAGE_REFRESH 1042 // "刷新" / "查询"
#define IDC_PAGE_STARTDATE 1082
#define IDC_PAGE_ENDDATE 1085

// ---- today's orders ----
#define IDC_TODAYORDER_GRID 1035
#define IDC_TODAYORDER_CANCEL 1039
#define IDC_TODAYORDER_PRINT 1040
#define IDC_TODAYORDER_ONLYOPEN 1045

// The grids' context-menu command "刷新".
#define ID_PAGE_MENU_REFRESH 32771
