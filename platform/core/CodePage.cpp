/*
 * Converts text between GBK or UTF-8 and UTF-16 with one shared loop per direction: ToUtf16
 * decodes a character at a time and appends UTF-16 units, FromUtf16 does the reverse. The
 * Win32-style calls check their arguments, convert the whole text into a temporary string and only
 * then look at the caller's buffer. The string helpers run the same loops in replacing mode. GBK
 * rests on one set of tables, built at first use and only read afterwards.
 */
#include "platform/core/CodePage.h"

#include <cstring>
#include <iconv.h>
#include <mutex>
#include <vector>

#include "platform/core/Sync.h"
#include "platform/core/WinError.h"

namespace
{
const char32_t kReplacement = 0xFFFD;

// GBK decoding and encoding tables, built once from the system's iconv:
// the 0x80 single byte, and the two-byte codes lead 0x81..0xFE with trail
// 0x40..0xFE (0x7F is never a trail byte). 0 means no character.
struct GbkTables
{
    char16_t single80 = 0;
    // One row of 191 trails for each of the 126 leads; the 0x7F column stays 0. Code 0xD6D0 sits
    // at (0xD6 - 0x81) * 191 + (0xD0 - 0x40) = 85 * 191 + 144 = 16379.
    std::vector<char16_t> dbcs = std::vector<char16_t>(126 * 191, 0);
    std::vector<uint16_t> encode = std::vector<uint16_t>(65536, 0); // UTF-16 unit -> GBK code

    GbkTables()
    {
        iconv_t cd = iconv_open("UTF-16LE", "GBK");
        if (cd == (iconv_t)-1)
            cd = iconv_open("UTF-16LE", "CP936");
        if (cd == (iconv_t)-1)
            return; // no tables: every non-ASCII byte is replaced
        auto decode = [&](const unsigned char* in, size_t n) -> char16_t {
            char out[8];
            char* ip = (char*)in;
            char* op = out;
            size_t il = n, ol = sizeof out;
            // A call without buffers puts the descriptor back into its initial state, so a
            // rejected sequence cannot influence the next one.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            // Accepts only input that is used up and yields exactly one UTF-16 unit; a surrogate
            // pair would be four bytes and does not fit a table entry.
            if (iconv(cd, &ip, &il, &op, &ol) == (size_t)-1 || il != 0 || op - out != 2)
                return 0;
            return (char16_t)((unsigned char)out[0] | ((unsigned char)out[1] << 8));
        };
        unsigned char b80 = 0x80;
        single80 = decode(&b80, 1);
        if (single80)
            encode[single80] = 0x80;
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail)
            {
                if (trail == 0x7F)
                    continue;
                unsigned char in[2] = {(unsigned char)lead, (unsigned char)trail};
                char16_t u = decode(in, 2);
                dbcs[(lead - 0x81) * 191 + (trail - 0x40)] = u;
                // The lowest two-byte code wins when several decode to the same character, and a
                // 0x80 entered above goes before them all. Such duplicates therefore decode alike
                // but encode back to one code.
                if (u && !encode[u])
                    encode[u] = (uint16_t)(lead << 8 | trail);
            }
        iconv_close(cd);
    }
};

const GbkTables& Tables()
{
    // C++ initialises a local static once even when several threads arrive together, so the tables
    // need no lock of their own.
    static const GbkTables t;
    return t;
}

bool IsGbk(UINT cp) { return cp == CP_ACP || cp == CP_OEMCP || cp == CP_THREAD_ACP || cp == CP_GBK; }

// Decodes one character from GBK at s (n bytes left); *used gets its bytes.
// Returns kReplacement with *bad set for a byte that starts no character.
char32_t DecodeGbk(const unsigned char* s, size_t n, size_t* used, bool* bad)
{
    *bad = false;
    *used = 1;
    if (s[0] < 0x80)
        return s[0];
    const GbkTables& t = Tables();
    if (s[0] == 0x80 && t.single80)
        return t.single80;
    // These bounds keep the index inside dbcs. On failure *used stays 1, so the trail is examined
    // again as a character of its own: 0x81 0x20 gives U+FFFD and then a space.
    if (s[0] >= 0x81 && s[0] <= 0xFE && n >= 2 && s[1] >= 0x40 && s[1] <= 0xFE && s[1] != 0x7F)
    {
        char16_t u = t.dbcs[(s[0] - 0x81) * 191 + (s[1] - 0x40)];
        if (u)
        {
            *used = 2;
            return u;
        }
    }
    *bad = true;
    return kReplacement;
}

// Decodes one UTF-8 character by taking the payload bits of the lead byte and adding six bits per
// continuation byte: E4 B8 AD gives 4, then 0x138, then 0x4E2D. *used becomes the full length only
// on success, so a failed sequence advances by one byte; E4 B8 at the end of the text yields two
// U+FFFD. The caller must pass n of at least 1.
char32_t DecodeUtf8(const unsigned char* s, size_t n, size_t* used, bool* bad)
{
    *bad = false;
    *used = 1;
    unsigned char c = s[0];
    if (c < 0x80)
        return c;
    size_t len;
    char32_t cp, min;
    if (c >= 0xC2 && c <= 0xDF)
        len = 2, cp = c & 0x1F, min = 0x80;
    else if (c >= 0xE0 && c <= 0xEF)
        len = 3, cp = c & 0x0F, min = 0x800;
    else if (c >= 0xF0 && c <= 0xF4)
        len = 4, cp = c & 0x07, min = 0x10000;
    else
    {
        *bad = true;
        return kReplacement;
    }
    if (n < len)
    {
        *bad = true;
        return kReplacement;
    }
    for (size_t i = 1; i < len; ++i)
    {
        if ((s[i] & 0xC0) != 0x80)
        {
            *bad = true;
            return kReplacement;
        }
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    // min catches overlong forms that the lead byte alone does not reveal: E0 80 80 decodes to 0,
    // below 0x800. Surrogate values and anything above U+10FFFF are refused too.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    {
        *bad = true;
        return kReplacement;
    }
    *used = len;
    return cp;
}

void PutUtf16(std::u16string& out, char32_t cp)
{
    if (cp >= 0x10000)
    {
        // The remaining 20 bits are split into two halves of ten: U+1F600 becomes 0xF600, giving
        // the units 0xD83D and 0xDE00.
        cp -= 0x10000;
        out += (char16_t)(0xD800 + (cp >> 10));
        out += (char16_t)(0xDC00 + (cp & 0x3FF));
    }
    else
        out += (char16_t)cp;
}

void PutUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80)
        out += (char)cp;
    else if (cp < 0x800)
    {
        out += (char)(0xC0 | (cp >> 6));
        out += (char)(0x80 | (cp & 0x3F));
    }
    else if (cp < 0x10000)
    {
        out += (char)(0xE0 | (cp >> 12));
        out += (char)(0x80 | ((cp >> 6) & 0x3F));
        out += (char)(0x80 | (cp & 0x3F));
    }
    else
    {
        out += (char)(0xF0 | (cp >> 18));
        out += (char)(0x80 | ((cp >> 12) & 0x3F));
        out += (char)(0x80 | ((cp >> 6) & 0x3F));
        out += (char)(0x80 | (cp & 0x3F));
    }
}

// Next code point of UTF-16 text; an unpaired surrogate is reported bad.
char32_t NextUtf16(const char16_t* s, size_t n, size_t* used, bool* bad)
{
    *used = 1;
    *bad = false;
    char16_t c = s[0];
    if (c >= 0xD800 && c <= 0xDBFF && n >= 2 && s[1] >= 0xDC00 && s[1] <= 0xDFFF)
    {
        *used = 2;
        // Reverses the split in PutUtf16. Both units count as one character, so one that GBK lacks
        // is replaced by a single fallback byte, not two.
        return 0x10000 + (((char32_t)c - 0xD800) << 10) + (s[1] - 0xDC00);
    }
    if (c >= 0xD800 && c <= 0xDFFF)
    {
        *bad = true;
        return kReplacement;
    }
    return c;
}

// Decodes bytes to UTF-16; false at the first bad sequence when strict.
bool ToUtf16(bool gbk, const unsigned char* s, size_t n, bool strict, std::u16string& out)
{
    for (size_t i = 0; i < n;)
    {
        size_t used;
        bool bad;
        char32_t cp = gbk ? DecodeGbk(s + i, n - i, &used, &bad) : DecodeUtf8(s + i, n - i, &used, &bad);
        if (bad && strict)
            return false;
        PutUtf16(out, cp);
        i += used;
    }
    return true;
}

// Encodes UTF-16 into GBK or UTF-8; *defaulted tells whether a character
// was replaced. False at the first bad one when strict.
bool FromUtf16(bool gbk, const char16_t* s, size_t n, char fallback, bool strict, std::string& out,
               bool* defaulted)
{
    *defaulted = false;
    const GbkTables* t = gbk ? &Tables() : nullptr;
    for (size_t i = 0; i < n;)
    {
        size_t used;
        bool bad;
        char32_t cp = NextUtf16(s + i, n - i, &used, &bad);
        i += used;
        if (bad && strict)
            return false;
        if (!gbk)
        {
            PutUtf8(out, cp);
            continue;
        }
        // ASCII bypasses the table, which holds no entries for it. Characters beyond 0xFFFF must
        // not reach the lookup, as encode has 65536 slots.
        uint16_t code = (!bad && cp < 0x80) ? (uint16_t)cp : (!bad && cp < 0x10000) ? t->encode[cp] : 0;
        if (cp == 0)
            code = 0;
        // Code 0 means "no character" except for NUL itself, which is written as a zero byte;
        // without the test on cp a converted terminator would turn into the fallback.
        if (cp != 0 && code == 0)
        {
            if (strict)
                return false;
            out += fallback;
            *defaulted = true;
        }
        else if (code < 0x100)
            out += (char)code;
        else
        {
            out += (char)(code >> 8);
            out += (char)(code & 0xFF);
        }
    }
    return true;
}

int Fail(DWORD err)
{
    SetLastError(err);
    return 0;
}
} // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLen, LPWSTR dst, int dstLen)
{
    bool gbk = IsGbk(codePage);
    if (!gbk && codePage != CP_UTF8)
        return Fail(ERROR_INVALID_PARAMETER);
    if (!src || srcLen == 0 || srcLen < -1 || dstLen < 0 || (dstLen > 0 && !dst))
        return Fail(ERROR_INVALID_PARAMETER);
    size_t n = srcLen == -1 ? strlen(src) + 1 : (size_t)srcLen;
    std::u16string out;
    if (!ToUtf16(gbk, reinterpret_cast<const unsigned char*>(src), n, (flags & MB_ERR_INVALID_CHARS) != 0, out))
        return Fail(ERROR_NO_UNICODE_TRANSLATION);
    // The size query comes after the conversion, so it costs as much as the real call and reports
    // the same errors for bad input.
    if (dstLen == 0)
        return (int)out.size();
    if (out.size() > (size_t)dstLen)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    memcpy(dst, out.data(), out.size() * sizeof(WCHAR));
    return (int)out.size();
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcLen, LPSTR dst, int dstLen,
                        LPCSTR defaultChar, LPBOOL usedDefault)
{
    bool gbk = IsGbk(codePage);
    if (!gbk && codePage != CP_UTF8)
        return Fail(ERROR_INVALID_PARAMETER);
    if (!src || srcLen == 0 || srcLen < -1 || dstLen < 0 || (dstLen > 0 && !dst))
        return Fail(ERROR_INVALID_PARAMETER);
    if (!gbk && (defaultChar || usedDefault))
        return Fail(ERROR_INVALID_PARAMETER);
    size_t n = 0;
    if (srcLen == -1)
    {
        while (src[n])
            ++n;
        ++n; // the terminator too
    }
    else
        n = (size_t)srcLen;
    std::string out;
    bool defaulted = false;
    char fallback = defaultChar && *defaultChar ? *defaultChar : '?';
    // GBK output is never strict: what cannot be encoded becomes the fallback byte whatever the
    // flags say.
    bool strict = !gbk && (flags & WC_ERR_INVALID_CHARS) != 0;
    if (!FromUtf16(gbk, src, n, fallback, strict, out, &defaulted))
        return Fail(ERROR_NO_UNICODE_TRANSLATION);
    // Set before the length checks, so a size query or a call whose buffer is too small also
    // reports the replacement.
    if (usedDefault)
        *usedDefault = defaulted ? TRUE : FALSE;
    if (dstLen == 0)
        return (int)out.size();
    if (out.size() > (size_t)dstLen)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    memcpy(dst, out.data(), out.size());
    return (int)out.size();
}

std::u16string GbkToUtf16(std::string_view gbk)
{
    std::u16string out;
    ToUtf16(true, reinterpret_cast<const unsigned char*>(gbk.data()), gbk.size(), false, out);
    return out;
}

std::string Utf16ToGbk(std::u16string_view utf16)
{
    std::string out;
    bool defaulted;
    FromUtf16(true, utf16.data(), utf16.size(), '?', false, out, &defaulted);
    return out;
}

std::string GbkToUtf8(std::string_view gbk)
{
    std::u16string wide = GbkToUtf16(gbk);
    std::string out;
    bool defaulted;
    FromUtf16(false, wide.data(), wide.size(), '?', false, out, &defaulted);
    return out;
}

// Goes through UTF-16, so a malformed UTF-8 byte first becomes U+FFFD and is then looked up like
// any other character, ending as '?' when the GBK table has no code for it.
std::string Utf8ToGbk(std::string_view utf8)
{
    std::u16string wide;
    ToUtf16(false, reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size(), false, wide);
    return Utf16ToGbk(wide);
}
