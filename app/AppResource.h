// Resource ids of the program: its dialogs, controls, icon and strings.
#pragma once

// Dialogs.
#define IDD_ABOUTBOX 100
#define IDD_MAINTRADE 102
#define IDD_LOGIN 133
#define IDD_LOGINPROGRESS 142
#define IDD_STATUSBAR 172
#define IDD_EMPTYPAGE 300

// The program's icon.
#define IDR_MAINFRAME 128
// The text of the about item of the system menu.
#define IDS_ABOUTBOX 101

// About dialog: the program title.
#define IDC_ABOUT_TITLE 1054

// Login dialog.
#define IDC_LOGIN_PASSWORD 1010
#define IDC_LOGIN_SERVER 1028
#define IDC_LOGIN_SETTINGS 1031
#define IDC_LOGIN_FORGOT 1032
#define IDC_LOGIN_ACCOUNT 1043
#define IDC_LOGIN_REMEMBER 1044
#define IDC_LOGIN_HIDE 1045
#define IDC_LOGIN_SEPARATOR 1051
#define IDC_LOGIN_PROMPT 1054
#define IDC_LOGIN_SPEEDTEST 1096
#define IDC_LOGIN_CAPTCHA_LABEL 1614
#define IDC_LOGIN_CAPTCHA_INPUT 1615
#define IDC_LOGIN_CAPTCHA_PICTURE 1617
#define IDC_LOGIN_CAPTCHA_NEW 1618

// Login progress window.
#define IDC_PROGRESS_BAR 1006
#define IDC_PROGRESS_TEXT 1054
#define IDC_PROGRESS_TIME 1056

// Main window.
#define IDC_MAIN_PAGETABS 1001
#define IDC_MAIN_CATEGORYTABS 1002
#define IDC_MAIN_SPLITTER 1051
#define IDC_MAIN_TREE 1153

// Status bar.
#define IDC_STATUS_TOPLINE 1051
#define IDC_STATUS_SERVER 1057
#define IDC_STATUS_CUSTOMER 1061
#define IDC_STATUS_FUNDS 1089
#define IDC_STATUS_MESSAGE 1049
#define IDC_STATUS_CLOCK 1056

// Tool strip: its template, the buttons' frame template and pictures.
#define IDD_TOOLSTRIP 246
#define IDB_TOOLFRAME 138
#define IDB_TOOL_PASSWORD 120
#define IDB_TOOL_SETTINGS 121
#define IDB_TOOL_UPGRADE 122
#define IDB_TOOL_EXIT 125
#define IDB_TOOL_ABOUT 126
#define IDB_TOOL_PROMO 127
#define IDB_TOOL_LOCK 129
#define IDB_TOOL_HIDEAREA 152
// The trade tree's two images.
#define IDB_TREEIMAGES 158
