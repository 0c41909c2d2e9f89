/*
 * Hosts the web-browser control in a window and drives it through its COM interfaces. Create
 * obtains m_pBrowser, and without it navigation and document access do nothing. An HTML block in
 * m_hPendingHtml waits until OnDocumentComplete sees the top-level document finish, and is then
 * loaded into that document through a stream. The browser reference is normally dropped in
 * OnDestroy, with the destructor as the second place.
 */
#include "session/WebBrowserHost.h"

#include <cstring>

#include "platform/ui/ControlSite.h"
#include "platform/ui/OleAuto.h"
#include "platform/web/WebBrowser.h"

BEGIN_MESSAGE_MAP(CWebBrowserHost, CWnd)
ON_WM_DESTROY()
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CWebBrowserHost, CWnd)
ON_EVENT_REFLECT(CWebBrowserHost, DISPID_DOCUMENTCOMPLETE, OnDocumentComplete,
                 VTS_DISPATCH VTS_PVARIANT)
END_EVENTSINK_MAP()

CWebBrowserHost::CWebBrowserHost() = default;

CWebBrowserHost::~CWebBrowserHost()
{
    // Still set only when OnDestroy has not run, since that releases the browser and clears the
    // pointer.
    if (m_pBrowser)
        m_pBrowser->Release();
    if (m_hPendingHtml)
        GlobalFree(m_hPendingHtml);
}

BOOL CWebBrowserHost::CreateOverControl(CWnd* parent, UINT id)
{
    if (!parent || !parent->GetSafeHwnd())
        return FALSE;
    CWnd* item = parent->GetDlgItem((int)id);
    if (!item)
        return FALSE;
    // The rectangle must be read before the item is destroyed; destroying it also frees the id for
    // the browser window.
    CRect rect;
    item->GetWindowRect(&rect);
    parent->ScreenToClient(&rect);
    item->DestroyWindow();
    return Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, parent, id);
}

BOOL CWebBrowserHost::Create(LPCSTR, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                             UINT id, void*)
{
    // Control container support has to be on before an ActiveX control can be created.
    AfxEnableControlContainer();
    if (!CreateControl(CLSID_WebBrowser, windowName, style, rect, parent, id))
        return FALSE;
    IUnknown* unknown = GetControlUnknown();
    // A successful QueryInterface adds the reference that OnDestroy or the destructor releases.
    if (!unknown || FAILED(unknown->QueryInterface(IID_IWebBrowser2, (void**)&m_pBrowser)))
    {
        m_pBrowser = nullptr;
        DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

void CWebBrowserHost::Navigate(LPCSTR url, DWORD flags, LPCSTR targetFrame, LPCSTR headers,
                               const void* postData, DWORD postLength)
{
    if (!m_pBrowser || !url)
        return;
    COleVariant vUrl(url), vFlags((long)flags), vFrame(targetFrame ? targetFrame : ""),
        vHeaders(headers ? headers : "");
    COleVariant vPost;
    if (postData)
    {
        // The text length leaves out the terminating zero; binary data containing zero bytes needs
        // an explicit postLength.
        DWORD n = postLength ? postLength : (DWORD)strlen((const char*)postData);
        // With the type set to a byte array, the variant's destructor frees the array after the
        // navigation call.
        vPost.vt = VT_ARRAY | VT_UI1;
        vPost.parray = SafeArrayCreateVector(VT_UI1, 0, n);
        void* data = nullptr;
        if (vPost.parray && SUCCEEDED(SafeArrayAccessData(vPost.parray, &data)))
        {
            memcpy(data, postData, n);
            SafeArrayUnaccessData(vPost.parray);
        }
    }
    m_pBrowser->Navigate2(&vUrl, &vFlags, &vFrame, postData ? &vPost : nullptr, &vHeaders);
}

IDispatch* CWebBrowserHost::GetDocument()
{
    IDispatch* document = nullptr;
    if (!m_pBrowser || FAILED(m_pBrowser->get_Document(&document)))
        return nullptr;
    return document;
}

BOOL CWebBrowserHost::SetBodyHtml(LPCSTR html)
{
    if (!html)
        return FALSE;
    IDispatch* dispatch = GetDocument();
    if (!dispatch)
        return FALSE;
    BOOL done = FALSE;
    IHTMLDocument2* document = nullptr;
    if (SUCCEEDED(dispatch->QueryInterface(IID_IHTMLDocument2, (void**)&document)) && document)
    {
        IHTMLElement* body = nullptr;
        if (SUCCEEDED(document->get_body(&body)) && body)
        {
            BSTR text = AfxAllocSysString(html);
            done = SUCCEEDED(body->put_innerHTML(text));
            // The caller keeps ownership of a BSTR passed as an input argument, so it is freed
            // here whether or not the call succeeded.
            SysFreeString(text);
            body->Release();
        }
        document->Release();
    }
    dispatch->Release();
    return done;
}

BOOL CWebBrowserHost::PreTranslateMessage(MSG* msg)
{
    if ((msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) && msg->wParam == VK_F5)
        return TRUE;
    return CWnd::PreTranslateMessage(msg);
}

void CWebBrowserHost::OnDocumentComplete(IDispatch* source, VARIANT*)
{
    IUnknown* control = GetControlUnknown();
    if (!source || !control)
        return;
    // Frames raise this event too, with their own browser object as source. COM guarantees equal
    // pointers for the same object only for IUnknown, so both sides are asked for it before
    // comparing.
    IUnknown* mine = nullptr;
    IUnknown* theirs = nullptr;
    control->QueryInterface(IID_IUnknown, (void**)&mine);
    source->QueryInterface(IID_IUnknown, (void**)&theirs);
    bool topLevel = mine && mine == theirs;
    if (mine)
        mine->Release();
    if (theirs)
        theirs->Release();
    if (!topLevel || !m_hPendingHtml)
        return;
    IDispatch* document = GetDocument();
    if (!document)
        return;
    IPersistStreamInit* persist = nullptr;
    if (SUCCEEDED(document->QueryInterface(IID_IPersistStreamInit, (void**)&persist)) && persist)
    {
        IStream* stream = nullptr;
        // InitNew puts the document into a fresh state before Load. TRUE makes the stream free the
        // block on its last release.
        if (SUCCEEDED(persist->InitNew()) &&
            SUCCEEDED(CreateStreamOnHGlobal(m_hPendingHtml, TRUE, &stream)) && stream)
        {
            // The stream owns the block now and frees it on its release.
            m_hPendingHtml = nullptr;
            // The handle was cleared first, so a DocumentComplete raised by this load finds
            // nothing pending and does not load again.
            persist->Load(stream);
            stream->Release();
        }
        persist->Release();
    }
    document->Release();
}

void CWebBrowserHost::OnDestroy()
{
    // Clearing the pointer turns later Navigate and GetDocument calls into no-ops and keeps the
    // destructor from releasing twice.
    if (m_pBrowser)
    {
        m_pBrowser->Release();
        m_pBrowser = nullptr;
    }
    CWnd::OnDestroy();
}
