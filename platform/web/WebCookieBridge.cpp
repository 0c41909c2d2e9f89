// The browser's cookie store (QWebEngineCookieStore) against the process's
// store (InternetCookies): the browser's reports of added and removed
// cookies are written through; the process's cookies are set in the
// browser before a navigation, which waits for the browser to take them.
#include "platform/web/WebCookieBridge.h"

#include <QDateTime>
#include <QTimer>
#include <QUrl>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include <algorithm>

#include "platform/http/InternetCookie.h"

namespace
{
constexpr int kPushWaitMs = 2000;

// Which cookie it is: a newer one of the same key replaces it.
std::string Key(const InternetCookieItem& c)
{
    return c.domain + (c.subdomains ? "\t+\t" : "\t-\t") + c.path + '\t' + c.name;
}
// What of it a change shows.
std::string State(const InternetCookieItem& c)
{
    return c.value + '\t' + (c.secure ? "s" : "") + (c.httpOnly ? "h" : "") + '\t' + std::to_string(c.expires);
}

InternetCookieItem FromBrowser(const QNetworkCookie& q)
{
    InternetCookieItem c;
    std::string domain = q.domain().toLower().toStdString();
    c.subdomains = !domain.empty() && domain[0] == '.';
    c.domain = c.subdomains ? domain.substr(1) : domain;
    c.path = q.path().isEmpty() ? "/" : q.path().toStdString();
    c.secure = q.isSecure();
    c.httpOnly = q.isHttpOnly();
    c.expires = q.isSessionCookie() ? 0 : std::max<long long>(1, q.expirationDate().toSecsSinceEpoch());
    c.name = q.name().toStdString();
    c.value = q.value().toStdString();
    return c;
}

QNetworkCookie ToBrowser(const InternetCookieItem& c)
{
    QNetworkCookie q(QByteArray::fromStdString(c.name), QByteArray::fromStdString(c.value));
    q.setDomain(QString::fromStdString((c.subdomains ? "." : "") + c.domain));
    q.setPath(QString::fromStdString(c.path));
    q.setSecure(c.secure);
    q.setHttpOnly(c.httpOnly);
    if (c.expires)
        q.setExpirationDate(QDateTime::fromSecsSinceEpoch(c.expires));
    return q;
}

QUrl Origin(const InternetCookieItem& c)
{
    return QUrl(QString::fromStdString(std::string(c.secure ? "https://" : "http://") + c.domain + "/"));
}
} // namespace

WebCookieBridge* WebCookieBridge::For(QWebEngineProfile* profile)
{
    if (auto* b = profile->findChild<WebCookieBridge*>(QString(), Qt::FindDirectChildrenOnly))
        return b;
    return new WebCookieBridge(profile);
}

WebCookieBridge::WebCookieBridge(QWebEngineProfile* profile) : QObject(profile), m_store(profile->cookieStore())
{
    connect(m_store, &QWebEngineCookieStore::cookieAdded, this, &WebCookieBridge::Added);
    connect(m_store, &QWebEngineCookieStore::cookieRemoved, this, &WebCookieBridge::Removed);
    // The cookies the browser kept from earlier runs are reported too.
    m_store->loadAllCookies();
}

WebCookieBridge::~WebCookieBridge()
{
    for (Waiter* w : m_waiters)
        delete w;
}

void WebCookieBridge::Added(const QNetworkCookie& cookie)
{
    InternetCookieItem c = FromBrowser(cookie);
    if (c.name.empty() || c.domain.empty())
        return;
    const std::string key = Key(c);
    m_browser[key] = State(c);
    InternetCookies::Put(c); // a text the store cannot keep stays the browser's alone
    Settle(key);
}

void WebCookieBridge::Removed(const QNetworkCookie& cookie)
{
    InternetCookieItem c = FromBrowser(cookie);
    const std::string key = Key(c);
    if (m_browser.erase(key)) {
        c.expires = -1; // removes it from the process's store
        InternetCookies::Put(c);
    }
    Settle("-" + key);
}

void WebCookieBridge::Settle(const std::string& key)
{
    for (size_t i = 0; i < m_waiters.size();) {
        Waiter* w = m_waiters[i];
        w->pending.erase(std::remove(w->pending.begin(), w->pending.end(), key), w->pending.end());
        if (!w->pending.empty()) {
            ++i;
            continue;
        }
        m_waiters.erase(m_waiters.begin() + (long)i);
        w->deadline->deleteLater(); // it may be the timer that runs this
        if (w->context)
            w->ready();
        delete w;
    }
}

void WebCookieBridge::Push(QObject* context, std::function<void()> ready)
{
    std::vector<std::string> pending;
    std::map<std::string, bool> live;
    for (const InternetCookieItem& c : InternetCookies::All()) {
        const std::string key = Key(c);
        live[key] = true;
        auto it = m_browser.find(key);
        if (it != m_browser.end() && it->second == State(c))
            continue;
        m_store->setCookie(ToBrowser(c), Origin(c));
        pending.push_back(key);
    }
    for (const auto& [key, state] : m_browser) {
        if (live.count(key))
            continue;
        // Gone from the process's store (expired, or removed by a server's
        // answer to the HTTP client): the browser drops it too.
        InternetCookieItem c;
        size_t a = key.find('\t'), b = key.find('\t', a + 1), d = key.find('\t', b + 1);
        c.domain = key.substr(0, a);
        c.subdomains = key.substr(a + 1, b - a - 1) == "+";
        c.path = key.substr(b + 1, d - b - 1);
        c.name = key.substr(d + 1);
        m_store->deleteCookie(ToBrowser(c), Origin(c));
        pending.push_back("-" + key);
    }
    if (pending.empty()) {
        ready();
        return;
    }
    auto* w = new Waiter{context, std::move(ready), std::move(pending), new QTimer(this)};
    w->deadline->setSingleShot(true);
    connect(w->deadline, &QTimer::timeout, this, [this, w] {
        w->pending.clear();
        m_waiters.erase(std::remove(m_waiters.begin(), m_waiters.end(), w), m_waiters.end());
        m_waiters.push_back(w);
        Settle(std::string()); // runs it now, without the browser's word
    });
    w->deadline->start(kPushWaitMs);
    m_waiters.push_back(w);
}
