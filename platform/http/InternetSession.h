// CInternetSession: one HTTP session: its agent name, access type, the
// time-outs and connect retries of its requests. Cookies a server sets are
// kept in the process's store (InternetCookie.h) and go back to it on any
// session's later requests.
#pragma once

#include <memory>

#include "platform/core/CString.h"
#include "platform/core/Export.h"
#include "platform/core/WinTypes.h"

class CHttpConnection;

class PLATFORM_API CInternetSession
{
public:
    explicit CInternetSession(LPCSTR agent = nullptr, DWORD_PTR context = 1,
                              DWORD accessType = 0 /* PRE_CONFIG_INTERNET_ACCESS */, LPCSTR proxyName = nullptr,
                              LPCSTR proxyBypass = nullptr, DWORD flags = 0);
    virtual ~CInternetSession();
    CInternetSession(const CInternetSession&) = delete;
    CInternetSession& operator=(const CInternetSession&) = delete;

    // Time-outs in milliseconds (0 is taken as the default), retries a
    // count (at most 10); FALSE for an option the session does not know.
    BOOL SetOption(DWORD option, DWORD value, DWORD flags = 0);
    BOOL QueryOption(DWORD option, DWORD& value) const;
    // A connection to the server (no network traffic yet); port 0 is 80.
    // Throws CInternetException for an empty server name or a closed session.
    CHttpConnection* GetHttpConnection(LPCSTR server, WORD port = 0, LPCSTR user = nullptr,
                                       LPCSTR password = nullptr);
    CHttpConnection* GetHttpConnection(LPCSTR server, DWORD flags, WORD port, LPCSTR user = nullptr,
                                       LPCSTR password = nullptr);
    virtual void Close();
    DWORD_PTR GetContext() const { return m_dwContext; }
    const CString& GetAgent() const { return m_strAgent; }

    struct State; // the time-outs and the cookie store, shared with requests
    std::shared_ptr<State> GetState() const { return m_state; }

private:
    CString m_strAgent;
    DWORD_PTR m_dwContext;
    std::shared_ptr<State> m_state;
};
