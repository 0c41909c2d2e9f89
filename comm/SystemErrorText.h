// The system-text lookup behind GetSystemErrorText with its lookup replaced
// (tests use it to make the second lookup fail as well).
#pragma once

#include <string>

#include "platform/core/WinTypes.h"

namespace OrloComm
{
// Fills text and returns true, or returns false with the last error set.
typedef bool (*ErrorTextLookup)(DWORD code, std::string& text);
std::string GetSystemErrorText(DWORD code, ErrorTextLookup lookup);
} // namespace OrloComm
