// Proxy negotiation of the socket layer: SOCKS4, SOCKS5 (no authentication
// or user name and password) and HTTP CONNECT with Basic credentials. Every
// reply is read exactly to its end, so no proxy byte is left in front of the
// trading stream.
#include <cstdio>
#include <cstring>
#include <string>

#include "comm/Base64Encoder.h"
#include "comm/QoComm.h"
#include "platform/core/Sync.h"

namespace OrloComm
{
namespace
{
const char* kConnectFailed = "代理服务器连接失败!";
const char* kGreetingFailed = "代理服务器连接失败1!";
const char* kLoginFailed = "代理服务器登录失败!";
const char* kHttpSendFailed = "代理服务器连接失败(发送数据 ）!";

bool SendAll(SOCKET s, const void* data, int n)
{
    const BYTE* p = static_cast<const BYTE*>(data);
    int sent = 0;
    while (sent < n)
    {
        int r = NetSend(s, p + sent, n - sent);
        if (r <= 0)
            return false;
        sent += r;
    }
    return true;
}

// True when the status line of an HTTP answer says 200.
bool IsStatus200(const std::string& answer)
{
    size_t eol = answer.find("\r\n");
    std::string line = answer.substr(0, eol);
    int major = 0, minor = 0, code = 0;
    char space = 0;
    return sscanf(line.c_str(), "HTTP/%d.%d %3d%c", &major, &minor, &code, &space) >= 3 &&
           code == 200 && (line.size() == 12 || line[12] == ' ');
}
} // namespace

bool CQoComm::ReceiveProxyReply(SOCKET s, BYTE* buffer, int n, int timeoutSeconds)
{
    memset(buffer, 0, (size_t)n);
    ULONGLONG deadline = GetTickCount64() + (ULONGLONG)timeoutSeconds * 1000;
    int got = 0;
    while (got < n)
    {
        ULONGLONG now = GetTickCount64();
        if (now >= deadline)
            return false;
        int ready = NetWaitReadable(s, (long)((deadline - now) * 1000));
        if (ready <= 0)
            return false;
        int r = NetRecv(s, buffer + got, n - got);
        if (r == 0)
            return false;
        if (r < 0)
        {
            if (WSAGetLastError() == WSAEWOULDBLOCK)
                continue;
            return false;
        }
        got += r;
    }
    return true;
}

bool CQoComm::NegotiateProxy(const char* host, LONG port, std::string& error)
{
    const SOCKET s = m_socket;
    const int wait = (int)m_timeout;
    BYTE reply[300];
    DWORD addr = ResolveHost(host);

    if (m_proxy.type == 4)
    {
        // SOCKS4 CONNECT with an empty user id; a host name is resolved here,
        // as SOCKS5 does. The reply is 8 bytes: version 0, code 90 = granted.
        BYTE req[9] = {0x04,
                       0x01,
                       (BYTE)((port >> 8) & 0xFF),
                       (BYTE)(port & 0xFF),
                       (BYTE)(addr >> 24),
                       (BYTE)(addr >> 16),
                       (BYTE)(addr >> 8),
                       (BYTE)addr,
                       0};
        if (SendAll(s, req, 9) && ReceiveProxyReply(s, reply, 8, wait) && reply[0] == 0x00 &&
            reply[1] == 0x5A)
            return true;
        error = kConnectFailed;
        return false;
    }

    if (m_proxy.type == 5)
    {
        const BYTE greeting[4] = {0x05, 0x02, 0x00, 0x02};
        if (!SendAll(s, greeting, 4))
        {
            error = kGreetingFailed;
            return false;
        }
        if (!ReceiveProxyReply(s, reply, 2, wait) || reply[0] != 0x05)
        {
            error = kConnectFailed;
            return false;
        }
        BYTE method = reply[1];
        if (method == 0x02)
        {
            // RFC 1929: version 1, user, password, each behind its length.
            std::string sub;
            size_t ulen = strlen(m_proxy.user), plen = strlen(m_proxy.password);
            sub += '\x01';
            sub += (char)ulen;
            sub.append(m_proxy.user, ulen);
            sub += (char)plen;
            sub.append(m_proxy.password, plen);
            if (!SendAll(s, sub.data(), (int)sub.size()) || !ReceiveProxyReply(s, reply, 2, wait) ||
                reply[0] != 0x01 || reply[1] != 0x00)
            {
                error = kLoginFailed;
                return false;
            }
        }
        else if (method != 0x00)
        {
            error = kConnectFailed;
            return false;
        }
        BYTE req[10] = {0x05,
                        0x01,
                        0x00,
                        0x01,
                        (BYTE)(addr >> 24),
                        (BYTE)(addr >> 16),
                        (BYTE)(addr >> 8),
                        (BYTE)addr,
                        (BYTE)((port >> 8) & 0xFF),
                        (BYTE)(port & 0xFF)};
        if (!SendAll(s, req, 10) || !ReceiveProxyReply(s, reply, 4, wait) || reply[0] != 0x05 ||
            reply[1] != 0x00)
        {
            error = kConnectFailed;
            return false;
        }
        // The rest of the reply: the bound address by its type, then the port.
        int rest;
        switch (reply[3])
        {
        case 0x01:
            rest = 4 + 2;
            break;
        case 0x04:
            rest = 16 + 2;
            break;
        case 0x03:
            if (!ReceiveProxyReply(s, reply + 4, 1, wait))
            {
                error = kConnectFailed;
                return false;
            }
            rest = reply[4] + 2;
            break;
        default:
            error = kConnectFailed;
            return false;
        }
        if (!ReceiveProxyReply(s, reply + 5, rest, wait))
        {
            error = kConnectFailed;
            return false;
        }
        return true;
    }

    if (m_proxy.type == 80)
    {
        char head[4096];
        snprintf(head, sizeof head, "CONNECT %s:%d HTTP/1.1\r\nHost: %s:%d\r\n", host, (int)port,
                 host, (int)port);
        std::string request = head;
        if (m_proxy.user[0])
        {
            std::string credentials = std::string(m_proxy.user) + ":" + m_proxy.password;
            // One line: a header line can carry no line break.
            std::string b64 =
                CBase64Encoder().EncodeText(credentials.data(), credentials.size(), false);
            request +=
                "Authorization: Basic " + b64 + "\r\nProxy-Authorization: Basic " + b64 + "\r\n";
        }
        request += "\r\n";
        if (request.size() >= sizeof head || !SendAll(s, request.data(), (int)request.size()))
        {
            error = kHttpSendFailed;
            return false;
        }
        // The answer's head, byte by byte up to its blank line (at most 4095
        // bytes within the time-out), so the tunnel's first bytes stay unread.
        std::string answer;
        ULONGLONG deadline = GetTickCount64() + (ULONGLONG)wait * 1000;
        while (answer.size() < 4095 && answer.find("\r\n\r\n") == std::string::npos)
        {
            ULONGLONG now = GetTickCount64();
            char c;
            if (now >= deadline || NetWaitReadable(s, (long)((deadline - now) * 1000)) <= 0 ||
                NetRecv(s, &c, 1) != 1)
                break;
            answer += c;
        }
        if (IsStatus200(answer) && answer.find("\r\n\r\n") != std::string::npos)
            return true;
        error = std::string(kLoginFailed) + answer;
        return false;
    }
    return true;
}
} // namespace OrloComm
