// Ids of the round-trip sample script.
#define IDD_SAMPLE 130
#define IDD_PLAIN 131
#define IDD_COMBOS 132
#define IDD_HIDDEN 133
#define IDC_NAME 1001
#define IDC_AGREE 1002
#define IDC_KIND 1003
#define IDC_LIST 1004
#define IDC_SPIN 1005
#define IDC_GROUP 1006
#define IDC_ICON 1007
#define IDR_MAINMENU 140
#define IDR_ACCEL 141
#define IDB_SAMPLE 100
#define IDB_PAL8 101
#define IDI_SAMPLE 112
#define IDC_HANDCUR 120
#define IDR_BEEP 108
#define IDR_TOOLBAR 150
#define ID_FILE_OPEN 32771
#define ID_FILE_EXIT 32772
#define ID_VIEW_GRID 32773
#define IDS_HELLO 2000
#define IDS_SECOND 2001
// Strings are grouped in blocks of 16 ids: 2000 to 2015 is one, so 2017 falls in the next.
#define IDS_LONG 2017
#if 0
// Skipped; honouring this line would move IDS_HELLO away from 2000.
#define IDS_HELLO 9999
#endif
#ifdef NOT_DEFINED_ANYWHERE
#error this part is skipped
#endif
