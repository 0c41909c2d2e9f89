// CHttpConnection: makes the requests of one server and port.
#include "platform/http/Internet.h"
#include "platform/http/SessionState.h"

#include <cctype>
#include <cstring>

namespace
{
// Turns a verb, an object path and the connection's server and port into an absolute URL and
// returns a CHttpFile ready for SendRequest. The numeric OpenRequest looks its verb up in this
// table and passes the text to the other overload, which does the checking and building; refusals
// are thrown as internet exceptions. The order must match the HTTP_VERB_ constants: 0 is POST, 1
// is GET.
const char* const kVerbs[] = {"POST", "GET", "HEAD", "PUT", "LINK", "DELETE", "UNLINK"};

// A host name or address: letters, digits, '.', '-', ':' (IPv6 in
// brackets) and '_'; anything else could change the address asked for.
bool SaneHost(const char* h)
{
    for (const char* p = h; *p; ++p)
        if (!std::isalnum((unsigned char)*p) && !std::strchr(".-_:[]", *p))
            return false;
    return true;
}
} // namespace

CHttpConnection::CHttpConnection(CInternetSession* session, LPCSTR server, WORD port, DWORD flags)
    : m_pSession(session), m_state(session->GetState()), m_strServer(server), m_nPort(port), m_dwFlags(flags)
{
}

CHttpConnection::~CHttpConnection() { Close(); }

// Bars new requests only: a CHttpFile already made holds the session state, not this flag.
void CHttpConnection::Close() { m_closed = true; }

CHttpFile* CHttpConnection::OpenRequest(int verb, LPCSTR objectName, LPCSTR referer, DWORD_PTR context,
                                        LPCSTR* acceptTypes, LPCSTR version, DWORD flags)
{
    if (verb < HTTP_VERB_MIN || verb > HTTP_VERB_MAX)
        AfxThrowInternetException(context, ERROR_INVALID_PARAMETER);
    return OpenRequest(kVerbs[verb], objectName, referer, context, acceptTypes, version, flags);
}

CHttpFile* CHttpConnection::OpenRequest(LPCSTR verb, LPCSTR objectName, LPCSTR referer, DWORD_PTR context,
                                        LPCSTR* acceptTypes, LPCSTR, DWORD flags)
{
    if (m_closed || m_state->closed)
        AfxThrowInternetException(context, ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    bool known = false;
    // The match is exact, so "get" is refused, as is a null verb.
    for (const char* v : kVerbs)
        known = known || (verb && std::strcmp(verb, v) == 0);
    if (!known)
        AfxThrowInternetException(context, ERROR_INVALID_PARAMETER);
    if (!SaneHost(m_strServer))
        AfxThrowInternetException(context, ERROR_INTERNET_INVALID_URL);
    // The object is a path with its query; it may not carry blanks or line
    // breaks, which would change the request line.
    std::string object = objectName && *objectName ? objectName : "/";
    // The cast keeps bytes from 0x80 up from comparing as negative where char is signed.
    for (char c : object)
        if ((unsigned char)c <= ' ' || c == 0x7F)
            AfxThrowInternetException(context, ERROR_INTERNET_INVALID_URL);
    if (object[0] != '/')
        object = "/" + object;
    bool secure = (flags & INTERNET_FLAG_SECURE) || (m_dwFlags & INTERNET_FLAG_SECURE) ||
                  m_nPort == INTERNET_DEFAULT_HTTPS_PORT;
    // Needs the scheme settled first: port 0 with the secure flag becomes 443, without it 80.
    WORD port = m_nPort ? m_nPort : (secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT);
    CString url;
    url.Format("%s://%s:%u%s", secure ? "https" : "http", m_strServer.GetString(), (unsigned)port, object.c_str());
    auto* file = new CHttpFile(m_state, verb, url, object.c_str(), flags, context);
    if (referer && *referer) {
        std::string h = std::string("Referer: ") + referer;
        file->AddRequestHeaders(h.c_str(), HTTP_ADDREQ_FLAG_ADD_IF_NEW);
    }
    if (acceptTypes && acceptTypes[0]) {
        std::string h = "Accept: ";
        // The array ends at a null entry; "text/html" and "image/png" give "Accept: text/html,
        // image/png".
        for (int i = 0; acceptTypes[i]; ++i)
            h += (i ? ", " : "") + std::string(acceptTypes[i]);
        file->AddRequestHeaders(h.c_str(), HTTP_ADDREQ_FLAG_ADD_IF_NEW);
    }
    return file;
}
