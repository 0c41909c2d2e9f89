// MIME base64 (RFC 2045): the standard alphabet, '=' padding, CR LF after
// every 76 characters of output. Neither function terminates its output.
#pragma once

#include "platform/core/Export.h"
#include "platform/core/WinTypes.h"

// Room for the encoding of n bytes: L = 4 * ceil(n/3), plus 2 * (L / 76) for
// the line breaks. 0 for n <= 0; -1 when the room would not fit an int.
AFX_EXT_API int base64_encodesize(int n);
// Room for the decoding of n characters: (n + 3) / 4 * 3; 0 for n <= 0.
AFX_EXT_API int base64_decodesize(int n);
// Encodes len bytes of data into out (base64_encodesize(len) bytes); returns
// the number of characters written, 0 when data or out is NULL or len is 0.
AFX_EXT_API int base64_encode(const char* data, UINT len, char* out);
// Decodes len characters of text into out (base64_decodesize(len) bytes).
// Characters outside the alphabet (line breaks, '=', blanks, bytes of 0x80
// and above) are skipped. Returns the number of bytes written; 0 when text or
// out is NULL or len is 0.
AFX_EXT_API int base64_decode(const char* text, UINT len, char* out);
