// Passwords as the client sends them: blank-padded and scrambled with a
// running counter, or AES-128-CBC under a key that travels in front of the
// cipher text (base64). The exchange keeps only a SHA-256 digest of each
// password and compares digests of what it decodes.
#pragma once

#include <string>
#include <string_view>

namespace sim
{
// The scrambled transport form of a typed password (the same operation
// turns a scrambled text back).
std::string ScramblePassword(std::string_view typed);
// The AES transport form of a typed password (fresh random key), as a
// client in password mode 3 sends it.
std::string EncryptPassword(std::string_view typed);
// Deciphers an AES transport form; false when it is not one.
bool DecryptPassword(std::string_view sent, std::string& typed);
// The typed password of a transport form: AES in mode 3, else the
// scrambler (blanks that padded a short password to 8 characters taken
// off). False when a mode-3 text does not decipher.
bool DecodePassword(std::string_view sent, long long mode, std::string& typed);
// Lower-case hexadecimal SHA-256 of a text.
std::string PasswordDigest(std::string_view typed);
// Whether the password field of a request, sent in the given transport mode
// (tag 781), is the password whose digest is given. Mode 3 is AES; any other
// mode is the scrambler, and mode 0 also takes an AES form (the stored form
// of a password typed under mode 3).
bool PasswordMatches(std::string_view sent, long long mode, std::string_view digestHex);
} // namespace sim
