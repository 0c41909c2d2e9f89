// CWebBrowserHost: the web-browser control in place of a dialog static. A
// page puts a static in its template as a placeholder, asks the host at its
// first show to take that control's place, and navigates it to exchange web
// pages, with extra request headers (the single-sign-on cookie) and post
// data. An HTML block left pending is shown when the next top-level
// document has finished loading. UI thread only.
#pragma once

#include "platform/ui/Afx.h"

class IDispatch;
class IWebBrowser2;

class CWebBrowserHost : public CWnd
{
public:
    CWebBrowserHost();
    ~CWebBrowserHost() override;

    // Takes the dialog item's rectangle (in the parent's client coordinates)
    // and id, destroys the item and creates the browser there (WS_CHILD |
    // WS_VISIBLE). Non-zero on success; 0 when the parent or the item is
    // missing or the browser cannot be made (the dialog is then unchanged
    // when the item was missing).
    BOOL CreateOverControl(CWnd* parent, UINT id);
    // Creates the window with the web-browser control; 0 (no window left)
    // when the control cannot be had.
    BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                UINT id, void* context = nullptr) override;
    // Navigates to the URL with the flags, target frame, extra headers
    // ("Name: value" lines) and post data (postLength 0: the text length of
    // postData; null postData: a GET). Nothing without a browser.
    void Navigate(LPCSTR url, DWORD flags = 0, LPCSTR targetFrame = nullptr,
                  LPCSTR headers = nullptr, const void* postData = nullptr, DWORD postLength = 0);
    // Sets the inner HTML of the current document's body; FALSE for a null
    // text or when there is no document.
    BOOL SetBodyHtml(LPCSTR html);
    // F5 (key down or system key down) is swallowed: no reload by the user.
    BOOL PreTranslateMessage(MSG* msg) override;

    // The control's document (one reference, the caller releases it), or
    // null.
    IDispatch* GetDocument();

protected:
    afx_msg void OnDestroy();
    // The control's DocumentComplete: for the top-level document only, a
    // pending HTML block becomes the document (the stream takes the block).
    void OnDocumentComplete(IDispatch* source, VARIANT* url);
    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()

    IWebBrowser2* m_pBrowser = nullptr;
    // A movable global block of HTML (GBK unless its head names a charset)
    // waiting for the next top-level document; null when none. Freed with
    // the host when it was never shown.
    HGLOBAL m_hPendingHtml = nullptr;
};
