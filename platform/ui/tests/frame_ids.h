// Resource ids of the frame tests.
#define IDR_TESTFRAME 200
#define IDD_TESTBAR 201
#define ID_TEST_NEW 1200
#define ID_TEST_OTHER 1201
#define ID_TEST_EXIT 1202
#define IDC_TEST_EDIT 1203
