// Password encryption for requests whose settings ask for AES, and the
// AES-128 CBC step and base64 writer it is built from.
//
// The encoded text carries its own key: base64 of 16 key bytes (also the
// IV) followed by the ciphertext. Anyone who reads the text can decipher
// it, so it hides the password from casual sight only and is never logged.
#pragma once

#include <string>

#include "platform/core/WinTypes.h"

namespace OrloComm
{
// Base64 (standard alphabet, '=' padding, one line) of n bytes into out with
// its terminator. False (out untouched) when capacity is below
// 4 * ceil(n / 3) + 1 or n is negative.
bool Base64Encode(const BYTE* bytes, int n, char* out, int capacity);

// AES-128 CBC with PKCS#7 padding. Encrypting (encrypt != 0): output must
// hold length rounded up to the next multiple of 16 (a whole block more when
// length is a multiple of 16); *outLength is that size. Decrypting: length
// must be a positive multiple of 16 and output must hold length bytes; the
// padding (1 to 16 bytes, each holding the pad length) is zeroed and
// *outLength is length minus it. A bad pad is refused: false, *outLength 0.
// iv is 16 bytes and is left as CBC leaves it (the last cipher block).
bool AesCbcCrypt(const BYTE* input, BYTE* output, int length, const BYTE key[16], BYTE iv[16],
                 int encrypt, int* outLength);

// The password text for a request: base64 of 16 fresh key bytes (each 0 to
// 254, the key and the IV at once) and the AES-128 CBC ciphertext of text.
// Empty when the random generator fails.
std::string EncryptPassword(const char* text);
} // namespace OrloComm
