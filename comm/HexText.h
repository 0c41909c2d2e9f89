// Hexadecimal texts of the RSA code.
#pragma once

#include <string>

#include "platform/core/WinTypes.h"

namespace OrloComm
{
// The value of a hexadecimal text read from its last character (weight 1)
// towards its first; 0-9, a-f and A-F count 0-15, any other character 0.
LONG HexToInt(const char* text);
// Bytes of an even-length hexadecimal text, two characters a byte (first
// pair first, each pair through HexToInt).
std::string HexToBytes(const char* text, size_t length);
// Lowercase hexadecimal, "%02x" a byte.
std::string BytesToLowerHex(const unsigned char* bytes, size_t n);
} // namespace OrloComm
