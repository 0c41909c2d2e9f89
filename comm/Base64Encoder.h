// The base64 encoder (standard alphabet, '=' padding) of the HTTP proxy
// login's credentials.
//
// Line breaks: with breakLines, CR LF follows every 72 characters of
// encoded output (every 18 full groups), so every line holds 72 characters;
// no break follows a final partial group. (The old wording counted the line
// breaks themselves towards the 72, which after the first line can never be
// met again; every-72-characters is what the examples show.) Output that
// goes into an HTTP header line, such as the proxy credentials, must be one
// line: encode it with breakLines false.
#pragma once

#include <string>

#include "platform/core/WinTypes.h"

namespace OrloComm
{
class CBase64Encoder
{
public:
    static constexpr int kLineLength = 72;

    CBase64Encoder() = default;
    virtual ~CBase64Encoder() = default;

    // Writes the encoding of n bytes and a terminating zero to out, which
    // must hold EncodedSize(n, breakLines) characters; returns 1.
    virtual int Encode(const BYTE* bytes, int n, char* out, bool breakLines = true);
    // The characters Encode writes, the terminator included: 4 for every
    // started group of 3 bytes, 2 for each line break, 1.
    static size_t EncodedSize(int n, bool breakLines);
    // The encoding as a text.
    std::string EncodeText(const void* bytes, size_t n, bool breakLines);
};
} // namespace OrloComm
