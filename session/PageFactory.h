// The main window's page factory: each page class registers a creation
// function under its page id, and the main window calls it the first time
// that page's tab is chosen. A page id without a registered function gets
// an empty stand-in page. UI thread only.
#pragma once

#include "platform/ui/Afx.h"

// Constructs the page object for the page id and creates its window as a
// child of parent (the page tab control), hidden. Returns the object (the
// main window destroys its window and deletes it at its own destruction),
// or null when the window could not be created.
typedef CWnd* (*PAGECREATEPROC)(int pageId, CWnd* parent);

// Registers (or with null removes) the creation function of a page id;
// a later registration for the same id replaces the earlier one.
void RegisterPageFactory(int pageId, PAGECREATEPROC create);
// The creation function of the page id, or null.
PAGECREATEPROC FindPageFactory(int pageId);

// The quote area of the main window: the quote table panel above the page
// tabs with its side panel, made by the pages module. The main window
// creates it once through the registered factory (as a hidden child of
// itself) and calls it for what it routes to the panel.
class CQuoteArea
{
public:
    virtual ~CQuoteArea() = default;
    // The panel's window.
    virtual CWnd* GetWindow() = 0;
    // Shows (creating it on first use) or hides the side panel.
    virtual void ShowSidePanel(bool show) = 0;
    // The product row the side panel shows (nothing before it exists).
    virtual void SetSideProduct(int productRow) = 0;
    // The side panel's window, or null before it exists.
    virtual CWnd* GetSidePanel() = 0;
    // Selects the product-table row in the list and makes its order ticket.
    virtual void SelectRowAndTrade(int row) = 0;
    // Esc and F5 key-downs while the main window is active; TRUE when the
    // key was consumed.
    virtual BOOL HandleMainWindowKey(MSG* msg) = 0;
    // Destroys the window and deletes the object.
    virtual void DeleteArea() = 0;
};
typedef CQuoteArea* (*QUOTEAREACREATEPROC)(CWnd* parent);
// Registers (null removes) the quote area's creation function.
void RegisterQuoteAreaFactory(QUOTEAREACREATEPROC create);
QUOTEAREACREATEPROC FindQuoteAreaFactory();

// The funds bar of the main window, made by the pages module: the main
// window creates it once through the registered function, as a hidden
// child of itself, and destroys and deletes it with its other children.
// Null when the window could not be created.
typedef CWnd* (*FUNDSBARCREATEPROC)(CWnd* parent);
// Registers (null removes) the funds bar's creation function.
void RegisterFundsBarFactory(FUNDSBARCREATEPROC create);
FUNDSBARCREATEPROC FindFundsBarFactory();

// Registers every page class of the program's pages; defined by the pages
// module and called once by the program's start-up before the login.
void RegisterProgramPages();
