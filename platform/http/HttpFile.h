// CHttpFile: one HTTP request and its answer. Headers are added before
// SendRequest, which makes the whole exchange (bounded by the session's
// time-outs; an answer body of more than 32 MB is refused) and throws
// CInternetException when no answer came; the status, the headers and the
// body are read afterwards. The body's real length is always what is sent.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/http/InternetSession.h"

class PLATFORM_API CHttpFile
{
public:
    CHttpFile(std::shared_ptr<CInternetSession::State> state, const CString& verb, const CString& url,
              const CString& objectName, DWORD flags, DWORD_PTR context);
    virtual ~CHttpFile();
    CHttpFile(const CHttpFile&) = delete;
    CHttpFile& operator=(const CHttpFile&) = delete;

    // One or more "Name: value" lines (CR LF between them). ADD_IF_NEW skips
    // a header already present, REPLACE replaces it, ADD adds another. FALSE
    // (ERROR_HTTP_INVALID_HEADER) for a line without a name or with a lone
    // CR or LF, and after the request was sent.
    BOOL AddRequestHeaders(LPCSTR headers, DWORD flags = 0x10000000 /* ADD_IF_NEW */, int len = -1);
    BOOL AddRequestHeaders(const CString& headers, DWORD flags = 0x10000000);
    BOOL SendRequest(LPCSTR headers = nullptr, DWORD headersLen = 0, LPVOID optional = nullptr,
                     DWORD optionalLen = 0);
    BOOL SendRequest(const CString& headers, LPVOID optional = nullptr, DWORD optionalLen = 0);

    BOOL QueryInfoStatusCode(DWORD& status) const;
    // A header of the answer by level (HTTP_QUERY_*): FALSE with
    // ERROR_HTTP_HEADER_NOT_FOUND when the answer has none. The number form
    // needs HTTP_QUERY_FLAG_NUMBER and a decimal value.
    BOOL QueryInfo(DWORD level, CString& value, LPDWORD index = nullptr) const;
    BOOL QueryInfo(DWORD level, DWORD& value, LPDWORD index = nullptr) const;
    BOOL QueryInfo(DWORD level, LPVOID buffer, LPDWORD bufferLength, LPDWORD index = nullptr) const;

    // The next bytes of the body (0 at its end).
    UINT Read(void* buffer, UINT count);
    // The next line of the body without its line end; FALSE at the end.
    BOOL ReadString(CString& line);
    LPSTR ReadString(LPSTR buffer, UINT max);
    // Bytes of the body not read yet.
    DWORD GetLength() const;
    virtual void Close();
    CString GetVerb() const { return m_strVerb; }
    CString GetObject() const { return m_strObject; }
    CString GetFileURL() const { return m_strUrl; }

private:
    struct Header
    {
        std::string name, value;
    };
    std::shared_ptr<CInternetSession::State> m_state;
    CString m_strVerb, m_strUrl, m_strObject;
    DWORD m_dwFlags;
    DWORD_PTR m_dwContext;
    std::vector<Header> m_request;
    bool m_sent = false, m_closed = false;
    // The answer.
    DWORD m_status = 0;
    std::string m_statusLine;
    std::vector<Header> m_answer;
    std::string m_body;
    size_t m_read = 0;
};
