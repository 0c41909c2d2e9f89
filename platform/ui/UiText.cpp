// GBK text crossing to Qt and back. A small converter of the layer's own
// (iconv) until the core code-page functions are there to share: bytes that
// are no GBK character come out as U+FFFD, characters GBK lacks as '?'.
#include <iconv.h>

#include <mutex>

#include "platform/ui/UiInternal.h"

namespace ui
{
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
std::mutex g_convLock;
} // namespace

QString ToQt(const char* gbk, int len)
{
    if (!gbk)
        return QString();
    size_t n = len < 0 ? strlen(gbk) : (size_t)len;
    QString out;
    out.reserve((qsizetype)n);
    size_t i = 0;
    while (i < n)
    {
        unsigned char c = (unsigned char)gbk[i];
        if (c < 0x80)
        {
            out.append(QChar(c));
            ++i;
            continue;
        }
        if (c == 0x80 || c == 0xFF || i + 1 >= n)
        {
            out.append(QChar(0xFFFD));
            ++i;
            continue;
        }
        // One double-byte character at a time: a bad pair costs one
        // replacement character, never the rest of the text.
        static Converter conv("UTF-16LE", "GB18030");
        char in[2] = {gbk[i], gbk[i + 1]};
        char16_t u[4] = {};
        char* pin = in;
        size_t inLeft = 2;
        char* pout = reinterpret_cast<char*>(u);
        size_t outLeft = sizeof(u);
        size_t r;
        {
            std::lock_guard<std::mutex> g(g_convLock);
            iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
            r = iconv(conv.cd, &pin, &inLeft, &pout, &outLeft);
        }
        if (r == (size_t)-1 || inLeft != 0 || outLeft != sizeof(u) - 2)
        {
            out.append(QChar(0xFFFD));
            ++i;
            continue;
        }
        out.append(QChar(u[0]));
        i += 2;
    }
    return out;
}

std::string FromQt(const QString& s)
{
    std::string out;
    out.reserve((size_t)s.size() * 2);
    static Converter conv("GBK", "UTF-16LE");
    for (qsizetype i = 0; i < s.size(); ++i)
    {
        char16_t ch = s[i].unicode();
        if (ch < 0x80)
        {
            out.push_back((char)ch);
            continue;
        }
        char in[2] = {(char)(ch & 0xFF), (char)(ch >> 8)};
        char o[4];
        char* pin = in;
        size_t inLeft = 2;
        char* pout = o;
        size_t outLeft = sizeof(o);
        size_t r;
        {
            std::lock_guard<std::mutex> g(g_convLock);
            iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
            r = iconv(conv.cd, &pin, &inLeft, &pout, &outLeft);
        }
        if (r == (size_t)-1 || inLeft != 0)
            out.push_back('?');
        else
            out.append(o, sizeof(o) - outLeft);
    }
    return out;
}
} // namespace ui
