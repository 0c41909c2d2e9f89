// GBK <-> Unicode where text meets Qt, through the platform's code page
// tables: a byte sequence that is not GBK becomes U+FFFD instead of being
// dropped, a character GBK lacks becomes '?'.
#include <string>

#include "platform/core/CodePage.h"
#include "platform/ui/gdi/DcFactory.h"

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
    std::u16string u = GbkToUtf16(std::string_view(text, n));
    return QString::fromUtf16(u.data(), (qsizetype)u.size());
}

std::string GdiToGbk(const QString& text)
{
    if (text.isEmpty())
        return std::string();
    return Utf16ToGbk(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                          (size_t)text.size()));
}
