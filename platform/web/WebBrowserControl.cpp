// The web browser control: a QWebEngineView inside the control's window,
// behind IWebBrowser2 and the document interfaces, firing the control's
// events into the control container's sink maps. Everything runs on the
// thread that made the control (the UI thread); a call from another thread
// is refused with RPC_E_WRONG_THREAD.
#include <QByteArray>
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <atomic>
#include <cstring>
#include <unistd.h>

#include "platform/ui/UiTest.h"
#include "platform/web/WebBrowser.h"
#include "platform/web/WebCookieBridge.h"
#include "platform/web/WebSandbox.h"

// Hands a web page to COM callers as three objects: the browser, a document it keeps for its whole
// life, and a body object made anew for each request. A navigation is checked, gets its cookies
// pushed and is then loaded; the page asks the host's event handler before a top-level load, and
// the end of the load fires the completion events. HTML from memory skips the cookie step but
// raises the same events. Reading or writing the body runs a script and waits in a nested event
// loop, so other events can be handled during such a call.
const CLSID CLSID_WebBrowser = {0x8856F961, 0x340A, 0x11D0, {0xA9, 0x6B, 0x00, 0xC0, 0x4F, 0xD7, 0x05, 0xA2}};
const IID IID_IWebBrowser2 = {0xD30C1661, 0xCDAF, 0x11D0, {0x8A, 0x3E, 0x00, 0xC0, 0x4F, 0xC9, 0xE2, 0x6E}};
const IID IID_IHTMLDocument2 = {0x332C4425, 0x26CB, 0x11D0, {0xB4, 0x83, 0x00, 0xC0, 0x4F, 0xD9, 0x01, 0x19}};
const IID IID_IHTMLElement = {0x3050F1FF, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
const IID IID_IPersistStreamInit = {0x7FD52380, 0x4E07, 0x101B, {0xAE, 0x2D, 0x08, 0x00, 0x2B, 0x2E, 0xC7, 0x13}};

#define RPC_E_WRONG_THREAD ((HRESULT)0x8001010E)

namespace
{
constexpr int kScriptWaitMs = 5000;
// The limit is inclusive: Document::Load accepts exactly 2,097,152 bytes and refuses one more.
constexpr qint64 kMaxHtml = 2 * 1024 * 1024; // what the page takes from memory

// The length comes from the BSTR's own prefix, so embedded null characters survive. A null BSTR
// becomes an empty string, which is its usual meaning in COM.
QString FromBstr(BSTR s) { return s ? QString::fromUtf16(s, (qsizetype)SysStringLen(s)) : QString(); }

// Allocates a new BSTR that whoever receives it must free or hand on. An empty string still gives
// a non-null BSTR, so null can stand for failure in the getters.
BSTR ToBstr(const QString& s) { return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(s.utf16()), (UINT)s.size()); }

// The value a VARIANT argument holds, looking through one reference.
const VARIANT* Deref(const VARIANT* v)
{
    return v && v->vt == (VT_VARIANT | VT_BYREF) ? v->pvarVal : v;
}
// Tells whether an optional argument was left out. VT_ERROR counts because automation callers pass
// an omitted argument as an error variant, not as a null pointer.
bool Missing(const VARIANT* v)
{
    v = Deref(v);
    return !v || v->vt == VT_EMPTY || v->vt == VT_NULL || v->vt == VT_ERROR;
}

// IDispatch without names: the control is reached through its interfaces.
template <class I> class NoNames : public I
{
public:
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        if (count)
            *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, void** info) override
    {
        if (info)
            *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPCOLESTR*, UINT, LCID, DISPID*) override
    {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return DISP_E_MEMBERNOTFOUND;
    }

protected:
    // QueryInterface of an object that is IUnknown, IDispatch and I (own).
    HRESULT AnswerQuery(REFIID riid, const IID& own, void** object)
    {
        if (!object)
            return E_POINTER;
        if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IDispatch) || IsEqualGUID(riid, own)) {
            *object = static_cast<I*>(this);
            // The reference belongs to the caller. this-> is needed because AddRef comes from a
            // base that depends on the template parameter.
            this->AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

class WebBrowser;

// The page: asks the control's events before every top-level navigation.
class Page : public QWebEnginePage
{
public:
    // Parented to the view by WebBrowser's constructor, so the page is deleted with the view and
    // needs no release of its own.
    Page(WebBrowser* owner, QObject* parent) : QWebEnginePage(parent), m_owner(owner) {}
    WebBrowser* m_owner;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override;
};

class Body;

// Lives as long as the browser or a caller holds a reference, so it can outlast the browser. Each
// method that touches the page must therefore test m_owner first and then Usable().
class Document : public NoNames<IHTMLDocument2>, public IPersistStreamInit
{
public:
    explicit Document(WebBrowser* owner) : m_owner(owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG n = --m_refs;
        if (!n)
            delete this;
        return n;
    }
    HRESULT STDMETHODCALLTYPE get_body(IHTMLElement** body) override;
    HRESULT STDMETHODCALLTYPE get_title(BSTR* title) override;
    HRESULT STDMETHODCALLTYPE get_URL(BSTR* url) override;
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override
    {
        if (!clsid)
            return E_POINTER;
        *clsid = CLSID_WebBrowser;
        return S_OK;
    }
    // S_FALSE is the COM answer for "no unsaved changes"; scripts or edits in the page are not
    // tracked.
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE Load(IStream* stream) override;
    HRESULT STDMETHODCALLTYPE Save(IStream*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InitNew() override;
    WebBrowser* m_owner; // cleared when the control goes

private:
    // Private, so that the object can end only through Release and cannot be put on the stack.
    virtual ~Document() = default;
    // Starts at 1: the creator already owns a reference and must not call AddRef for it.
    std::atomic<ULONG> m_refs{1};
};

// A handle on whatever page the view shows, not on one particular element: each call evaluates
// document.body afresh, so after a navigation the same object works on the new page's body.
class Body : public NoNames<IHTMLElement>
{
public:
    explicit Body(WebBrowser* owner) : m_owner(owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        return AnswerQuery(riid, IID_IHTMLElement, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG n = --m_refs;
        if (!n)
            delete this;
        return n;
    }
    HRESULT STDMETHODCALLTYPE put_innerHTML(BSTR html) override;
    HRESULT STDMETHODCALLTYPE get_innerHTML(BSTR* html) override;
    HRESULT STDMETHODCALLTYPE get_innerText(BSTR* text) override;
    QPointer<QWebEngineView> View() const;
    WebBrowser* m_owner;

private:
    virtual ~Body() = default;
    std::atomic<ULONG> m_refs{1};
};

class WebBrowser : public NoNames<IWebBrowser2>, public QObject
{
public:
    WebBrowser(CWnd* wnd, QWidget* host);
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        return AnswerQuery(riid, IID_IWebBrowser2, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG n = --m_refs;
        if (!n) {
            // The view is a child of the host widget, so Qt may already have deleted it along with
            // the window; the QPointer is null then, which prevents a second delete.
            if (m_view)
                delete m_view.data();
            // A caller may still hold the document. Clearing its back pointer before dropping the
            // browser's own reference makes later calls on it return E_FAIL instead of reaching a
            // deleted browser.
            m_document->m_owner = nullptr;
            m_document->Release();
            delete this;
        }
        return n;
    }
    HRESULT STDMETHODCALLTYPE Navigate2(VARIANT* url, VARIANT* flags, VARIANT* frame, VARIANT* post,
                                        VARIANT* headers) override;
    HRESULT STDMETHODCALLTYPE Navigate(BSTR url, VARIANT* flags, VARIANT* frame, VARIANT* post, VARIANT* headers) override
    {
        // The variant only borrows the caller's BSTR and is never cleared, so ownership stays with
        // the caller. A null url is caught by Navigate2 and gives E_INVALIDARG.
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = url;
        return Navigate2(&v, flags, frame, post, headers);
    }
    HRESULT STDMETHODCALLTYPE get_Document(IDispatch** doc) override
    {
        if (!doc)
            return E_POINTER;
        if (!Usable()) {
            *doc = nullptr;
            return E_FAIL;
        }
        // The same document object is returned for every page, with a new reference that the
        // caller must release.
        m_document->AddRef();
        *doc = static_cast<IHTMLDocument2*>(m_document);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_LocationURL(BSTR* url) override
    {
        if (!url)
            return E_POINTER;
        *url = Usable() ? ToBstr(m_view->url().toString()) : nullptr;
        return *url ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE get_Busy(VARIANT_BOOL* busy) override
    {
        if (!busy)
            return E_POINTER;
        *busy = m_loading ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ReadyState(LONG* state) override
    {
        // Loading takes precedence over an earlier success: the state goes 0, 1, 4 for the first
        // page and 4, 1, 4 for the next. If the first navigation is cancelled it falls back to 0.
        if (!state)
            return E_POINTER;
        *state = m_loading ? READYSTATE_LOADING : m_loadedOnce ? READYSTATE_COMPLETE : READYSTATE_UNINITIALIZED;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Stop() override { return Call([&] { m_view->stop(); }); }
    HRESULT STDMETHODCALLTYPE Refresh() override { return Call([&] { m_view->reload(); }); }
    HRESULT STDMETHODCALLTYPE GoBack() override { return Call([&] { m_view->back(); }); }

    // The view, the window and the calling thread must all be right. Callers turn a false into
    // E_FAIL, whereas Call and Navigate2 test the parts separately to report a wrong thread by its
    // own code.
    bool Usable() const { return m_view && ::IsWindow(m_hwnd) && QThread::currentThread() == thread(); }
    template <class F> HRESULT Call(F f)
    {
        if (!m_view || !::IsWindow(m_hwnd))
            return E_FAIL;
        if (QThread::currentThread() != thread())
            return RPC_E_WRONG_THREAD;
        f();
        return S_OK;
    }
    // Fires an event with arguments given first to last.
    void Fire(DISPID id, std::vector<VARIANT> args)
    {
        // DISPPARAMS holds arguments last to first. For {src, u} the handler finds u at index 0
        // and src at index 1; for BeforeNavigate2 the cancel flag is at index 0 and the source at
        // index 6.
        std::vector<VARIANT> rev(args.rbegin(), args.rend());
        DISPPARAMS dp{rev.data(), nullptr, (UINT)rev.size(), 0};
        AddRef(); // a handler may destroy the window meanwhile
        AfxFireControlEvent(m_hwnd, id, &dp);
        Release();
    }
    void FireUrl(DISPID id, const QString& url)
    {
        // The source pointer is lent without an AddRef, which works because this variant is never
        // cleared and Fire holds the browser during the call. A handler that wants to keep it must
        // add its own reference.
        VARIANT src, u;
        VariantInit(&src);
        src.vt = VT_DISPATCH;
        src.pdispVal = static_cast<IWebBrowser2*>(this);
        // Owns the URL's BSTR and frees it on leaving the scope. The event argument merely points
        // at it, so a handler must copy the text to keep it.
        COleVariant text;
        text.vt = VT_BSTR;
        text.bstrVal = ToBstr(url);
        VariantInit(&u);
        u.vt = VT_VARIANT | VT_BYREF;
        u.pvarVal = &text;
        Fire(id, {src, u});
    }
    bool BeforeNavigate(const QUrl& url);
    bool eventFilter(QObject* o, QEvent* e) override;
    // Accepts null because the view's focus proxy may not exist yet, and skips objects already in
    // the list, so callers can repeat it after every load.
    void Watch(QObject* o)
    {
        if (o && !m_watched.contains(o)) {
            m_watched.push_back(o);
            o->installEventFilter(this);
        }
    }

    HWND m_hwnd;
    QPointer<QWidget> m_host;
    QPointer<QWebEngineView> m_view;
    Page* m_page = nullptr;
    Document* m_document;
    bool m_loading = false, m_loadedOnce = false, m_cancelled = false;
    // Set by Document::Load and InitNew, cleared by Navigate2. While it is not empty, the
    // completion events report it in place of the view's own URL.
    QString m_pendingUrl; // shown for a document from memory
    QList<QObject*> m_watched;

private:
    virtual ~WebBrowser() = default;
    std::atomic<ULONG> m_refs{1};
};

bool Page::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame)
{
    // Frames inside a page load without asking the host; BeforeNavigate2 fires for the main frame
    // alone.
    if (!isMainFrame || !m_owner)
        return true;
    return m_owner->BeforeNavigate(url);
}

WebBrowser::WebBrowser(CWnd* wnd, QWidget* host) : m_hwnd(wnd->m_hWnd), m_host(host), m_document(new Document(this))
{
    m_view = new QWebEngineView(host);
    // The custom page must be in place before anything loads, since BeforeNavigate is reached
    // through its override and the cookie bridge is looked up by its profile.
    m_page = new Page(this, m_view);
    m_view->setPage(m_page);
    WebCookieBridge::For(m_page->profile()); // the browser's cookies reach the process's store from now on
    m_view->setGeometry(host->rect());
    m_view->show();
    Watch(host);
    Watch(m_view);
    // Giving this as the context object makes Qt drop the connection when the browser is
    // destroyed, so the lambda cannot run on a dead object.
    QObject::connect(m_view, &QWebEngineView::loadStarted, this, [this] {
        m_loading = true;
        // Keys go to the view's inner focus widget, not to the view itself, and that widget can
        // appear or change as pages load; hence the filter is offered to it here and again at the
        // end.
        Watch(m_view->focusProxy());
    });
    // The success flag is not used, so a load that failed also counts as finished and fires both
    // events.
    QObject::connect(m_view, &QWebEngineView::loadFinished, this, [this](bool) {
        m_loading = false;
        // BeforeNavigate set this flag when the handler said no. The completion events are skipped
        // and m_loadedOnce keeps its value, so the ready state returns to what the previous page
        // left.
        if (m_cancelled) {
            // The host cancelled the navigation: nothing was loaded.
            m_cancelled = false;
            return;
        }
        m_loadedOnce = true;
        Watch(m_view->focusProxy());
        QString url = m_pendingUrl.isEmpty() ? m_view->url().toString() : m_pendingUrl;
        FireUrl(DISPID_NAVIGATECOMPLETE2, url);
        FireUrl(DISPID_DOCUMENTCOMPLETE, url);
    });
}

bool WebBrowser::BeforeNavigate(const QUrl& url)
{
    // Qt turns HTML given from memory into a data: URL, which would hold the whole document. The
    // host sees about:blank instead, matching the URL that the completion events report.
    QString shown = url.scheme() == "data" ? QStringLiteral("about:blank") : url.toString();
    VARIANT src, u, fl, fr, pd, hd, cancel;
    for (VARIANT* v : {&src, &u, &fl, &fr, &pd, &hd, &cancel})
        VariantInit(v);
    src.vt = VT_DISPATCH;
    src.pdispVal = static_cast<IWebBrowser2*>(this);
    COleVariant text;
    text.vt = VT_BSTR;
    text.bstrVal = ToBstr(shown);
    u.vt = VT_VARIANT | VT_BYREF;
    u.pvarVal = &text;
    VARIANT empty[4];
    for (VARIANT& e : empty)
        VariantInit(&e);
    // Flags, frame, post data and headers are passed as references to empty variants, so a handler
    // that follows pvarVal finds a valid variant but no values, even when Navigate2 was given
    // some.
    for (auto [v, e] : {std::pair{&fl, &empty[0]}, {&fr, &empty[1]}, {&pd, &empty[2]}, {&hd, &empty[3]}}) {
        v->vt = VT_VARIANT | VT_BYREF;
        v->pvarVal = e;
    }
    // The handler writes its decision through the pointer in cancel, so this local must outlive
    // Fire. Any value other than VARIANT_FALSE cancels, so a handler that stores 1 instead of
    // VARIANT_TRUE (-1) is understood too.
    VARIANT_BOOL stop = VARIANT_FALSE;
    cancel.vt = VT_BOOL | VT_BYREF;
    cancel.pboolVal = &stop;
    Fire(DISPID_BEFORENAVIGATE2, {src, u, fl, fr, pd, hd, cancel});
    // Remembered as well as returned: refusing the request stops the load, and the flag tells the
    // loadFinished handler why it ended.
    m_cancelled = stop != VARIANT_FALSE;
    return !m_cancelled;
}

bool WebBrowser::eventFilter(QObject* o, QEvent* e)
{
    if (!m_view)
        return QObject::eventFilter(o, e);
    if (o == m_host.data()) {
        if (e->type() == QEvent::Resize)
            m_view->setGeometry(m_host->rect());
    } else if (e->type() == QEvent::ChildAdded && o == m_view.data()) {
        // At ChildAdded the child may not be fully constructed, nor set as focus proxy yet.
        // Waiting for the next turn of the event loop lets that finish; the view may be gone by
        // then, so it is tested again.
        QTimer::singleShot(0, this, [this] {
            if (m_view)
                Watch(m_view->focusProxy());
        });
    } else if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
        // A window above the control may take the key first (F5, say).
        auto* key = static_cast<QKeyEvent*>(e);
        if (AfxPreTranslateHostedKey(m_hwnd, key))
            return true;
        // F5 that no window took reloads the page, as the browser does.
        if (key->key() == Qt::Key_F5 && key->modifiers() == Qt::NoModifier) {
            // Holding F5 down reloads once, because repeats are ignored. The repeats and the key
            // release are still swallowed, so the page never sees part of an F5 stroke.
            if (e->type() == QEvent::KeyPress && !key->isAutoRepeat())
                m_view->reload();
            return true;
        }
    }
    return QObject::eventFilter(o, e);
}

HRESULT WebBrowser::Navigate2(VARIANT* url, VARIANT* flags, VARIANT* frame, VARIANT* post, VARIANT* headers)
{
    if (!m_view || !::IsWindow(m_hwnd))
        return E_FAIL;
    if (QThread::currentThread() != thread())
        return RPC_E_WRONG_THREAD;
    const VARIANT* u = Deref(url);
    if (!u || u->vt != VT_BSTR || !u->bstrVal)
        return E_INVALIDARG;
    QUrl target(FromBstr(u->bstrVal).trimmed(), QUrl::StrictMode);
    static const QStringList schemes = {"http", "https", "about", "file"};
    if (!target.isValid() || !schemes.contains(target.scheme().toLower()))
        return E_INVALIDARG;
    // One frame only: a named target frame is not there to go to.
    if (const VARIANT* f = Deref(frame); f && f->vt == VT_BSTR && SysStringLen(f->bstrVal) > 0)
        return E_INVALIDARG;
    if (const VARIANT* fl = Deref(flags); fl && !Missing(fl) && fl->vt != VT_I4 && fl->vt != VT_I2)
        return E_INVALIDARG;
    QWebEngineHttpRequest req(target);
    // Extra headers: "Name: value" lines; a line that is no header, or a
    // lone CR or LF, refuses the navigation.
    if (const VARIANT* h = Deref(headers); h && !Missing(h)) {
        if (h->vt != VT_BSTR)
            return E_INVALIDARG;
        QString text = FromBstr(h->bstrVal);
        // Splitting on the CR LF pair leaves a lone CR or LF inside its line, where the loop can
        // detect it. "A: 1\r\nB: 2" gives two headers, while "A: 1\nB: 2" stays one line and is
        // refused.
        const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        for (const QString& line : lines) {
            // A result of -1 means no colon and 0 means an empty name; both are refused. The name
            // may hold no white space or control characters, so "Bad Name: x" fails as well.
            int colon = line.indexOf(u':');
            if (colon <= 0 || line.contains(u'\r') || line.contains(u'\n') ||
                line.left(colon).contains(QRegularExpression(QStringLiteral("[\\s\\x00-\\x1f]"))))
                return E_INVALIDARG;
            req.setHeader(line.left(colon).toLatin1(), line.mid(colon + 1).trimmed().toUtf8());
        }
    }
    if (const VARIANT* p = Deref(post); p && !Missing(p)) {
        // The type must match exactly: a one-dimensional byte array held by value. That also makes
        // the element count equal to the byte count used below.
        if (p->vt != (VT_ARRAY | VT_UI1) || !p->parray || p->parray->cDims != 1)
            return E_INVALIDARG;
        SAFEARRAY* a = p->parray;
        void* data = nullptr;
        if (FAILED(SafeArrayAccessData(a, &data)))
            return E_INVALIDARG;
        // Copies the bytes while the array is locked, so the caller may free or change it as soon
        // as the call returns.
        QByteArray bytes(static_cast<const char*>(data), (qsizetype)a->rgsabound[0].cElements);
        SafeArrayUnaccessData(a);
        req.setMethod(QWebEngineHttpRequest::Post);
        req.setPostData(bytes);
        // Headers are handled before the post data so that a content type from the caller is seen
        // here and wins over the form default.
        if (!req.hasHeader("Content-Type"))
            req.setHeader("Content-Type", "application/x-www-form-urlencoded");
    }
    m_pendingUrl.clear();
    // The browser shares the process's cookies: what the HTTP client
    // received or InternetSetCookie set goes with this request.
    QPointer<QWebEngineView> view = m_view;
    // The load is started from the callback so that the cookies go first. The view is held by a
    // QPointer and the request by value, because either original may be gone when the callback
    // runs. S_OK therefore means the request was accepted, not that the page loaded.
    WebCookieBridge::For(m_page->profile())->Push(m_view, [view, req] {
        if (view)
            view->load(req);
    });
    return S_OK;
}

// ---- the document ----
HRESULT Document::QueryInterface(REFIID riid, void** object)
{
    // This interface is a second base with its own address inside the object, so it needs its own
    // cast; the shared helper can hand out only the IHTMLDocument2 pointer.
    if (object && IsEqualGUID(riid, IID_IPersistStreamInit)) {
        *object = static_cast<IPersistStreamInit*>(this);
        AddRef();
        return S_OK;
    }
    return AnswerQuery(riid, IID_IHTMLDocument2, object);
}

HRESULT Document::get_body(IHTMLElement** body)
{
    if (!body)
        return E_POINTER;
    *body = nullptr;
    if (!m_owner || !m_owner->Usable())
        return E_FAIL;
    *body = new Body(m_owner);
    return S_OK;
}

HRESULT Document::get_title(BSTR* title)
{
    if (!title)
        return E_POINTER;
    *title = m_owner && m_owner->Usable() ? ToBstr(m_owner->m_view->title()) : nullptr;
    return *title ? S_OK : E_FAIL;
}

HRESULT Document::get_URL(BSTR* url)
{
    if (!url)
        return E_POINTER;
    *url = m_owner && m_owner->Usable() ? ToBstr(m_owner->m_view->url().toString()) : nullptr;
    return *url ? S_OK : E_FAIL;
}

HRESULT Document::InitNew()
{
    if (!m_owner || !m_owner->Usable())
        return E_FAIL;
    // Set before the content is handed over, so that the loadFinished handler finds it even if
    // loading ends quickly.
    m_owner->m_pendingUrl = QStringLiteral("about:blank");
    m_owner->m_view->setHtml(QStringLiteral("<html><body></body></html>"), QUrl(QStringLiteral("about:blank")));
    return S_OK;
}

HRESULT Document::Load(IStream* stream)
{
    if (!stream)
        return E_POINTER;
    if (!m_owner || !m_owner->Usable())
        return E_FAIL;
    QByteArray html;
    char buf[8192];
    for (;;) {
        ULONG got = 0;
        HRESULT hr = stream->Read(buf, sizeof buf, &got);
        if (FAILED(hr))
            return hr;
        html.append(buf, (qsizetype)got);
        // Tested after each block of up to 8192 bytes, so an endless stream is stopped just past
        // the limit and the buffer cannot grow without bound.
        if (html.size() > kMaxHtml)
            return STG_E_MEDIUMFULL; // the page keeps what it shows
        // Streams mark their end in two ways: S_OK with zero bytes, or S_FALSE with a short last
        // block. The block is appended above before this test, so those last bytes are kept.
        if (got == 0 || hr == S_FALSE)
            break;
    }
    // The charset its head names, else the system's code page.
    QString head = QString::fromLatin1(html.left(1024));
    // The quote is optional, so both charset="utf-8" and content="text/html; charset=utf-8" give
    // utf-8. The captured characters exclude semicolons and spaces, so nothing else from the page
    // gets into the MIME type.
    QRegularExpression cs(QStringLiteral("charset\\s*=\\s*[\"']?([A-Za-z0-9_\\-]+)"),
                          QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch m = cs.match(head);
    QString charset = m.hasMatch() ? m.captured(1) : QStringLiteral("GBK");
    m_owner->m_pendingUrl = QStringLiteral("about:blank");
    m_owner->m_view->setContent(html, QStringLiteral("text/html;charset=") + charset, QUrl(QStringLiteral("about:blank")));
    return S_OK;
}

// ---- the body ----
QPointer<QWebEngineView> Body::View() const
{
    return m_owner && m_owner->Usable() ? m_owner->m_view : QPointer<QWebEngineView>();
}

// Runs a script and waits (bounded) for its answer.
static bool RunScript(QWebEngineView* view, const QString& script, QVariant* result)
{
    QEventLoop loop;
    bool done = false;
    // After a timeout this function returns while the script may still answer. The QPointer turns
    // null when the loop is destroyed, so a late callback leaves before touching result or done,
    // whose stack frame is gone.
    QPointer<QEventLoop> alive(&loop);
    view->page()->runJavaScript(script, [&, alive](const QVariant& v) {
        if (!alive)
            return;
        if (result)
            *result = v;
        done = true;
        alive->quit();
    });
    QTimer::singleShot(kScriptWaitMs, &loop, &QEventLoop::quit);
    // The answer may arrive before the loop runs, and a quit sent then would be lost; without this
    // test the call would sit out the full five seconds.
    if (!done)
        loop.exec();
    return done;
}

static QString JsString(const QString& s)
{
    QString out = QStringLiteral("\"");
    for (QChar c : s) {
        ushort u = c.unicode();
        if (c == u'"' || c == u'\\')
            out += u'\\', out += c;
        else if (u < 0x20 || u == 0x2028 || u == 0x2029)
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QChar(u'0'));
        else
            out += c;
    }
    return out + u'"';
}

HRESULT Body::put_innerHTML(BSTR html)
{
    auto view = View();
    if (!view)
        return E_FAIL;
    // Takes the script's own verdict: false means the page has no body. That and a timeout both
    // end in E_FAIL, though after a timeout the script may still run later. A null html empties
    // the body.
    QVariant ok;
    QString script = QStringLiteral("(function(){if(!document.body)return false;document.body.innerHTML=%1;return true;})()")
                         .arg(JsString(FromBstr(html)));
    if (!RunScript(view, script, &ok) || !ok.toBool())
        return E_FAIL;
    return S_OK;
}

HRESULT Body::get_innerHTML(BSTR* html)
{
    if (!html)
        return E_POINTER;
    *html = nullptr;
    auto view = View();
    QVariant v;
    // A missing body makes the script answer null, which is reported as E_FAIL, the same as a
    // timeout or a view that is gone; html stays null in each case.
    if (!view || !RunScript(view, QStringLiteral("document.body?document.body.innerHTML:null"), &v) || v.isNull())
        return E_FAIL;
    *html = ToBstr(v.toString());
    return S_OK;
}

HRESULT Body::get_innerText(BSTR* text)
{
    if (!text)
        return E_POINTER;
    *text = nullptr;
    auto view = View();
    QVariant v;
    // innerText is the text as rendered, so hidden elements are left out and line breaks follow
    // the layout, unlike the markup that get_innerHTML returns.
    if (!view || !RunScript(view, QStringLiteral("document.body?document.body.innerText:null"), &v) || v.isNull())
        return E_FAIL;
    *text = ToBstr(v.toString());
    return S_OK;
}

IUnknown* MakeWebBrowser(CWnd* wnd)
{
    // The control needs an existing widget to live in; a window without one yields null and no
    // object is made.
    QWidget* host = uitest::WidgetOf(wnd->m_hWnd);
    if (!host)
        return nullptr;
    // Returned with its initial reference, which passes to the caller; releasing it is what
    // finally deletes the view and the browser.
    auto* b = new WebBrowser(wnd, host);
    return static_cast<IWebBrowser2*>(b);
}

// Qt WebEngine shares its GL contexts and reads its sandbox setting when it
// starts; both must be settled before the application object exists, so
// they are when the library loads.
const bool g_registered = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    AfxWebSandboxForUser(geteuid());
    AfxRegisterControl(CLSID_WebBrowser, &MakeWebBrowser);
    return true;
}();
} // namespace

// Repeats just the registration, with the same class and factory; the Qt attribute and the sandbox
// choice are left as they were settled at load time.
void AfxRegisterWebBrowserControl() { AfxRegisterControl(CLSID_WebBrowser, &MakeWebBrowser); }
