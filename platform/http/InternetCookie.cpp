// The process's cookie store: one libcurl share handle that every request
// of every session uses, read and written by the cookie rules of libcurl's
// cookie engine; InternetSetCookie and InternetGetCookie go through a
// request handle attached to it.
#include "platform/http/InternetCookie.h"
#include "platform/http/SessionState.h"

#include "platform/core/Sync.h"
#include "platform/core/WinError.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <mutex>

namespace
{
// Cookies are kept only inside libcurl: the code here turns them into the store's tab-separated
// lines and back, and does its own domain and path matching when it picks those for a URL.
// ProcessCookieShare builds the store on first use, and each read or write attaches a short-lived
// StoreHandle to it. InternetSetCookie parses its text into an item for Put, while
// InternetGetCookie and ProcessCookiePairs filter what All returns through CookiesFor. One mutex,
// taken by libcurl through the share's callbacks, guards the store across threads.
std::mutex& ShareMutex()
{
    static std::mutex m;
    return m;
}
// libcurl calls this from inside its own functions and the mutex is not recursive, so code that
// holds it must not call libcurl on a handle of the store. The kind of access is ignored: readers
// also wait for each other.
void ShareLock(CURL*, curl_lock_data, curl_lock_access, void*) { ShareMutex().lock(); }
void ShareUnlock(CURL*, curl_lock_data, void*) { ShareMutex().unlock(); }

std::string Lower(std::string s)
{
    for (char& c : s)
        c = (char)std::tolower((unsigned char)c);
    return s;
}
std::string Trim(const std::string& s)
{
    // Both searches fail together on a blank text, so e is used only when b is valid.
    size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}
// A text the store keeps in one field of one line.
bool Plain(const std::string& s)
{
    // A tab or line break would shift the fields of a store line, and a semicolon would split the
    // cookie text. The unsigned cast lets bytes from 0x80 up pass, which a signed char would make
    // negative.
    return std::none_of(s.begin(), s.end(), [](char c) { return (unsigned char)c < 0x20 || c == 0x7f || c == ';'; });
}

struct Url
{
    bool ok = false, https = false;
    std::string host, path;
};
Url ParseUrl(LPCSTR text)
{
    Url u;
    if (!text || !*text)
        return u;
    CURLU* h = curl_url();
    if (!h)
        return u;
    char *scheme = nullptr, *host = nullptr, *path = nullptr;
    if (curl_url_set(h, CURLUPART_URL, text, 0) == CURLUE_OK && curl_url_get(h, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK
        && curl_url_get(h, CURLUPART_HOST, &host, 0) == CURLUE_OK
        && curl_url_get(h, CURLUPART_PATH, &path, 0) == CURLUE_OK) {
        std::string s = Lower(scheme);
        if (s == "http" || s == "https") {
            u.ok = *host != 0;
            u.https = s == "https";
            u.host = Lower(host);
            u.path = *path ? path : "/";
        }
    }
    // The parts are libcurl's allocations; those not reached after a failure are still null, which
    // curl_free accepts.
    curl_free(scheme);
    curl_free(host);
    curl_free(path);
    curl_url_cleanup(h);
    return u;
}

// A request handle on the store, for reading or writing it.
struct StoreHandle
{
    // Null when libcurl cannot make a handle, so users test h first. The struct must not be
    // copied, as both copies would free the same handle.
    CURL* h = curl_easy_init();
    StoreHandle()
    {
        if (h) {
            curl_easy_setopt(h, CURLOPT_SHARE, ProcessCookieShare());
            curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");
        }
    }
    ~StoreHandle()
    {
        if (h)
            curl_easy_cleanup(h);
    }
};

bool DomainMatches(const InternetCookieItem& c, const std::string& host)
{
    if (host == c.domain)
        return true;
    return c.subdomains && host.size() > c.domain.size()
        && host.compare(host.size() - c.domain.size(), c.domain.size(), c.domain) == 0
        && host[host.size() - c.domain.size() - 1] == '.';
}
bool PathMatches(const std::string& cookiePath, const std::string& path)
{
    // A prefix counts only at a segment border: "/a" covers "/a" and "/a/b" but not "/ab".
    // cookiePath must not be empty, since its last character is read.
    if (path.compare(0, cookiePath.size(), cookiePath) != 0)
        return false;
    return path.size() == cookiePath.size() || cookiePath.back() == '/' || path[cookiePath.size()] == '/';
}
} // namespace

CURLSH* ProcessCookieShare()
{
    // The static initialiser runs once even with several threads calling, and a null result from a
    // failed init is kept for good. The lock callbacks are in place before any request can attach.
    static CURLSH* share = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        CURLSH* s = curl_share_init();
        if (s) {
            curl_share_setopt(s, CURLSHOPT_LOCKFUNC, ShareLock);
            curl_share_setopt(s, CURLSHOPT_UNLOCKFUNC, ShareUnlock);
            curl_share_setopt(s, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        }
        return s; // lives as long as the process, as the store does
    }();
    return share;
}

namespace InternetCookies
{
std::vector<InternetCookieItem> All()
{
    std::vector<InternetCookieItem> out;
    StoreHandle s;
    struct curl_slist* list = nullptr;
    // The list is a copy made for the caller, freed at the end; an empty store gives a null list
    // and so an empty result.
    if (!s.h || curl_easy_getinfo(s.h, CURLINFO_COOKIELIST, &list) != CURLE_OK)
        return out;
    const long long now = (long long)std::time(nullptr);
    for (struct curl_slist* l = list; l; l = l->next) {
        // domain, subdomains, path, secure, expires, name, value
        std::string line = l->data;
        InternetCookieItem c;
        // libcurl marks HttpOnly by a 10-character prefix on the domain field, which has to go
        // before the line is split.
        if (line.rfind("#HttpOnly_", 0) == 0) {
            c.httpOnly = true;
            line.erase(0, 10);
        }
        std::vector<std::string> f;
        for (size_t at = 0;;) {
            size_t tab = line.find('\t', at);
            f.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
            if (tab == std::string::npos)
                break;
            at = tab + 1;
        }
        if (f.size() < 6)
            continue;
        c.domain = Lower(f[0]);
        // The dot is dropped so that DomainMatches can compare plain names; subdomains carries its
        // meaning and Put writes it again.
        if (!c.domain.empty() && c.domain[0] == '.')
            c.domain.erase(0, 1);
        c.subdomains = f[1] == "TRUE";
        c.path = f[2];
        c.secure = f[3] == "TRUE";
        c.expires = std::atoll(f[4].c_str());
        c.name = f[5];
        c.value = f.size() > 6 ? f[6] : std::string();
        // Zero is a cookie without an expiry and must pass this test.
        if (c.expires && c.expires <= now)
            continue;
        out.push_back(std::move(c));
    }
    curl_slist_free_all(list);
    return out;
}

bool Put(const InternetCookieItem& c)
{
    if (c.name.empty() || c.domain.empty() || !Plain(c.name) || !Plain(c.value) || !Plain(c.domain)
        || c.name.find('=') != std::string::npos || (!c.path.empty() && c.path[0] != '/') || !Plain(c.path))
        return false;
    // An expired cookie is one the server asks to remove: libcurl drops it
    // when one of the same name, domain and path comes with a past date.
    std::string line = (c.httpOnly ? "#HttpOnly_" : "") + std::string(c.subdomains ? "." : "") + Lower(c.domain) + '\t'
        + (c.subdomains ? "TRUE" : "FALSE") + '\t' + (c.path.empty() ? "/" : c.path) + '\t'
        + (c.secure ? "TRUE" : "FALSE") + '\t' + std::to_string(c.expires < 0 ? 1 : c.expires) + '\t' + c.name + '\t'
        + c.value;
    StoreHandle s;
    return s.h && curl_easy_setopt(s.h, CURLOPT_COOKIELIST, line.c_str()) == CURLE_OK;
}

void Clear()
{
    StoreHandle s;
    if (s.h)
        curl_easy_setopt(s.h, CURLOPT_COOKIELIST, "ALL");
}
} // namespace InternetCookies

BOOL InternetSetCookie(LPCSTR url, LPCSTR name, LPCSTR data)
{
    Url u = ParseUrl(url);
    if (!u.ok || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // parts[0] is the cookie itself and the rest are its attributes; there is at least one part,
    // even for empty data.
    std::vector<std::string> parts;
    for (const char* p = data;;) {
        const char* semi = std::strchr(p, ';');
        parts.push_back(Trim(semi ? std::string(p, semi) : std::string(p)));
        if (!semi)
            break;
        p = semi + 1;
    }
    InternetCookieItem c;
    // With a separate name the whole first part is the value, so an equals sign in it stays.
    // Otherwise the first equals sign divides them: "a=b=c" is a with value "b=c".
    if (name && *name) {
        c.name = Trim(name);
        c.value = parts[0];
    } else {
        size_t eq = parts[0].find('=');
        if (eq == std::string::npos) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        c.name = Trim(parts[0].substr(0, eq));
        c.value = Trim(parts[0].substr(eq + 1));
    }
    c.domain = u.host;
    size_t slash = u.path.rfind('/');
    // "/a/b/c.html" gives "/a/b", and "/index" gives "/".
    c.path = slash == 0 || slash == std::string::npos ? "/" : u.path.substr(0, slash);
    bool maxAge = false;
    // Attributes not handled below are ignored, HttpOnly among them.
    for (size_t i = 1; i < parts.size(); ++i) {
        size_t eq = parts[i].find('=');
        // Without an equals sign eq is npos and substr takes the whole part, as for "secure".
        std::string key = Lower(Trim(parts[i].substr(0, eq)));
        std::string val = eq == std::string::npos ? std::string() : Trim(parts[i].substr(eq + 1));
        // Max-Age wins in either order: it overwrites an earlier Expires, and a later one is
        // skipped unparsed.
        if (key == "expires" && !maxAge) {
            time_t t = curl_getdate(val.c_str(), nullptr);
            if (t == -1) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            // A date at or before 1970 becomes -1, since 0 would turn a removal into a cookie
            // without expiry.
            c.expires = t <= 0 ? -1 : (long long)t;
        } else if (key == "max-age") {
            char* end = nullptr;
            long long secs = std::strtoll(val.c_str(), &end, 10);
            if (val.empty() || *end) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            maxAge = true;
            c.expires = secs <= 0 ? -1 : (long long)std::time(nullptr) + secs;
        } else if (key == "path" && !val.empty() && val[0] == '/') {
            c.path = val;
        } else if (key == "domain" && !val.empty()) {
            std::string d = Lower(val[0] == '.' ? val.substr(1) : val);
            // A domain cookie only for the URL's host or a domain above it.
            InternetCookieItem probe;
            probe.domain = d;
            probe.subdomains = true;
            if (!DomainMatches(probe, u.host)) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            c.domain = d;
            c.subdomains = true;
        } else if (key == "secure") {
            c.secure = true;
        }
    }
    if (!InternetCookies::Put(c)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

namespace
{
// The cookies a request to the URL sends, longer paths first.
std::vector<InternetCookieItem> CookiesFor(const Url& u, bool withHttpOnly)
{
    std::vector<InternetCookieItem> match;
    for (InternetCookieItem& c : InternetCookies::All())
        if ((withHttpOnly || !c.httpOnly) && DomainMatches(c, u.host) && PathMatches(c.path, u.path) &&
            (!c.secure || u.https))
            match.push_back(std::move(c));
    // The stable sort keeps the store's order among paths of equal length.
    std::stable_sort(match.begin(), match.end(),
                     [](const InternetCookieItem& a, const InternetCookieItem& b) { return a.path.size() > b.path.size(); });
    return match;
}
} // namespace

// Unlike InternetGetCookie this includes HttpOnly cookies. The result is empty both for a URL that
// does not parse and when nothing matches.
std::vector<std::string> ProcessCookiePairs(const char* url)
{
    std::vector<std::string> out;
    Url u = ParseUrl(url);
    if (u.ok)
        for (const InternetCookieItem& c : CookiesFor(u, true))
            out.push_back(c.name + '=' + c.value);
    return out;
}

BOOL InternetGetCookie(LPCSTR url, LPCSTR, LPSTR data, LPDWORD size)
{
    Url u = ParseUrl(url);
    if (!u.ok || !size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<InternetCookieItem> match = CookiesFor(u, false);
    if (match.empty()) {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return FALSE;
    }
    std::string text;
    for (const InternetCookieItem& c : match)
        text += (text.empty() ? "" : "; ") + c.name + '=' + c.value;
    // For "a=1; b=2" need is 9 with the ending zero. A null buffer or one too small reports 9, but
    // a successful copy reports 8, the length without the zero.
    DWORD need = (DWORD)text.size() + 1;
    if (!data) {
        *size = need;
        return TRUE;
    }
    if (*size < need) {
        *size = need;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(data, text.c_str(), need);
    *size = need - 1;
    return TRUE;
}
