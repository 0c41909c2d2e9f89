// The server side of the TLS-mode login and of the server-list query, and
// the TLS set-up of the loopback server.
#include <csignal>

#include <openssl/ssl.h>

#include "sim/SimServer.h"

namespace sim
{
namespace
{
// The words the client sends in its login record (agreed with it).
const char kClientTagA[] = "orlocom";
const char kClientTagB[] = "3801";
const char kClientTagC[] = "fixq";
const char kIssuerWord[] = "brindlec";

std::vector<std::string> SplitBars(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '|')
        {
            out.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    return out;
}
} // namespace

bool SimServer::SetTls(const std::string& certFile, const std::string& keyFile,
                       const std::string& caFile)
{
    signal(SIGPIPE, SIG_IGN); // OpenSSL writes to links the client dropped
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx || SSL_CTX_use_certificate_file(ctx, certFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
    {
        SSL_CTX_free(ctx);
        return false;
    }
    if (!caFile.empty())
    {
        SSL_CTX_load_verify_locations(ctx, caFile.c_str(), nullptr);
        SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    }
    SSL_CTX_free((SSL_CTX*)m_tlsContext);
    m_tlsContext = ctx;
    return true;
}

void SimServer::SetServerList(const std::vector<std::pair<std::string, int>>& rows,
                              const std::string& error)
{
    std::lock_guard<std::mutex> g(m_mutex);
    m_serverList = rows;
    m_serverListError = error;
}

std::vector<std::pair<std::string, int>> SimServer::ServerList(std::string& error)
{
    std::lock_guard<std::mutex> g(m_mutex);
    error = m_serverListError;
    return m_serverList;
}

std::vector<std::string> SimServer::LastLogin()
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_lastLogin;
}

void SimServer::RecordLogin(const std::vector<std::string>& fields)
{
    std::lock_guard<std::mutex> g(m_mutex);
    m_lastLogin = fields;
}

bool Session::HandleFurtherHandshake(const Request& r)
{
    Reply reply;
    if (r.function == "20")
    {
        std::string error;
        auto rows = m_server.ServerList(error);
        if (!error.empty())
            reply.Error(-1, error);
        for (size_t i = 0; error.empty() && i < rows.size(); ++i)
            reply.Row(Items().Add(507, 1).Add(204, rows[i].first).Add(391, rows[i].second));
        if (error.empty() && rows.empty())
            reply.Row(Items().Add(507, 1));
        SendAnswer(r, reply);
        return true;
    }
    if (r.function == "27")
    {
        std::vector<std::string> f = SplitBars(r.items.Get(245));
        m_server.RecordLogin(f);
        Faults faults = m_server.GetFaults();
        std::string refusal;
        if (!m_ssl)
            refusal = "未使用SSL连接";
        else if (f.size() != 12 || f[0] != kClientTagA || f[1] != kClientTagA ||
                 f[9] != kIssuerWord || f[10] != kClientTagB || f[11] != kClientTagC)
            refusal = "认证数据错误";
        else if (!m_server.CheckCredentials(f[6], f[7]))
            refusal = "通信认证失败";
        else if (!faults.refuseLogin.empty())
            refusal = faults.refuseLogin;
        if (!refusal.empty())
            reply.Row(Items().Add(507, -1).Add(240, -1).Add(241, refusal));
        else
            reply.Row(Items().Add(507, 1).Add(240, 1).Add(203, "SIM-TLS"));
        SendAnswer(r, reply);
        if (refusal.empty())
        {
            m_authenticated = true; // the TLS session itself protects the link
            ++m_server.m_handshakes;
        }
        return true;
    }
    return false;
}
} // namespace sim
