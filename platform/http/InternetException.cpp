// The framework's exceptions and the texts of the HTTP errors.
#include "platform/http/Internet.h"

#include <cstdio>
#include <cstring>

namespace
{
// Turns error codes into messages for the framework's exceptions. CInternetException looks its
// code up in this table and falls back to a text with the number when the result is null, so a
// code missing here still gives a message.
const char* Text(DWORD e)
{
    switch (e) {
    case ERROR_INTERNET_TIMEOUT: return "操作超时";
    case ERROR_INTERNET_INTERNAL_ERROR: return "内部错误";
    case ERROR_INTERNET_INVALID_URL: return "URL 无效";
    case ERROR_INTERNET_UNRECOGNIZED_SCHEME: return "不支持的协议";
    case ERROR_INTERNET_NAME_NOT_RESOLVED: return "无法解析服务器名称";
    case ERROR_INTERNET_INCORRECT_HANDLE_STATE: return "请求已发送或已关闭";
    case ERROR_INTERNET_CANNOT_CONNECT: return "无法连接到服务器";
    case ERROR_INTERNET_CONNECTION_ABORTED: return "连接已中止";
    case ERROR_INTERNET_CONNECTION_RESET: return "连接已重置";
    case ERROR_INTERNET_SEC_CERT_DATE_INVALID: return "服务器证书已过期或尚未生效";
    case ERROR_INTERNET_SEC_CERT_CN_INVALID: return "服务器证书的名称不符";
    case ERROR_INTERNET_INVALID_CA: return "服务器证书不受信任";
    case ERROR_HTTP_HEADER_NOT_FOUND: return "找不到请求的标头";
    case ERROR_HTTP_INVALID_SERVER_RESPONSE: return "服务器的响应无效";
    case ERROR_HTTP_INVALID_HEADER: return "标头无效";
    case ERROR_INTERNET_SECURITY_CHANNEL_ERROR: return "安全通道错误";
    case ERROR_NOT_ENOUGH_MEMORY: return "内存不足";
    default: return nullptr;
    }
}
} // namespace

// The base class has no text, but it still empties the buffer so that a caller ignoring FALSE
// reads an ending zero.
BOOL CException::GetErrorMessage(LPSTR buf, UINT max, UINT* helpContext) const
{
    if (helpContext)
        *helpContext = 0;
    if (buf && max)
        *buf = 0;
    return FALSE;
}

// A text longer than max - 1 bytes is cut and still ends with a zero. Without a usable buffer it
// returns FALSE, after helpContext has been cleared.
BOOL CInternetException::GetErrorMessage(LPSTR buf, UINT max, UINT* helpContext) const
{
    if (helpContext)
        *helpContext = 0;
    if (!buf || max == 0)
        return FALSE;
    const char* t = Text(m_dwError);
    if (t)
        std::snprintf(buf, max, "%s", t);
    else
        std::snprintf(buf, max, "错误 %u", (unsigned)m_dwError);
    return TRUE;
}

// The constructor takes the error first, the reverse of this function's order.
void AfxThrowInternetException(DWORD_PTR context, DWORD error) { throw new CInternetException(error, context); }
