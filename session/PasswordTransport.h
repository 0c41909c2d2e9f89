// Password transport: the form in which a typed password travels (the
// running-counter scrambler, or the library's AES encipherment when the
// extended profile's [SYSTEM] AES is 3; the mode goes in tag 781), and the
// small text utilities around it.
#pragma once

#include "platform/core/CString.h"

// Size of a transport buffer; a typed password has at most 87 characters.
constexpr int PASSWORD_BUFFER_SIZE = 88;

// Pads a text shorter than 8 characters with blanks to 8, then XORs each
// byte with the complement of a counter running 0..8. The buffer holds at
// least 9 bytes and the padded text's terminator.
char* ScramblePassword(char* text);
// The transport mode: 3 AES, anything else the scrambler.
int GetPasswordMode();
// The rule every password-sending caller follows: the typed password in
// transport form into buffer (PASSWORD_BUFFER_SIZE bytes, zero-filled
// first), by the scrambler or, in mode 3, by EncryptPassword. Refused
// (FALSE, buffer zeroed, error set) when the password is longer than 87
// characters, when its scrambled form would hold a zero or 0x01 byte (it
// would be cut or break the request's framing), or in mode 3 when its
// enciphered form would not fit the buffer (more than 31 characters).
BOOL MakeTransportPassword(const char* typed, int mode, char* buffer, CString* error);
// Wipes a text that held a password (its characters zeroed where they
// stand, so no copy of them is left to the allocator) and empties it.
void WipePassword(CString& text);
// Fills a text shorter than n on the left with c up to n characters, cuts a
// longer one at n; n below 1024. Returns text (which holds n + 1 bytes).
char* PadLeft(char* text, char c, int n);
// One-way file-name encoder: DES of the 8-byte block under the reversed key
// text, written as 16 lower-case letters and a zero into block (17 bytes).
void EncodeFileName(const char* keyText, char* block);
