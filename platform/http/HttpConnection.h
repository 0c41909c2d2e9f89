// CHttpConnection: a server and port of a session; its requests are
// CHttpFile objects the caller deletes.
#pragma once

#include <memory>

#include "platform/http/InternetSession.h"

class CHttpFile;

class PLATFORM_API CHttpConnection
{
public:
    enum
    {
        HTTP_VERB_MIN = 0,
        HTTP_VERB_POST = 0,
        HTTP_VERB_GET = 1,
        HTTP_VERB_HEAD = 2,
        HTTP_VERB_PUT = 3,
        HTTP_VERB_LINK = 4,
        HTTP_VERB_DELETE = 5,
        HTTP_VERB_UNLINK = 6,
        HTTP_VERB_MAX = 6
    };
    CHttpConnection(CInternetSession* session, LPCSTR server, WORD port, DWORD flags);
    virtual ~CHttpConnection();
    CHttpConnection(const CHttpConnection&) = delete;
    CHttpConnection& operator=(const CHttpConnection&) = delete;

    // A request for the object (the path and query) with the verb; no
    // network traffic until SendRequest. Throws CInternetException for an
    // unknown verb or a closed connection.
    CHttpFile* OpenRequest(LPCSTR verb, LPCSTR objectName, LPCSTR referer = nullptr, DWORD_PTR context = 1,
                           LPCSTR* acceptTypes = nullptr, LPCSTR version = nullptr,
                           DWORD flags = 0x20000000 /* INTERNET_FLAG_EXISTING_CONNECT */);
    CHttpFile* OpenRequest(int verb, LPCSTR objectName, LPCSTR referer = nullptr, DWORD_PTR context = 1,
                           LPCSTR* acceptTypes = nullptr, LPCSTR version = nullptr,
                           DWORD flags = 0x20000000 /* INTERNET_FLAG_EXISTING_CONNECT */);
    virtual void Close();
    CString GetServerName() const { return m_strServer; }
    WORD GetPort() const { return m_nPort; }
    CInternetSession* GetSession() const { return m_pSession; }

private:
    CInternetSession* m_pSession;
    std::shared_ptr<CInternetSession::State> m_state;
    CString m_strServer;
    WORD m_nPort;
    DWORD m_dwFlags;
    bool m_closed = false;
};
