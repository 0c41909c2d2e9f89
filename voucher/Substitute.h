// Replaces a variable's name in a text by its value, written either between
// '%' signs or as a whole word, never inside a longer word: a name touching
// a letter, a digit or '_' (ASCII only; a double-byte character is none of
// them) is left alone. An inserted value is never searched again.
#pragma once

#include <ctime>
#include <vector>

#include "platform/core/CString.h"

class CReportVariable;

// Replaces every free-standing "%name%"; returns a copy of the result.
CString SubstitutePercentName(CString& text, const char* name, const char* value);
// Replaces every free-standing occurrence of word.
CString SubstituteWord(CString& text, const char* word, const char* value);
// SubstitutePercentName, then SubstituteWord.
CString SubstituteVariable(CString& text, const char* name, const char* value);
// Every variable's "%name%" form first, then every bare name, in list
// order; each value padded to its variable's Length.
CString SubstituteVariables(CString& text, const std::vector<CReportVariable*>& variables);
// The date and time codes of a header or footer at the local time given:
// "&D" the date as 2024年05月06日, "&d" as 2024.05.06, "&T" the time as
// 13:04:05 and "&t" as 01:04:05 PM.
void SubstituteDateCodes(CString& text, const struct tm& local);
// The value padded as a Length of n asks: n > 0 right-aligns it in n
// characters, n < 0 left-aligns it in -n; a shorter width leaves it as is.
CString PadValue(const char* value, long length);
