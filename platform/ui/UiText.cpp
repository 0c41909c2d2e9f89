// GBK text crossing to Qt and back, over the core code-page conversion.
#include "platform/core/CodePage.h"
#include "platform/ui/UiInternal.h"

namespace ui
{
QString ToQt(const char* gbk, int len)
{
    if (!gbk)
        return QString();
    std::u16string u = GbkToUtf16(std::string_view(gbk, len < 0 ? strlen(gbk) : (size_t)len));
    return QString::fromUtf16(u.data(), (qsizetype)u.size());
}

std::string FromQt(const QString& s)
{
    return Utf16ToGbk(std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()), (size_t)s.size()));
}
} // namespace ui
