// CString: the framework's byte string in the ANSI (GBK) code page. Searching,
// replacing and case folding step over double-byte characters, so a GBK
// trail byte is never taken for an ASCII letter or separator.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "platform/core/Export.h"
#include "platform/core/WinTypes.h"

// TRUE when b starts a double-byte GBK character.
inline bool IsDBCSLeadByte(BYTE b) { return b >= 0x81 && b <= 0xFE; }

class PLATFORM_API CString
{
public:
    CString() = default;
    CString(const char* s) : m_s(s ? s : "") {}
    CString(const char* s, int n) : m_s(s ? s : "", s && n > 0 ? (size_t)n : 0) {}
    CString(char ch, int repeat = 1) : m_s(repeat > 0 ? (size_t)repeat : 0, ch) {}
    CString(const unsigned char* s) : CString(reinterpret_cast<const char*>(s)) {}
    CString(std::string_view s) : m_s(s) {}
    CString(const std::string& s) : m_s(s) {}
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(const char* s);
    CString& operator=(char ch);

    int GetLength() const { return (int)m_s.size(); }
    BOOL IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    char GetAt(int i) const { return m_s[(size_t)i]; }
    void SetAt(int i, char ch) { m_s[(size_t)i] = ch; }
    char operator[](int i) const { return m_s[(size_t)i]; }
    operator const char*() const { return m_s.c_str(); }
    const char* GetString() const { return m_s.c_str(); }
    const std::string& str() const { return m_s; }

    CString& operator+=(const char* s);
    CString& operator+=(const CString& s);
    CString& operator+=(char ch);
    friend PLATFORM_API CString operator+(const CString& a, const CString& b);
    friend PLATFORM_API CString operator+(const CString& a, const char* b);
    friend PLATFORM_API CString operator+(const char* a, const CString& b);
    friend PLATFORM_API CString operator+(const CString& a, char b);

    // Byte-wise comparison (the ordering of strcmp); 0 when equal.
    int Compare(const char* s) const;
    // ASCII-only case-insensitive comparison; GBK bytes compare as they are.
    int CompareNoCase(const char* s) const;
    int Collate(const char* s) const { return Compare(s); }

    // printf-style formatting; the caller passes 32-bit values with 32-bit
    // conversions ("%d", "%u"), as on the original platform.
    void Format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* fmt, va_list args);
    void AppendFormat(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    // A writable buffer of at least n bytes plus the terminator. The string's
    // length is fixed again by ReleaseBuffer (-1: up to the first NUL).
    char* GetBuffer(int n = 0);
    char* GetBufferSetLength(int n);
    void ReleaseBuffer(int newLength = -1);

    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Left(int count) const;
    CString Right(int count) const;
    CString SpanIncluding(const char* set) const;
    CString SpanExcluding(const char* set) const;

    // Positions are byte offsets; -1 when absent.
    int Find(char ch, int start = 0) const;
    int Find(const char* sub, int start = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(const char* set) const;

    int Replace(char from, char to);
    int Replace(const char* from, const char* to);
    int Remove(char ch);
    int Insert(int index, char ch);
    int Insert(int index, const char* s);
    int Delete(int index, int count = 1);

    CString& TrimLeft();
    CString& TrimLeft(char ch);
    CString& TrimLeft(const char* set);
    CString& TrimRight();
    CString& TrimRight(char ch);
    CString& TrimRight(const char* set);
    CString& Trim() { return TrimRight().TrimLeft(); }
    CString& Trim(char ch) { return TrimRight(ch).TrimLeft(ch); }
    CString& Trim(const char* set) { return TrimRight(set).TrimLeft(set); }

    // ASCII letters only; double-byte characters are left untouched.
    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();

    // Next token after pos separated by any of the delimiters; pos becomes -1
    // at the end.
    CString Tokenize(const char* delims, int& pos) const;

private:
    std::string m_s;
    bool m_bufferOpen = false;
};

PLATFORM_API bool operator==(const CString& a, const CString& b);
PLATFORM_API bool operator==(const CString& a, const char* b);
PLATFORM_API bool operator==(const char* a, const CString& b);
PLATFORM_API bool operator!=(const CString& a, const CString& b);
PLATFORM_API bool operator!=(const CString& a, const char* b);
PLATFORM_API bool operator!=(const char* a, const CString& b);
PLATFORM_API bool operator<(const CString& a, const CString& b);
PLATFORM_API bool operator>(const CString& a, const CString& b);
PLATFORM_API bool operator<=(const CString& a, const CString& b);
PLATFORM_API bool operator>=(const CString& a, const CString& b);

// ASCII-only case folding of a NUL-terminated GBK text (the lead and trail
// bytes of double-byte characters are skipped).
PLATFORM_API int AsciiCompareNoCase(const char* a, const char* b);
PLATFORM_API char* AsciiUpper(char* s);
PLATFORM_API char* AsciiLower(char* s);
