// CHttpFile: one request made with libcurl. SendRequest runs the exchange
// whole: the time-outs of the session bound the connect (with its
// retries) and every pause in sending or receiving; certificates are
// always checked against the system's authorities (and the file the
// setting BRINDLE_HTTP_CA_FILE names). GET follows redirects within http
// and https; POST never does, so its caller sees the status it got.
#include "platform/http/Internet.h"
#include "platform/http/SessionState.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/core/Sync.h"
#include "platform/core/WinError.h"

namespace
{
// Runs one HTTP exchange to its end inside SendRequest and keeps the whole answer in memory for
// later reading. While libcurl works, its callbacks append the body to m_body and collect header
// lines and stop reasons in a Transfer; afterwards the lines are split into m_statusLine and
// m_answer, which the QueryInfo calls search. Read and both ReadString calls consume m_body
// through one shared position, m_read, so they can be mixed. Request headers have to be added
// before SendRequest, and an object can be sent only once.
constexpr size_t kMaxBody = 32u * 1024 * 1024;
constexpr size_t kMaxHeaders = 256 * 1024;

using Clock = std::chrono::steady_clock;

bool SameName(const std::string& a, const std::string& b)
{
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower((unsigned char)x) == std::tolower((unsigned char)y); });
}

std::string Trim(const std::string& s)
{
    // Text of blanks only leaves b at npos, which the next line turns into an empty string.
    size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// What the callbacks of one attempt share. SendRequest makes a fresh one for each try, so counts
// and flags never carry over into a retry.
struct Transfer
{
    std::string* body;
    std::vector<std::string> headerLines; // of the last answer
    size_t headerBytes = 0;
    bool tooLarge = false, stalled = false;
    bool gotHeaders = false;
    Clock::time_point lastMove;
    curl_off_t lastDown = 0, lastUp = 0;
    DWORD sendMs = 0, receiveMs = 0;
};

size_t OnBody(char* data, size_t size, size_t n, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    size_t bytes = size * n;
    // Tested before appending, so the body never grows past the limit; a body of exactly 32 MiB
    // still passes.
    if (t->body->size() + bytes > kMaxBody) {
        t->tooLarge = true;
        return 0; // ends the transfer
    }
    t->body->append(data, bytes);
    return bytes;
}

size_t OnHeader(char* data, size_t size, size_t n, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    size_t bytes = size * n;
    // Adds up over all answers of the attempt, redirects included, because a new status line
    // clears headerLines but not this count.
    t->headerBytes += bytes;
    if (t->headerBytes > kMaxHeaders) {
        t->tooLarge = true;
        return 0;
    }
    std::string line(data, bytes);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (line.rfind("HTTP/", 0) == 0) // a new answer (after a redirect or 100)
        t->headerLines.clear();
    // The empty line ends a header block. The flag stays set from then on and moves OnProgress to
    // the receive time-out.
    if (line.empty())
        t->gotHeaders = true;
    else
        t->headerLines.push_back(line);
    return bytes;
}

// Stops a transfer that has not moved for the time-out of its direction.
int OnProgress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up)
{
    auto* t = static_cast<Transfer*>(user);
    auto now = Clock::now();
    // Movement in either direction restarts the clock, so a slow but steady transfer is not
    // stopped here: with a limit of 30000 ms, some bytes every 20 seconds are enough.
    if (down != t->lastDown || up != t->lastUp) {
        t->lastDown = down;
        t->lastUp = up;
        t->lastMove = now;
        return 0;
    }
    // Until headers arrive the pause may belong to sending or to waiting for the server, so the
    // longer limit counts: 5000 ms to send and 30000 ms to receive allow 30 seconds.
    DWORD limit = t->gotHeaders ? t->receiveMs : std::max(t->sendMs, t->receiveMs);
    if (now - t->lastMove > std::chrono::milliseconds(limit)) {
        t->stalled = true;
        return 1;
    }
    return 0;
}

DWORD ErrorOf(CURLcode c, const Transfer& t)
{
    // The two flags come before the curl code: when a callback ends a transfer, libcurl reports
    // only a write error or an abort, and both would fall through to the internal error below.
    if (t.tooLarge)
        return ERROR_NOT_ENOUGH_MEMORY;
    if (t.stalled)
        return ERROR_INTERNET_TIMEOUT;
    switch (c) {
    case CURLE_UNSUPPORTED_PROTOCOL: return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case CURLE_URL_MALFORMAT: return ERROR_INTERNET_INVALID_URL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT: return ERROR_INTERNET_TIMEOUT;
    case CURLE_PEER_FAILED_VERIFICATION: return ERROR_INTERNET_INVALID_CA;
    case CURLE_SSL_CONNECT_ERROR: return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR: return ERROR_INTERNET_CONNECTION_RESET;
    case CURLE_WEIRD_SERVER_REPLY: return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_OUT_OF_MEMORY: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_INTERNET_INTERNAL_ERROR;
    }
}
} // namespace

CHttpFile::CHttpFile(std::shared_ptr<CInternetSession::State> state, const CString& verb, const CString& url,
                     const CString& objectName, DWORD flags, DWORD_PTR context)
    : m_state(std::move(state)), m_strVerb(verb), m_strUrl(url), m_strObject(objectName), m_dwFlags(flags),
      m_dwContext(context)
{
}

CHttpFile::~CHttpFile() { Close(); }

// Stops further headers and sending. An answer already received stays readable, since the query
// and read methods do not look at this flag.
void CHttpFile::Close() { m_closed = true; }

BOOL CHttpFile::AddRequestHeaders(const CString& headers, DWORD flags)
{
    return AddRequestHeaders(headers.GetString(), flags, headers.GetLength());
}

BOOL CHttpFile::AddRequestHeaders(LPCSTR headers, DWORD flags, int len)
{
    // The last error tells the two refusals apart: a request already sent or closed, or a null
    // text.
    if (m_sent || m_closed || !headers) {
        SetLastError(m_sent || m_closed ? ERROR_INTERNET_INCORRECT_HANDLE_STATE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string all = len < 0 ? std::string(headers) : std::string(headers, (size_t)len);
    // Lines end in CR LF (a last line may have none); a lone CR or LF, or
    // a line that is no "Name: value", refuses the whole text.
    std::vector<Header> parsed;
    size_t at = 0;
    // For "A: 1\r\nB: 2" the first pass finds the line end at 4 and goes on at 6; the second finds
    // none and takes the rest.
    while (at < all.size()) {
        size_t end = all.find("\r\n", at);
        std::string line = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? all.size() : end + 2;
        if (line.empty())
            continue;
        // Only the first colon splits the line, so a value such as a URL keeps its own colons.
        size_t colon = line.find(':');
        bool bad = colon == std::string::npos || colon == 0 || line.find_first_of("\r\n") != std::string::npos;
        // The name may hold no blank or control character; the value is held only to the CR and LF
        // test above.
        for (size_t i = 0; !bad && i < colon; ++i)
            bad = (unsigned char)line[i] <= ' ' || line[i] == 0x7F;
        if (bad) {
            SetLastError(ERROR_HTTP_INVALID_HEADER);
            return FALSE;
        }
        parsed.push_back(Header{line.substr(0, colon), Trim(line.substr(colon + 1))});
    }
    // Nothing is stored until every line has parsed, so a refused text leaves m_request as it was.
    for (Header& h : parsed) {
        auto it = std::find_if(m_request.begin(), m_request.end(), [&](const Header& x) { return SameName(x.name, h.name); });
        // REPLACE wins over ADD when both are set and changes the first match only. A name not yet
        // present is added whatever the flags.
        if (it != m_request.end() && (flags & HTTP_ADDREQ_FLAG_REPLACE))
            it->value = h.value;
        else if (it == m_request.end() || (flags & HTTP_ADDREQ_FLAG_ADD))
            m_request.push_back(h);
        // ADD_IF_NEW: an existing header stays as it is.
    }
    return TRUE;
}

BOOL CHttpFile::SendRequest(const CString& headers, LPVOID optional, DWORD optionalLen)
{
    return SendRequest(headers.GetString(), (DWORD)headers.GetLength(), optional, optionalLen);
}

BOOL CHttpFile::SendRequest(LPCSTR headers, DWORD headersLen, LPVOID optional, DWORD optionalLen)
{
    if (m_sent || m_closed || m_state->closed)
        AfxThrowInternetException(m_dwContext, ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    // A length of 0 means text ending in NUL and is passed on as -1. ADD lets these headers repeat
    // a name set earlier.
    if (headers && *headers &&
        !AddRequestHeaders(headers, HTTP_ADDREQ_FLAG_ADD, headersLen ? (int)headersLen : -1))
        AfxThrowInternetException(m_dwContext, ERROR_HTTP_INVALID_HEADER);
    if (optionalLen && !optional)
        AfxThrowInternetException(m_dwContext, ERROR_INVALID_PARAMETER);
    // Set before the exchange and not taken back on failure, so after an exception from here on a
    // new CHttpFile is needed to try again.
    m_sent = true;
    const CInternetSession::State& s = *m_state;
    std::string verb = m_strVerb.GetString();
    DWORD retries = s.connectRetries;
    // Each attempt gets its own curl handle. The first try is not counted as a retry:
    // connectRetries of 5 allows up to 6 attempts.
    for (DWORD attempt = 0;; ++attempt) {
        CURL* h = curl_easy_init();
        if (!h)
            AfxThrowInternetException(m_dwContext, ERROR_NOT_ENOUGH_MEMORY);
        m_body.clear();
        Transfer t;
        t.body = &m_body;
        t.lastMove = Clock::now();
        t.sendMs = std::max(s.sendTimeout, s.dataSendTimeout);
        t.receiveMs = std::max(s.receiveTimeout, s.dataReceiveTimeout);
        curl_easy_setopt(h, CURLOPT_URL, m_strUrl.GetString());
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        // Keeps libcurl from using signals for its time-outs, which would disturb a program with
        // several threads.
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_USERAGENT, s.agent.c_str());
        // The asterisk matches every host, so proxies named in the environment are passed over
        // too.
        if (s.direct)
            curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
        if (s.share && !(m_dwFlags & INTERNET_FLAG_NO_COOKIES)) {
            curl_easy_setopt(h, CURLOPT_SHARE, s.share);
            curl_easy_setopt(h, CURLOPT_COOKIEFILE, ""); // the process store, nothing on disk
        }
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        // The value 2 requires the certificate to name the host of the URL; the peer check alone
        // covers only the chain.
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        if (const char* ca = std::getenv("BRINDLE_HTTP_CA_FILE"); ca && *ca)
            curl_easy_setopt(h, CURLOPT_CAINFO, ca);
        // A value of 0 means libcurl's own default of 300 seconds, not an endless wait.
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, (long)s.connectTimeout);
        // Every pause is bounded by the progress check; the whole exchange
        // by the sum of the time-outs and ten minutes.
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, (long)(s.connectTimeout + t.sendMs + t.receiveMs + 600000));
        // libcurl calls OnProgress only with this set to 0; without it a stalled transfer would
        // run on to the overall limit.
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
        curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
        bool post = verb == "POST";
        if (verb == "GET") {
            curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
            if (!(m_dwFlags & INTERNET_FLAG_NO_AUTO_REDIRECT)) {
                curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
                curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
            }
        } else if (verb == "HEAD") {
            // NOBODY rather than just the verb's name: otherwise libcurl would wait for the body
            // that Content-Length announces but a HEAD answer never carries.
            curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
        } else {
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, verb.c_str());
        }
        // POST comes through here even with no data, so that it goes out with a length of 0.
        if (post || optionalLen) {
            curl_easy_setopt(h, CURLOPT_POST, 1L);
            // libcurl keeps the pointer without copying, which holds because the exchange ends
            // before this method returns. A null pointer would make it fetch the body through its
            // read callback.
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, optional ? optional : "");
            // The explicit size lets the body contain NUL bytes; otherwise libcurl would measure
            // it as a C string.
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, (long)optionalLen);
            // CURLOPT_POST is used here to get the body sent, and it changes the method. Naming
            // the verb afterwards makes a GET with 10 bytes of data still go out as GET.
            if (!post)
                curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, verb.c_str());
        }
        // The request's headers; the body's length is always its real one
        // and no "Expect" pause is asked for.
        // A Cookie header of the request's own joins the store's cookies on
        // one Cookie line, without the pairs the store sends anyway.
        const bool withStore = s.share && !(m_dwFlags & INTERNET_FLAG_NO_COOKIES);
        const std::vector<std::string> stored =
            withStore ? ProcessCookiePairs(m_strUrl.GetString()) : std::vector<std::string>();
        std::string ownCookies;
        curl_slist* list = nullptr;
        for (const Header& hd : m_request) {
            // libcurl derives these from the URL and the body, and a caller's value could
            // contradict what is really sent.
            if (SameName(hd.name, "Content-Length") || SameName(hd.name, "Expect") || SameName(hd.name, "Host") ||
                SameName(hd.name, "Transfer-Encoding"))
                continue;
            // With "a=1" in the store, a header of "a=1; b=2" leaves "b=2" in ownCookies. Whole
            // pairs are compared, so the same name with another value is kept.
            if (withStore && SameName(hd.name, "Cookie")) {
                for (size_t at = 0; at <= hd.value.size();) {
                    size_t semi = hd.value.find(';', at);
                    std::string pair = hd.value.substr(at, semi == std::string::npos ? std::string::npos : semi - at);
                    // For a piece of blanks only, the search gives npos and the erase empties it;
                    // on the next line npos + 1 wraps to 0, which is valid on an empty string.
                    pair.erase(0, pair.find_first_not_of(' '));
                    pair.erase(pair.find_last_not_of(' ') + 1);
                    if (!pair.empty() && std::find(stored.begin(), stored.end(), pair) == stored.end())
                        ownCookies += (ownCookies.empty() ? "" : "; ") + pair;
                    if (semi == std::string::npos)
                        break;
                    at = semi + 1;
                }
                continue;
            }
            list = curl_slist_append(list, (hd.name + ": " + hd.value).c_str());
        }
        if (!ownCookies.empty())
            curl_easy_setopt(h, CURLOPT_COOKIE, ownCookies.c_str());
        // A name with nothing after the colon tells libcurl to leave out the header it would add
        // itself.
        list = curl_slist_append(list, "Expect:");
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, list);
        CURLcode rc = curl_easy_perform(h);
        long status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        // The handle refers to the header list without owning it, so the list is freed after the
        // handle.
        curl_easy_cleanup(h);
        curl_slist_free_all(list);
        m_answer.clear();
        m_statusLine.clear();
        for (const std::string& line : t.headerLines) {
            if (line.rfind("HTTP/", 0) == 0) {
                m_statusLine = line;
                continue;
            }
            size_t colon = line.find(':');
            if (colon != std::string::npos)
                m_answer.push_back(Header{line.substr(0, colon), Trim(line.substr(colon + 1))});
        }
        m_status = (DWORD)status;
        m_read = 0;
        // An answer whose body stopped short (the server closed, or went
        // quiet, before its stated length) still is an answer: its reader
        // finds the body shorter. Without an answer the request failed.
        bool answered = t.gotHeaders && status > 0 && !t.tooLarge;
        // If 1000 bytes are announced and the server closes after 600, libcurl reports a partial
        // file; this returns TRUE and GetLength gives 600. Reaching the overall time limit is not
        // in this list and fails, even with headers received.
        if (rc == CURLE_OK || (answered && (rc == CURLE_PARTIAL_FILE || t.stalled || rc == CURLE_RECV_ERROR)))
            return TRUE;
        // Only a failed connect is tried again. Nothing has reached the server by then, so a POST
        // cannot be carried out twice.
        if (rc == CURLE_COULDNT_CONNECT && attempt < retries)
            continue;
        // A zero status makes the later queries fail with the handle-state error, and the emptied
        // body makes the reads report the end.
        m_status = 0;
        m_answer.clear();
        m_body.clear();
        AfxThrowInternetException(m_dwContext, ErrorOf(rc, t));
    }
}

BOOL CHttpFile::QueryInfoStatusCode(DWORD& status) const
{
    if (!m_sent || !m_status) {
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
        return FALSE;
    }
    status = m_status;
    return TRUE;
}

BOOL CHttpFile::QueryInfo(DWORD level, CString& value, LPDWORD index) const
{
    value.Empty();
    if (!m_sent || !m_status) {
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
        return FALSE;
    }
    DWORD which = index ? *index : 0;
    // Finds the occurrence numbered by *index, from 0, and moves *index on when found. Calling
    // again with the same variable walks through repeated headers such as Set-Cookie until the
    // not-found error ends the loop.
    auto header = [&](const char* name) -> BOOL {
        DWORD seen = 0;
        for (const Header& h : m_answer)
            if (SameName(h.name, name) && seen++ == which) {
                value = h.value.c_str();
                if (index)
                    ++*index;
                return TRUE;
            }
        SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
        return FALSE;
    };
    // The low 16 bits choose the item; the number flag lies above them and is masked off.
    switch (level & 0xFFFF) {
    case HTTP_QUERY_CONTENT_TYPE: return header("Content-Type");
    case HTTP_QUERY_CONTENT_LENGTH: return header("Content-Length");
    case HTTP_QUERY_LOCATION: return header("Location");
    case HTTP_QUERY_SET_COOKIE: return header("Set-Cookie");
    case HTTP_QUERY_STATUS_CODE: value.Format("%u", (unsigned)m_status); return TRUE;
    case HTTP_QUERY_VERSION: value = m_statusLine.substr(0, m_statusLine.find(' ')).c_str(); return TRUE;
    case HTTP_QUERY_STATUS_TEXT: {
        // In "HTTP/1.1 404 Not Found" the blanks are at 8 and 12, so the text starts at 13. A
        // status line without a second blank gives an empty text.
        size_t a = m_statusLine.find(' ');
        size_t b = a == std::string::npos ? a : m_statusLine.find(' ', a + 1);
        value = b == std::string::npos ? "" : m_statusLine.substr(b + 1).c_str();
        return TRUE;
    }
    case HTTP_QUERY_RAW_HEADERS:
    case HTTP_QUERY_RAW_HEADERS_CRLF: {
        // The status line and the headers as they came, each ending in
        // CR LF, and an empty line after them.
        std::string raw = m_statusLine + "\r\n";
        for (const Header& h : m_answer)
            raw += h.name + ": " + h.value + "\r\n";
        raw += "\r\n";
        value = raw.c_str();
        return TRUE;
    }
    default: SetLastError(ERROR_HTTP_HEADER_NOT_FOUND); return FALSE;
    }
}

BOOL CHttpFile::QueryInfo(DWORD level, DWORD& value, LPDWORD index) const
{
    CString text;
    if (!(level & HTTP_QUERY_FLAG_NUMBER) || !QueryInfo(level, text, index))
        return FALSE;
    const char* p = text.GetString();
    if (!*p) {
        SetLastError(ERROR_HTTP_INVALID_HEADER);
        return FALSE;
    }
    unsigned long long v = 0;
    for (; *p; ++p) {
        // v is at most 0xFFFFFFFF before each step, so the 64-bit product cannot wrap.
        // "4294967295" is accepted, "4294967296" is refused, and so is a sign or a blank.
        if (*p < '0' || *p > '9' || (v = v * 10 + (unsigned)(*p - '0')) > 0xFFFFFFFFull) {
            SetLastError(ERROR_HTTP_INVALID_HEADER);
            return FALSE;
        }
    }
    value = (DWORD)v;
    return TRUE;
}

BOOL CHttpFile::QueryInfo(DWORD level, LPVOID buffer, LPDWORD bufferLength, LPDWORD index) const
{
    if (!bufferLength) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (level & HTTP_QUERY_FLAG_NUMBER) {
        DWORD v;
        // A null buffer or one that is too short gets the needed size back through bufferLength,
        // without any lookup.
        if (*bufferLength < sizeof v || !buffer) {
            *bufferLength = sizeof v;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        if (!QueryInfo(level, v, index))
            return FALSE;
        std::memcpy(buffer, &v, sizeof v);
        *bufferLength = sizeof v;
        return TRUE;
    }
    CString text;
    if (!QueryInfo(level, text, index))
        return FALSE;
    std::string raw = text.GetString();
    if ((level & 0xFFFF) == HTTP_QUERY_RAW_HEADERS) // NUL between lines, two at the end
        for (char& c : raw)
            if (c == '\r')
                c = 0;
    // With each CR now a NUL, dropping the LFs leaves one NUL per line end: "A: 1\r\n\r\n" becomes
    // "A: 1" and two NULs.
    if ((level & 0xFFFF) == HTTP_QUERY_RAW_HEADERS)
        raw.erase(std::remove(raw.begin(), raw.end(), '\n'), raw.end());
    // The size reported on failure counts the closing NUL, the one on success does not: for
    // "text/html" that is 10 and then 9.
    if (!buffer || *bufferLength < raw.size() + 1) {
        *bufferLength = (DWORD)raw.size() + 1;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, raw.data(), raw.size());
    static_cast<char*>(buffer)[raw.size()] = 0;
    *bufferLength = (DWORD)raw.size();
    return TRUE;
}

UINT CHttpFile::Read(void* buffer, UINT count)
{
    // Returns 0 at the end of the body. With 10 bytes left and a count of 4, successive calls give
    // 4, 4, 2 and 0.
    if (!buffer || m_read >= m_body.size())
        return 0;
    size_t n = std::min<size_t>(count, m_body.size() - m_read);
    std::memcpy(buffer, m_body.data() + m_read, n);
    m_read += n;
    return (UINT)n;
}

BOOL CHttpFile::ReadString(CString& line)
{
    line.Empty();
    // FALSE is the only sign of the end: an empty line in the middle of the body returns TRUE with
    // an empty text.
    if (m_read >= m_body.size())
        return FALSE;
    size_t end = m_body.find('\n', m_read);
    size_t stop = end == std::string::npos ? m_body.size() : end;
    std::string text = m_body.substr(m_read, stop - m_read);
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    m_read = end == std::string::npos ? m_body.size() : end + 1;
    // Passing the length keeps NUL bytes inside the line from cutting it short.
    line = CString(text.c_str(), (int)text.size());
    return TRUE;
}

LPSTR CHttpFile::ReadString(LPSTR buffer, UINT max)
{
    if (!buffer || max == 0 || m_read >= m_body.size())
        return nullptr;
    UINT n = 0;
    // One place is kept for the closing NUL. Unlike the CString overload this keeps the line end
    // and splits long lines: with max 4, "abcdef\n" comes back as "abc", "def" and "\n".
    while (n + 1 < max && m_read < m_body.size()) {
        char c = m_body[m_read++];
        buffer[n++] = c;
        if (c == '\n')
            break;
    }
    buffer[n] = 0;
    return buffer;
}

// Counts what is still unread, not the whole body: after reading 100 of 600 bytes it gives 500.
DWORD CHttpFile::GetLength() const { return (DWORD)(m_body.size() - std::min(m_read, m_body.size())); }
