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

// Registers every page class of the program's pages; defined by the pages
// module and called once by the program's start-up before the login.
void RegisterProgramPages();
