// Ids of the report tool bar test's resources.
#pragma once

#define ID_TEST_FIND 32801
#define ID_TEST_SORT 32802
#define ID_TEST_BARE 32803
#define ID_TEST_NOSTRING 32804
#define IDR_TEST_DROPMENU 701
#define ID_TEST_MENU_CODE 32811
#define ID_TEST_MENU_NAME 32812
#define ID_TEST_MENU_OTHER 32813
