// The web browser control the layer hosts (CLSID_WebBrowser, made by
// CWnd::CreateControl) and the interfaces of it that the system's code
// uses: IWebBrowser2 (navigation with extra headers and post data, the
// document), IHTMLDocument2 and IHTMLElement (the body's inner HTML),
// IPersistStreamInit (HTML from a stream), and its events
// (BeforeNavigate2, NavigateComplete2, DocumentComplete) through the
// control container's event sink maps. Pages are shown by Qt WebEngine.
#pragma once

#include "platform/ui/ControlSite.h"

#define WEB_API __attribute__((visibility("default")))

extern WEB_API const CLSID CLSID_WebBrowser;
extern WEB_API const IID IID_IWebBrowser2;
extern WEB_API const IID IID_IHTMLDocument2;
extern WEB_API const IID IID_IHTMLElement;
extern WEB_API const IID IID_IPersistStreamInit;

// Event numbers (DISPID) of the control's events.
#define DISPID_BEFORENAVIGATE2 250    // (IDispatch*, VARIANT* url, flags, frame, post data, headers, VARIANT_BOOL* cancel)
#define DISPID_NAVIGATECOMPLETE2 252  // (IDispatch*, VARIANT* url)
#define DISPID_DOCUMENTCOMPLETE 259   // (IDispatch*, VARIANT* url)

// Navigate2 flags the control knows (others are ignored).
#define navNoHistory 0x2
#define navNoReadFromCache 0x4

#define READYSTATE_UNINITIALIZED 0
#define READYSTATE_LOADING 1
#define READYSTATE_COMPLETE 4

class IHTMLElement : public IDispatch
{
public:
    // The element's contents as HTML. A page's answer is waited for at most
    // five seconds (E_FAIL after that).
    virtual HRESULT STDMETHODCALLTYPE put_innerHTML(BSTR html) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_innerHTML(BSTR* html) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_innerText(BSTR* text) = 0;
};

class IHTMLDocument2 : public IDispatch
{
public:
    // The body element (null while the document has none).
    virtual HRESULT STDMETHODCALLTYPE get_body(IHTMLElement** body) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_title(BSTR* title) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_URL(BSTR* url) = 0;
};

class IPersistStreamInit : public IUnknown
{
public:
    virtual HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsDirty() = 0;
    // The document becomes the HTML the stream holds (at most 2 MB; a
    // charset in its head is honoured, else it is GBK).
    virtual HRESULT STDMETHODCALLTYPE Load(IStream* stream) = 0;
    virtual HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL clearDirty) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) = 0;
    // An empty document.
    virtual HRESULT STDMETHODCALLTYPE InitNew() = 0;
};

class IWebBrowser2 : public IDispatch
{
public:
    // url: a BSTR; flags: VT_I4 (or empty); target frame: ignored unless
    // empty (one frame); post data: a VT_ARRAY|VT_UI1 of bytes (a POST) or
    // empty; headers: a BSTR of "Name: value" lines. A null or bad url is
    // E_INVALIDARG; a scheme other than http, https, about and file too.
    virtual HRESULT STDMETHODCALLTYPE Navigate2(VARIANT* url, VARIANT* flags, VARIANT* targetFrame,
                                                VARIANT* postData, VARIANT* headers) = 0;
    virtual HRESULT STDMETHODCALLTYPE Navigate(BSTR url, VARIANT* flags, VARIANT* targetFrame, VARIANT* postData,
                                               VARIANT* headers) = 0;
    // The current document (an IDispatch that answers IHTMLDocument2 and
    // IPersistStreamInit).
    virtual HRESULT STDMETHODCALLTYPE get_Document(IDispatch** document) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_LocationURL(BSTR* url) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Busy(VARIANT_BOOL* busy) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ReadyState(LONG* state) = 0;
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
    virtual HRESULT STDMETHODCALLTYPE Refresh() = 0;
    virtual HRESULT STDMETHODCALLTYPE GoBack() = 0;
};

// Makes sure the control is registered with the control container (done
// when the library loads; callable again).
WEB_API void AfxRegisterWebBrowserControl();
