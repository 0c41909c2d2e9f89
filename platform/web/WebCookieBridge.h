// Keeps the web browser's cookie store and the process's HTTP cookie store
// in step, as the platform's browser and its HTTP functions share one
// store: a cookie the browser receives goes into the process's store at
// once, and the process's cookies go into the browser's before each of its
// navigations (those it lacks are set, those the process dropped removed).
#pragma once

#include <QObject>
#include <QNetworkCookie>
#include <QPointer>

#include <functional>
#include <map>
#include <string>
#include <vector>

class QTimer;
class QWebEngineCookieStore;
class QWebEngineProfile;

class WebCookieBridge : public QObject
{
public:
    // The bridge of a profile, made on first use and owned by it.
    static WebCookieBridge* For(QWebEngineProfile* profile);
    ~WebCookieBridge() override;

    // Brings the process's cookies into the browser's store, then calls
    // ready (on this thread): at once when nothing changes, else once the
    // browser reports the changes or after two seconds at most.
    void Push(QObject* context, std::function<void()> ready);

private:
    explicit WebCookieBridge(QWebEngineProfile* profile);
    void Added(const QNetworkCookie& cookie);
    void Removed(const QNetworkCookie& cookie);
    void Settle(const std::string& key);

    struct Waiter
    {
        QPointer<QObject> context;
        std::function<void()> ready;
        std::vector<std::string> pending; // keys the browser has yet to report
        QTimer* deadline = nullptr;
    };
    QWebEngineCookieStore* m_store;
    std::map<std::string, std::string> m_browser; // key -> what the browser holds
    std::vector<Waiter*> m_waiters;
};
