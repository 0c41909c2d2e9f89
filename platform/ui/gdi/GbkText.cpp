// GBK <-> Unicode where text meets Qt. iconv's GB18030 table is GBK's for
// every one- and two-byte code; a byte sequence that is not GBK becomes
// U+FFFD instead of being dropped.
#include <iconv.h>

#include <cerrno>
#include <string>

#include "platform/ui/gdi/DcFactory.h"

namespace
{
struct Converter
{
    iconv_t cd;
    Converter(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (cd != (iconv_t)-1)
            iconv_close(cd);
    }
};

std::u16string Decode(const char* text, size_t len)
{
    thread_local Converter conv("UTF-16LE", "GB18030");
    std::u16string out;
    if (conv.cd == (iconv_t)-1 || !len)
        return out;
    iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
    std::string buf(len * 4 + 8, '\0');
    char* in = const_cast<char*>(text);
    size_t inLeft = len;
    while (inLeft > 0) {
        char* o = buf.data();
        size_t oLeft = buf.size();
        size_t r = iconv(conv.cd, &in, &inLeft, &o, &oLeft);
        out.append(reinterpret_cast<const char16_t*>(buf.data()), (buf.size() - oLeft) / 2);
        if (r == (size_t)-1) {
            if (errno == E2BIG)
                continue;
            // An invalid or truncated sequence: one replacement per byte.
            out.push_back(u'\xFFFD');
            ++in, --inLeft;
            iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}
} // namespace

QString GdiFromGbk(const char* text, int len)
{
    if (!text)
        return QString();
    size_t n = len < 0 ? std::char_traits<char>::length(text) : (size_t)len;
    bool ascii = true;
    for (size_t i = 0; i < n && ascii; ++i)
        ascii = (unsigned char)text[i] < 0x80;
    if (ascii)
        return QString::fromLatin1(text, (qsizetype)n);
    std::u16string u = Decode(text, n);
    return QString::fromUtf16(u.data(), (qsizetype)u.size());
}

std::string GdiToGbk(const QString& text)
{
    thread_local Converter conv("GBK", "UTF-16LE");
    std::string out;
    if (text.isEmpty() || conv.cd == (iconv_t)-1)
        return out;
    iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
    const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
    size_t n = (size_t)text.size();
    for (size_t i = 0; i < n; ++i) {
        char16_t c = p[i];
        if (c < 0x80) {
            out.push_back((char)c);
            continue;
        }
        size_t units = (c >= 0xD800 && c < 0xDC00 && i + 1 < n) ? 2 : 1;
        char* in = reinterpret_cast<char*>(const_cast<char16_t*>(p + i));
        size_t inLeft = units * 2;
        char buf[8];
        char* o = buf;
        size_t oLeft = sizeof buf;
        if (iconv(conv.cd, &in, &inLeft, &o, &oLeft) == (size_t)-1) {
            out.push_back('?');  // no GBK form
            iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
        } else {
            out.append(buf, sizeof buf - oLeft);
        }
        i += units - 1;
    }
    return out;
}
