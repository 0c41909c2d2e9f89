// Text, date and number helpers that the main window and many pages share.
#pragma once

#include <ctime>

#include "platform/core/CString.h"
#include "platform/core/Collections.h"
#include "platform/ui/Afx.h"
#include "platform/ui/CommCtrl.h"

// Decimals to show for prices of a price step: 0 for steps of 0.999 and
// more; else 1 to 4 (the multiplications by 10 after which it first reaches
// 0.9999); 2 when it never does.
int GetPriceDecimals(double step);
// Appends the non-empty pieces between any of the separator characters
// (the array is not emptied first); returns how many were appended.
int SplitString(const char* text, const char* separators, CStringArray& pieces);
// Year, month, day and optional hour, minute, second separated by any of
// "-/.: " as local time; FALSE with fewer than three numbers or an invalid
// date.
BOOL ParseDateTime(const char* text, time_t* result);
// Moves t by n working days (Monday to Friday); nothing for n = 0.
void AddWorkingDays(time_t* t, int n);
// The application value (lParam) of a tab item; 0 when it has none.
LPARAM GetTabItemData(HWND tab, int item);
// Inserts ',' between groups of three digits of the integer part, in place
// (a leading '-' stays in front). size is the buffer's size. -1 (text
// unchanged) for an empty text, one of 260 characters or more, or when the
// text with its commas would not fit; 1 otherwise, *start set to the text.
int InsertThousandsSeparators(char* text, int size, char** start);
