/*
 * Signs the customer on to a web page in two HTTP steps and later tests whether that sign-on still
 * holds. CasGetTicket fetches the login form, takes its hidden value lt, posts it back with the
 * account's number and password, and cuts the ticket out of the answer's headers. CasRequestPage
 * sends that ticket as a cookie and searches the returned page for the login form. Both open their
 * handles through Open, read pages through ReadBody and leave the release to Exchange. No session
 * is kept between calls, so the caller has to hold the ticket.
 */
#include "session/CasClient.h"

#include <cstring>
#include <string>

#include <openssl/crypto.h>
#include <vector>

#include "platform/http/HttpConnection.h"
#include "platform/http/HttpFile.h"
#include "platform/http/Internet.h"
#include "platform/http/InternetException.h"
#include "platform/http/InternetSession.h"
#include "session/Accounts.h"
#include "session/TerminalIdentity.h"

namespace
{
// The largest answer read into memory: a login page is a few kilobytes.
constexpr DWORD kMaxAnswer = 1 << 20;
// Applies to connecting, sending and receiving separately, so a whole exchange can last longer
// than five seconds.
constexpr DWORD kTimeoutMs = 5000;

const char kAcceptAll[] =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/vnd.ms-powerpoint, "
    "application/vnd.ms-excel, application/msword, */*\r\n";

// Host without its scheme, and whether the address asks for https.
CString SplitScheme(const char* host, bool& secure)
{
    CString text(host ? host : "");
    secure = false;
    if (text.Left(8).CompareNoCase("https://") == 0)
    {
        secure = true;
        text = text.Mid(8);
    }
    else if (text.Left(7).CompareNoCase("http://") == 0)
        text = text.Mid(7);
    int slash = text.Find('/');
    if (slash >= 0)
        text = text.Left(slash);
    return text;
}

// Must run before the connection is created, since WinINet handles take over the options of the
// session they are opened from.
void SetTimeouts(CInternetSession& session)
{
    session.SetOption(INTERNET_OPTION_CONNECT_TIMEOUT, kTimeoutMs);
    session.SetOption(INTERNET_OPTION_SEND_TIMEOUT, kTimeoutMs);
    session.SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, kTimeoutMs);
    session.SetOption(INTERNET_OPTION_DATA_SEND_TIMEOUT, kTimeoutMs);
    session.SetOption(INTERNET_OPTION_DATA_RECEIVE_TIMEOUT, kTimeoutMs);
    session.SetOption(INTERNET_OPTION_CONNECT_RETRIES, 1);
}

// Reads the answer body: exactly Content-Length bytes when the answer gives
// one (refused above the cap before anything is allocated), else to the end
// (chunked or closed by the server), at most the cap.
bool ReadBody(CHttpFile* file, std::string& body, CString& error)
{
    CString lengthText;
    bool known = file->QueryInfo(HTTP_QUERY_CONTENT_LENGTH, lengthText) && !lengthText.IsEmpty();
    body.clear();
    if (known)
    {
        // The signed 64-bit value lets a negative length be seen before the cast to size_t. A
        // length of 1048576 is still accepted, 1048577 is refused.
        long long length = atoll(lengthText);
        if (length < 0 || length > kMaxAnswer)
        {
            error = "内存不足";
            return false;
        }
        body.resize((size_t)length);
        size_t got = 0;
        // Read may deliver less than was asked for, so it is repeated at the growing offset until
        // the body is full or 0 bytes come back.
        while (got < body.size())
        {
            UINT n = file->Read(body.data() + got, (UINT)(body.size() - got));
            if (n == 0)
                break;
            got += n;
        }
        // A connection that ended early counts as a failure, so callers never search a page cut
        // short of its announced length.
        if (got < body.size())
        {
            error = "读取服务器数据失败";
            return false;
        }
        return true;
    }
    char buffer[4096];
    for (;;)
    {
        UINT n = file->Read(buffer, sizeof buffer);
        if (n == 0)
            return true;
        // Tested before the append, so body stays within the cap: with 1048000 bytes held, a
        // further 4096 would make 1052096 and the answer is refused.
        if (body.size() + n > kMaxAnswer)
        {
            error = "内存不足";
            return false;
        }
        body.append(buffer, n);
    }
}

// Owns the three handles of one exchange. They start as null and are released in the order file,
// connection, session, each before the one it was opened from, so an early return or an exception
// at any stage frees just what exists.
struct Exchange
{
    CInternetSession* session = nullptr;
    CHttpConnection* connection = nullptr;
    CHttpFile* file = nullptr;
    // Also called between two requests on one connection; resetting the pointer keeps the
    // destructor from deleting the same file again.
    void CloseFile()
    {
        if (file)
        {
            file->Close();
            delete file;
            file = nullptr;
        }
    }
    ~Exchange()
    {
        CloseFile();
        if (connection)
        {
            connection->Close();
            delete connection;
        }
        if (session)
        {
            session->Close();
            delete session;
        }
    }
};
} // namespace

CString UrlEncode(const char* text)
{
    CString out;
    // Null is treated as empty text. The bytes are read as unsigned because a negative char would
    // be widened for %02X: byte C4 has to give "%C4", not "%FFFFFFC4". As an example, "a b&1"
    // becomes "a+b%261".
    for (const unsigned char* p = (const unsigned char*)(text ? text : ""); *p; ++p)
    {
        unsigned char c = *p;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            out += (char)c;
        else if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            out += '+';
        else
            out.AppendFormat("%%%02X", c);
    }
    return out;
}

namespace
{
// Opens the session and the connection of an exchange; the scheme of the
// host decides between http and https.
void Open(Exchange& x, const char* host, int port, bool timeouts, DWORD& requestFlags)
{
    bool secure = false;
    CString server = SplitScheme(host, secure);
    // Stored in x at once, so the session is still released when GetHttpConnection throws.
    x.session = new CInternetSession("HttpClient", 1, PRE_CONFIG_INTERNET_ACCESS);
    if (timeouts)
        SetTimeouts(*x.session);
    x.connection = x.session->GetHttpConnection(server, (INTERNET_PORT)port);
    // The port is used as the caller gave it; https only adds the secure flag and does not select
    // another port.
    requestFlags = INTERNET_FLAG_EXISTING_CONNECT | (secure ? INTERNET_FLAG_SECURE : 0);
}
} // namespace

// Each failing step sets its own text in error and returns an empty ticket, so callers can tell
// from the empty result that error is worth reading. The form has to be fetched first because the
// post needs the lt value of that very page.
CString CasGetTicket(const char* host, int port, const char* path, CString& error)
{
    error.Empty();
    Exchange x;
    try
    {
        DWORD flags = 0;
        Open(x, host, port, true, flags);

        x.file = x.connection->OpenRequest(CHttpConnection::HTTP_VERB_GET, path, nullptr, 1,
                                           nullptr, nullptr, flags);
        if (!x.file)
        {
            error = "请求失败";
            return CString();
        }
        // With ADD_IF_NEW a header is added only when the request does not have one of that name
        // yet.
        x.file->AddRequestHeaders("Content-Type: application/x-www-form-urlencoded\r\n",
                                  HTTP_ADDREQ_FLAG_ADD_IF_NEW);
        x.file->AddRequestHeaders("Accept: */*\r\n", HTTP_ADDREQ_FLAG_ADD_IF_NEW);
        if (!x.file->SendRequest())
        {
            error = "发送请求失败";
            return CString();
        }
        DWORD status = 0;
        if (!x.file->QueryInfoStatusCode(status) || status != 200)
        {
            error = "请求状态失败";
            return CString();
        }
        std::string page;
        if (!ReadBody(x.file, page, error))
            return CString();
        // The hidden value lt of the login form.
        size_t a = page.find("name=\"lt\"");
        if (a == std::string::npos)
        {
            error = "查询登录标识失败1";
            return CString();
        }
        // The search starts at the name, so the value attribute must follow it in the page. From
        // name="lt" value="LT-7"/> the steps below take LT-7: b is moved past the opening quote
        // and c stops at the closing "/>.
        size_t b = page.find("value=\"", a);
        if (b == std::string::npos)
        {
            error = "查询登录标识失败2";
            return CString();
        }
        b += strlen("value=\"");
        size_t c = page.find("\"/>", b);
        if (c == std::string::npos)
        {
            error = "查询登录标识失败3";
            return CString();
        }
        std::string lt = page.substr(b, c - b);
        // The first request is finished before x.file is reused; overwriting the pointer would
        // leak it. The connection stays open for the post.
        x.CloseFile();

        // Texts of 13 characters or more are reduced to their last 12, shorter ones are sent
        // whole.
        CString machine = g_strMachineInfo;
        if (machine.GetLength() >= 13)
            machine = machine.Right(12);
        // The number and password come from row 0 of the accounts, not from the row
        // g_nCurrentAccount names. The password is encoded because a '&' or '=' in it would
        // otherwise be read as the start of another form field.
        std::string body = "username=" + std::string((const char*)g_recAccounts.Get(605, 0)) +
                           "&password=" +
                           std::string((const char*)UrlEncode(g_recAccounts.Get(598, 0))) +
                           "&lt=" + lt + "&ptype=3&_eventId=submit&loginType=1" + "&mac=" +
                           std::string((const char*)machine);

        x.file = x.connection->OpenRequest(CHttpConnection::HTTP_VERB_POST, path, nullptr, 1,
                                           nullptr, nullptr, flags);
        if (!x.file)
        {
            error = "请求地址失败";
            return CString();
        }
        CString length;
        // Counted in bytes once the body is complete; any later change to body would make the
        // header disagree with what is sent.
        length.Format("Content-Length: %u\r\n", (unsigned)body.size());
        x.file->AddRequestHeaders("Content-Type: application/x-www-form-urlencoded\r\n",
                                  HTTP_ADDREQ_FLAG_ADD_IF_NEW);
        x.file->AddRequestHeaders(kAcceptAll, HTTP_ADDREQ_FLAG_ADD_IF_NEW);
        x.file->AddRequestHeaders("Accept-Language: zh-cn\r\n", HTTP_ADDREQ_FLAG_ADD_IF_NEW);
        x.file->AddRequestHeaders("User-Agent: Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.0)\r\n",
                                  HTTP_ADDREQ_FLAG_ADD_IF_NEW);
        x.file->AddRequestHeaders(length, HTTP_ADDREQ_FLAG_ADD_IF_NEW);
        x.file->AddRequestHeaders("Connection: Keep-Alive\r\n", HTTP_ADDREQ_FLAG_ADD_IF_NEW);
        x.file->AddRequestHeaders("Cache-Control: no-cache\r\n", HTTP_ADDREQ_FLAG_ADD_IF_NEW);
        BOOL sent = x.file->SendRequest(nullptr, 0, body.data(), (DWORD)body.size());
        // The form carries the stored password: no copy of it stays behind.
        OPENSSL_cleanse(body.data(), body.size());
        // Looked at only after the wipe, so the form is overwritten whether SendRequest reported
        // success or not.
        if (!sent)
        {
            error = "发送http请求失败";
            return CString();
        }
        if (!x.file->QueryInfoStatusCode(status) || status != 200)
        {
            error = "请求状态失败";
            return CString();
        }
        CString headers;
        x.file->QueryInfo(HTTP_QUERY_RAW_HEADERS_CRLF, headers);
        // The ticket is searched in the raw header text: "Set-Cookie: CASTGC=TGT-5; Path=/" yields
        // "TGT-5". The ';' is required, and without it the login counts as failed.
        std::string raw = (const char*)headers;
        size_t start = raw.find("CASTGC=");
        if (start == std::string::npos)
        {
            error = "查询CAS失败";
            return CString();
        }
        start += strlen("CASTGC=");
        size_t end = raw.find(';', start);
        if (end == std::string::npos)
        {
            error = "查询cas结束失败";
            return CString();
        }
        CString ticket(raw.substr(start, end - start));
        CString line;
        // Reads the rest of the answer and discards it; the ticket has already been copied out of
        // the headers.
        while (x.file->ReadString(line))
        {
        }
        return ticket;
    }
    catch (CInternetException* e)
    {
        // The exception arrives as a pointer and has to be released with Delete. A text already
        // set by an earlier step is kept; otherwise an existing x.file shows that a request had
        // been opened before the failure.
        e->Delete();
        if (error.IsEmpty())
            error = x.file ? "发送请求失败" : "请求失败";
        return CString();
    }
}

// Opens a new session and connection for each call, so the ticket is the only thing that links it
// to the login. The result is a message rather than a flag, and only the empty string means the
// page came back without the login form.
CString CasRequestPage(const char* host, int port, const char* path, const char* ticket)
{
    Exchange x;
    try
    {
        DWORD flags = 0;
        // The same limits as the login: a keep-alive never blocks the page
        // longer than one.
        Open(x, host, port, true, flags);
        x.file = x.connection->OpenRequest(CHttpConnection::HTTP_VERB_GET, path, nullptr, 1,
                                           nullptr, nullptr, flags);
        if (!x.file)
            return CString("请求失败");
        x.file->AddRequestHeaders(kAcceptAll, HTTP_ADDREQ_FLAG_ADD_IF_NEW);
        x.file->AddRequestHeaders("Accept-Language: zh-cn\r\n", HTTP_ADDREQ_FLAG_ADD_IF_NEW);
        x.file->AddRequestHeaders("User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\r\n",
                                  HTTP_ADDREQ_FLAG_ADD_IF_NEW);
        x.file->AddRequestHeaders("Content-Length: 0\r\n", HTTP_ADDREQ_FLAG_ADD_IF_NEW);
        x.file->AddRequestHeaders("Connection: Keep-Alive\r\n", HTTP_ADDREQ_FLAG_ADD_IF_NEW);
        x.file->AddRequestHeaders("Cache-Control: no-cache\r\n", HTTP_ADDREQ_FLAG_ADD_IF_NEW);
        // The ticket goes along as the cookie of the sign-on; a ticket that
        // would add a header line is not sent.
        if (ticket && *ticket && !strpbrk(ticket, "\r\n"))
        {
            CString cookie;
            cookie.Format("Cookie: CASTGC=%s\r\n", ticket);
            x.file->AddRequestHeaders(cookie, HTTP_ADDREQ_FLAG_ADD_IF_NEW);
        }
        if (!x.file->SendRequest())
            return CString("发送请求失败");
        std::string page;
        CString error;
        if (!ReadBody(x.file, page, error))
            return error;
        // A login form in the answer: the sign-on has lapsed.
        size_t at = page.find("id=\"password\"");
        if (at != std::string::npos && at > 0)
            return CString("过期");
        return CString();
    }
    catch (CInternetException* e)
    {
        e->Delete();
        // A null connection means the exception came while the session or connection was being set
        // up, anything later is reported as a failed request.
        return CString(x.connection ? "发送请求失败" : "连接失败");
    }
}
