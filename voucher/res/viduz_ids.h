// Resource ids of the voucher library.
#pragma once

#define IDD_PRINTING 3006
#define IDR_PRINTING_AVI 3007
#define IDC_PRINT_CANCEL 2
#define IDC_PRINT_ANIMATE 1035
#define IDC_PRINT_PROGRESS 1009
#define IDC_PRINT_PERCENT 1037
#define IDC_PRINT_WHAT 1038
#define IDC_PRINT_PAGE 1039
