// Entry look-ups of the dictionary strings of the enum controls.
#pragma once

#include <string>

// Sub-field (0 value, 1 text) of entry i, at most 127 characters; "" when absent.
std::string EnumField(const std::string& dict, int i, int field);
// Index of the first entry whose value equals value exactly; -1 when none.
int EnumFind(const std::string& dict, const char* value);
