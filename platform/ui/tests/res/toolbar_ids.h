// Ids of the tool bar tests' resources.
#define IDR_MAINBAR 200
#define IDR_NOBITMAP 201
#define IDR_EMPTYBAR 202
#define ID_ORDER_BUY 33001
#define ID_ORDER_SELL 33002
#define ID_ORDER_CANCEL 33003
#define ID_TIP_ONLY 33004
#define ID_TEXT_ONLY 33005
