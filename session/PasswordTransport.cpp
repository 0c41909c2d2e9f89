/*
 * Turns a typed password into the text put in a request, and holds two text helpers and a
 * DES-based name encoder that work independently of it. MakeTransportPassword clears the caller's
 * buffer, then fills it by one of two paths: mode 3 enciphers through EncryptPassword, any other
 * mode copies the text and scrambles it in place. On each failure after the null check the buffer
 * is left all zeros, so no partial password remains. EncodeFileName uses the shared g_key, which
 * ties it to one thread.
 */
#include "session/PasswordTransport.h"

#include "platform/core/SecureZero.h"

#include <cstdint>
#include <cstring>
#include <string>

#include <openssl/crypto.h>

#include "comm/PasswordCipher.h"
#include "session/ExtendedProfile.h"

// XORs each byte in place with 0xFF, 0xFE and so on down to 0xF7, then starts again, a cycle of
// nine. The text "12" is first padded to eight characters with spaces; its '1' (0x31) becomes 0xCE
// and its '2' (0x32) becomes 0xCC. The buffer must hold at least 9 bytes even for a shorter text.
// A byte equal to its mask becomes 0, so the result can end early when read as a string.
char* ScramblePassword(char* text)
{
    if (!text)
        return text;
    size_t n = strlen(text);
    if (n < 8)
    {
        memset(text + n, ' ', 8 - n);
        text[8] = 0;
    }
    unsigned counter = 0;
    for (unsigned char* p = (unsigned char*)text; *p; ++p)
    {
        *p = (unsigned char)(*p ^ (unsigned char)~counter);
        counter = counter < 8 ? counter + 1 : 0;
    }
    return text;
}

int GetPasswordMode()
{
    return (int)g_nExtAes;
}

BOOL MakeTransportPassword(const char* typed, int mode, char* buffer, CString* error)
{
    if (!buffer)
        return FALSE;
    // The caller's buffer must have PASSWORD_BUFFER_SIZE bytes. Clearing it all also supplies the
    // terminator for both copies below.
    memset(buffer, 0, PASSWORD_BUFFER_SIZE);
    const char* text = typed ? typed : "";
    size_t n = strlen(text);
    if (n > PASSWORD_BUFFER_SIZE - 1)
    {
        if (error)
            *error = "密码过长，最多87个字符！";
        return FALSE;
    }
    if (mode == 3)
    {
        // The enciphered form of the typed text (its own key travels in
        // front of it) must fit the buffer whole.
        std::string sealed = OrloComm::EncryptPassword(text);
        if (sealed.empty() || sealed.size() > PASSWORD_BUFFER_SIZE - 1)
        {
            if (error)
                *error = sealed.empty() ? "密码加密失败！" : "密码过长，无法加密传送！";
            return FALSE;
        }
        memcpy(buffer, sealed.data(), sealed.size());
        // Wiped with a call the compiler does not drop, as it may a plain memset on a string about
        // to be destroyed.
        OPENSSL_cleanse(sealed.data(), sealed.size());
        return TRUE;
    }
    memcpy(buffer, text, n);
    ScramblePassword(buffer);
    // The scrambled text ends at a zero byte and a 0x01 would end the
    // request's item: such a password would arrive changed.
    size_t scrambledLength = strlen(buffer);
    // Fewer bytes than went in, counting the padding to 8, mean that a zero appeared. As a first
    // character, 0xFF becomes 0 and 0xFE becomes 0x01; both are rejected here.
    bool unsafe = scrambledLength < (n < 8 ? 8 : n) || memchr(buffer, 0x01, scrambledLength);
    if (unsafe)
    {
        memset(buffer, 0, PASSWORD_BUFFER_SIZE);
        if (error)
            *error = "密码中含有不能使用的字符，请修改密码！";
        return FALSE;
    }
    return TRUE;
}

// Pads in place on the left to n characters: "42" with '0' and 5 becomes "00042". A longer text is
// cut to its first n characters. The buffer must hold n + 1 bytes; a null text or an n outside 0
// to 1023 changes nothing.
char* PadLeft(char* text, char c, int n)
{
    if (!text || n < 0 || n >= 1024)
        return text;
    int length = (int)strlen(text);
    if (length < n)
    {
        char work[1024];
        memset(work, c, (size_t)(n - length));
        memcpy(work + (n - length), text, (size_t)length + 1);
        memcpy(text, work, (size_t)n + 1);
    }
    else
        text[n] = 0;
    return text;
}

namespace
{
// The DES tables (FIPS 46-3), positions counted from 1 at the most
// significant bit.
const uint8_t kIp[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                         62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                         57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                         61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
const uint8_t kFp[64] = {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
                         38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
                         36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
                         34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};
const uint8_t kE[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                        12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                        22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
const uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                        2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
const uint8_t kPc1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                          10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                          63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                          14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
const uint8_t kPc2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,
                          23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
                          41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
                          44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
const uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
// The S-boxes; the second one's row 0, column 10 holds this encoder's own
// value 9 (the standard table has 2 there), so the names it makes are its
// own.
const uint8_t kS[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,  0,  15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5,  3,  8,  4,  1,  14, 8,  13, 6, 2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0, 6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7, 9,  13, 12, 0,  5,  10, 3,  13, 4,  7,  15, 2,
     8,  14, 12, 0,  1,  10, 6,  9,  11, 5, 0,  14, 7,  11, 10, 4,  13, 1,  5,  8,  12, 6,
     9,  3,  2,  15, 13, 8,  10, 1,  3,  15, 4, 2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6,  3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,  13, 7,  0,  9, 3,  4,
     6,  10, 2,  8,  5,  14, 12, 11, 15, 1,  13, 6,  4,  9,  8,  15, 3,  0,  11, 1, 2,  12,
     5,  10, 14, 7,  1,  10, 13, 0,  6,  9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3,  0,  6,  9,  10, 1,  2, 8,  5,  11, 12, 4,  15, 13, 8,  11, 5,  6,  15,
     0,  3,  4,  7,  2,  12, 1,  10, 14, 9, 10, 6,  9,  0,  12, 11, 7,  13, 15, 1,  3,  14,
     5,  2,  8,  4,  3,  15, 0,  6,  10, 1, 13, 8,  9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6, 8,  5,  3,  15, 13, 0,  14, 9,  14, 11, 2,  12, 4, 7,
     13, 1,  5,  0,  15, 10, 3,  9, 8,  6,  4,  2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0,  14, 11, 8,  12, 7, 1,  14, 2,  13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11, 10, 15, 4,  2, 7, 12,
     9,  5,  6,  1,  13, 14, 0,  11, 3,  8,  9,  14, 15, 5,  2,  8,  12, 3,  7,  0, 4, 10,
     1,  13, 11, 6,  4,  3,  2,  12, 9,  5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0,  8,  13, 3,  12, 9,  7,  5,  10, 6,  1,  13, 0,  11, 7,  4, 9,
     1,  10, 14, 3,  5,  12, 2,  15, 8,  6,  1,  4,  11, 13, 12, 3,  7,  14, 10, 15, 6, 8,
     0,  5,  9,  2,  6,  11, 13, 8,  1,  4,  10, 7,  9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8,  4,  6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,  1,  15, 13, 8,  10, 3,
     7,  4,  12, 5,  6,  11, 0,  14, 9,  2,  7,  11, 4,  1,  9,  12, 14, 2,  0,  6,  10, 13,
     15, 3,  5,  8,  2,  1,  14, 7,  4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11}};

// Picks the bits of a table from a value of width bits (bit 1 the most
// significant).
uint64_t Permute(uint64_t value, int width, const uint8_t* table, int n)
{
    uint64_t out = 0;
    for (int i = 0; i < n; ++i)
        out = (out << 1) | ((value >> (width - table[i])) & 1);
    return out;
}

uint32_t Rotate28(uint32_t v, int n)
{
    return ((v << n) | (v >> (28 - n))) & 0x0FFFFFFF;
}

uint32_t Feistel(uint32_t r, uint64_t subkey)
{
    uint64_t x = Permute(r, 32, kE, 48) ^ subkey;
    uint32_t out = 0;
    for (int s = 0; s < 8; ++s)
    {
        unsigned six = (unsigned)(x >> (42 - 6 * s)) & 0x3F;
        // The outer two bits choose the row and the middle four the column: 101101 gives row 3,
        // column 6.
        unsigned row = ((six >> 4) & 2) | (six & 1);
        unsigned column = (six >> 1) & 0xF;
        out = (out << 4) | kS[s][row * 16 + column];
    }
    return (uint32_t)Permute(out, 32, kP, 32);
}

// The encoder's key; rewritten on every call (UI thread only).
unsigned char g_key[8];
} // namespace

// Encrypts the 8 bytes in block with one DES-style pass and writes them back as 16 lowercase
// letters and a terminator, so block must have room for 17 bytes although only 8 are read. The
// input is taken as raw bytes, with no stop at a zero.
void EncodeFileName(const char* keyText, char* block)
{
    if (!block)
        return;
    // The key text up to its first zero byte (at most 8), reversed, filled
    // with zeros on the right.
    size_t n = 0;
    while (keyText && n < 8 && keyText[n])
        ++n;
    memset(g_key, 0, sizeof g_key);
    // The key text "abc" is stored as c, b, a and five zeros.
    for (size_t i = 0; i < n; ++i)
        g_key[i] = (unsigned char)keyText[n - 1 - i];
    uint64_t key = 0, data = 0;
    for (int i = 0; i < 8; ++i)
    {
        key = (key << 8) | g_key[i];
        data = (data << 8) | (unsigned char)block[i];
    }
    // The 56 selected bits leave out the lowest bit of each key byte; they are then split into two
    // 28-bit halves.
    uint64_t cd = Permute(key, 64, kPc1, 56);
    uint32_t c = (uint32_t)(cd >> 28) & 0x0FFFFFFF, d = (uint32_t)cd & 0x0FFFFFFF;
    uint64_t subkeys[16];
    for (int round = 0; round < 16; ++round)
    {
        // The shifts accumulate from round to round and add up to 28, a full turn.
        c = Rotate28(c, kShifts[round]);
        d = Rotate28(d, kShifts[round]);
        subkeys[round] = Permute(((uint64_t)c << 28) | d, 56, kPc2, 48);
    }
    uint64_t ip = Permute(data, 64, kIp, 64);
    uint32_t l = (uint32_t)(ip >> 32), r = (uint32_t)ip;
    for (int round = 0; round < 16; ++round)
    {
        uint32_t next = l ^ Feistel(r, subkeys[round]);
        l = r;
        r = next;
    }
    // The halves go in swapped, r before l, which undoes the exchange of the last round.
    uint64_t out = Permute(((uint64_t)r << 32) | l, 64, kFp, 64);
    for (int i = 0; i < 8; ++i)
    {
        // v / 26 is 0 to 9 and v % 26 is 0 to 25, so each byte value has its own pair: 200 gives 7
        // and 18, hence "sh".
        unsigned v = (unsigned)(out >> (56 - 8 * i)) & 0xFF;
        block[2 * i] = (char)('z' - v / 26);
        block[2 * i + 1] = (char)('z' - v % 26);
    }
    block[16] = 0;
}

void WipePassword(CString& text)
{
    int n = text.GetLength();
    if (n > 0)
    {
        // Overwritten before the length is cut, since cutting alone would leave the characters in
        // memory.
        SecureZeroMemory(text.GetBuffer(n), (SIZE_T)n);
        text.ReleaseBuffer(0);
    }
}
