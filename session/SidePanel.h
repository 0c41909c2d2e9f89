// A side panel of the main window's work area, right of the trade tree:
// the order entry panel or the bank transfer panel. The pages module
// registers a creation function per kind; the main window creates each
// panel once, on first use, shows one at a time and deletes them at its
// destruction.
#pragma once

#include "platform/ui/Afx.h"

class CSidePanel
{
public:
    enum Kind
    {
        ORDER_ENTRY = 1,
        BANK_TRANSFER = 2,
    };
    virtual ~CSidePanel() = default;
    // The panel's window (a child of the main window).
    virtual CWnd* GetWindow() = 0;
    // The order entry panel: whether the agreement-number row is shown, and
    // the trade category to enter (enable 0: the category box stays fixed
    // to it, as the trade tree and the buy and sell commands want it).
    // Other panels ignore both.
    virtual void ShowAgreementNumber(BOOL show) { (void)show; }
    virtual void SetCategory(int category, int enable) { (void)category, (void)enable; }
    // Destroys the window and deletes the object.
    virtual void DeletePanel() = 0;
};

// Constructs the panel of the kind and creates its window, hidden, as a
// child of parent. mode: the creation mode the caller gives (0); the order
// entry panel takes g_nOrderEntryMode as its product mode when it is above
// 0. Null when the window could not be created.
typedef CSidePanel* (*SIDEPANELCREATEPROC)(int kind, int mode, CWnd* parent);

// Registers (null removes) the creation function of a kind.
void RegisterSidePanelFactory(int kind, SIDEPANELCREATEPROC create);
SIDEPANELCREATEPROC FindSidePanelFactory(int kind);
