// CInternetSession: the options of a session; its requests use the
// process's cookie store.
#include "platform/http/Internet.h"
#include "platform/http/SessionState.h"

#include <algorithm>

// Keeps a session's settings in a shared State, which also carries the process's cookie share.
// SetOption and QueryOption write and read that State, and GetHttpConnection makes connections
// from the session until Close marks it closed.
CInternetSession::State::State() : share(ProcessCookieShare()) {}

CInternetSession::State::~State() = default;

// The last three arguments are ignored, and of the access types only the direct one is told apart.
CInternetSession::CInternetSession(LPCSTR agent, DWORD_PTR context, DWORD accessType, LPCSTR, LPCSTR, DWORD)
    : m_strAgent(agent ? agent : "HttpClient"), m_dwContext(context), m_state(std::make_shared<State>())
{
    m_state->agent = m_strAgent.GetString();
    m_state->direct = accessType == INTERNET_OPEN_TYPE_DIRECT;
}

CInternetSession::~CInternetSession() { Close(); }

// Only sets a flag, so a second call, such as the destructor's, does no harm. State itself lives
// on while another holder shares it.
void CInternetSession::Close() { m_state->closed = true; }

BOOL CInternetSession::SetOption(DWORD option, DWORD value, DWORD)
{
    // Zero keeps the default; a time-out is bounded to 10 minutes.
    auto ms = [](DWORD v, DWORD& field) {
        // 900000 is stored as 600000, and QueryOption then returns the bounded value.
        if (v)
            field = std::min<DWORD>(v, 600000);
        return TRUE;
    };
    State& s = *m_state;
    switch (option) {
    case INTERNET_OPTION_CONNECT_TIMEOUT: return ms(value, s.connectTimeout);
    case INTERNET_OPTION_SEND_TIMEOUT: return ms(value, s.sendTimeout);
    case INTERNET_OPTION_RECEIVE_TIMEOUT: return ms(value, s.receiveTimeout);
    case INTERNET_OPTION_DATA_SEND_TIMEOUT: return ms(value, s.dataSendTimeout);
    case INTERNET_OPTION_DATA_RECEIVE_TIMEOUT: return ms(value, s.dataReceiveTimeout);
    // Unlike the time-outs, zero is stored here; 25 becomes 10.
    case INTERNET_OPTION_CONNECT_RETRIES: s.connectRetries = std::min<DWORD>(value, 10); return TRUE;
    default: return FALSE;
    }
}

BOOL CInternetSession::QueryOption(DWORD option, DWORD& value) const
{
    const State& s = *m_state;
    switch (option) {
    case INTERNET_OPTION_CONNECT_TIMEOUT: value = s.connectTimeout; return TRUE;
    case INTERNET_OPTION_SEND_TIMEOUT: value = s.sendTimeout; return TRUE;
    case INTERNET_OPTION_RECEIVE_TIMEOUT: value = s.receiveTimeout; return TRUE;
    case INTERNET_OPTION_DATA_SEND_TIMEOUT: value = s.dataSendTimeout; return TRUE;
    case INTERNET_OPTION_DATA_RECEIVE_TIMEOUT: value = s.dataReceiveTimeout; return TRUE;
    case INTERNET_OPTION_CONNECT_RETRIES: value = s.connectRetries; return TRUE;
    default: return FALSE;
    }
}

// Passes flags as 0 explicitly, which selects the other overload.
CHttpConnection* CInternetSession::GetHttpConnection(LPCSTR server, WORD port, LPCSTR, LPCSTR)
{
    return GetHttpConnection(server, 0, port);
}

CHttpConnection* CInternetSession::GetHttpConnection(LPCSTR server, DWORD flags, WORD port, LPCSTR, LPCSTR)
{
    // The closed test comes first, so a closed session reports its state even when the server name
    // is also missing.
    if (m_state->closed)
        AfxThrowInternetException(m_dwContext, ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    if (!server || !*server)
        AfxThrowInternetException(m_dwContext, ERROR_INTERNET_INVALID_URL);
    // The session keeps no pointer to the new connection here, while the connection is given a raw
    // pointer to the session.
    return new CHttpConnection(this, server, port, flags);
}
