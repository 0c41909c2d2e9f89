// Key texts for the ciphers and the XOR step of the "Std" cipher.
#pragma once

#include <string>

#include "platform/core/WinTypes.h"

namespace OrloComm
{
// The 64 characters that key texts are made of.
extern const char kKeyTextAlphabet[65];

// Fills n characters of the alphabet drawn from OpenSSL's random generator
// (each a uniform pick: a random byte's low 6 bits); writes no terminator.
// False (buffer unchanged) when the generator fails or n < 0.
bool MakeRandomKeyText(char* buffer, int n);
// A key text of n characters, empty when the generator fails.
std::string MakeRandomKeyText(int n);

// XORs data byte i with key byte (i mod 8) and returns length; always eight
// key bytes are read. Does nothing and returns 0 when key[0] is 0.
int XorWithKey(BYTE* data, int length, const char* key);
} // namespace OrloComm
