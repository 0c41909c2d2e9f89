// Entry look-ups of the dictionary strings of the enum controls, and their
// spin keys.
#pragma once

#include <string>

#include "platform/core/CString.h"
#include "platform/core/WinTypes.h"

// Sub-field (0 value, 1 text) of entry i, at most 127 characters; "" when absent.
std::string EnumField(const std::string& dict, int i, int field);
// Index of the first entry whose value equals value exactly; -1 when none.
int EnumFind(const std::string& dict, const char* value);
// Number of entries ('|'-separated) of a dictionary; an empty one has one.
int EnumCount(const std::string& dict);
// Sub-field of entry i, or of the current entry when i < 0.
CString EnumFieldAt(const std::string& dict, int i, int current, int field);
// The rotation a key asks for: 1 back (the previous key), 0 on (the next
// key), -1 neither; a key of 0 is never set.
int EnumSpinStep(WPARAM key, UINT previousKey, UINT nextKey);
