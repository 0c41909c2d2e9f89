// Trimming and padding of NUL-terminated GBK texts in caller buffers, and the
// field lists ("a,b,c") and two-level lists ("code,text|code,text|") that the
// dictionaries use. Nothing here allocates memory that outlives the call; a
// bad or missing input gives an empty result, never an error.
//
// Separators: an ASCII separator inside a double-byte character (a GBK trail
// byte may be '|', '\\', '@' or a letter) is not a separator; a separator of
// 0x80 or above is matched byte by byte.
#pragma once

#include "platform/core/CString.h"
#include "platform/core/Export.h"
#include "platform/core/WinTypes.h"

// Removes leading / trailing blanks (' ' only, not tabs) in place; returns s
// (NULL gives NULL). alltrim does both.
AFX_EXT_API char* ltrim(char* s);
AFX_EXT_API char* rtrim(char* s);
AFX_EXT_API char* alltrim(char* s);

// Right-justifies s in n characters, filling on the left with c; a text of n
// characters or more is cut to its first n. The buffer holds n+1 bytes.
AFX_EXT_API char* strpadl(char* s, int n, char c);
// Fills s on the right with c up to n characters; a longer text is cut to n.
// The buffer holds n+1 bytes.
AFX_EXT_API char* strpadr(char* s, int n, char c);
// Number of occurrences of the character c (not NUL); 0 for NULL.
AFX_EXT_API int strcnt(const char* s, char c);
// Replaces every character from by to, in place.
AFX_EXT_API char* strcrep(char* s, char from, char to);
// Deletes every occurrence of c, closing the gaps.
AFX_EXT_API void strremove(char* s, char c);
// Replaces the first n characters of dst (all of it when n >= its length) by
// the first m characters of src (all when m < 0, none when src is NULL); the
// rest of dst follows. The caller's buffer must hold the result. Returns dst;
// dst stays unchanged when the temporary copy cannot be allocated.
AFX_EXT_API char* stuff(char* dst, int n, const char* src, int m);

// Start of field n (0-based) inside list: list itself for n <= 0, NULL when
// list is NULL or has fewer than n separators.
AFX_EXT_API char* GetSubEntry(const char* list, char sep, int n);
// Copies field n into buf (when not NULL): at most size-1 bytes when size > 0
// (never splitting a double-byte character), all when size <= 0; buf is
// always terminated. Returns the field's full length, or -1 when there is no
// field n (buf then "").
AFX_EXT_API int GetSubString(const char* list, char sep, int n, char* buf, int size);
// Field n as a string of at most 4094 bytes; "" when absent.
AFX_EXT_API CString GetSubString(const char* list, char sep, int n);
// Sub-field m (by sep2) of field n (by sep1), copied as GetSubString does.
// Returns its length, or -1 when it is absent or empty (buf then "").
AFX_EXT_API int GetSubSubString(const char* list, char sep1, int n, char sep2, int m, char* buf,
                                int size);
AFX_EXT_API CString GetSubSubString(const char* list, char sep1, int n, char sep2, int m);
// Index of the first field equal to text; -1 when none, or when list or text
// is NULL or text is empty.
AFX_EXT_API int FindSubString(const char* list, char sep, const char* text);
// Index of the first field whose decimal prefix equals v; -1 when none or
// list is NULL or empty.
AFX_EXT_API int FindSubString(const char* list, char sep, LONG v);
// Index of the first field whose sub-field m equals text; -1 when none, when
// list is NULL or text is NULL or empty.
AFX_EXT_API int FindSubSubString(const char* list, char sep1, char sep2, int m, const char* text);
// Index of the first field whose sub-field m has the decimal prefix v; -1
// when none or list is NULL.
AFX_EXT_API int FindSubSubString(const char* list, char sep1, char sep2, int m, LONG v);
// Replaces field n by text, first appending separators until field n exists.
// The caller's buffer must hold the result.
AFX_EXT_API void SetSubString(char* list, char sep, int n, const char* text);
// Removes field n with the separator that follows it; the last field goes
// and the separator before it stays. Nothing when there is no field n.
AFX_EXT_API void RemoveSubString(char* list, char sep, int n);
