// The one-line strip at the bottom of the main window: the server name with
// the trading state of the current product, the customer's name, the
// available funds with a key hint, a message line and the server's clock.
// It registers like a page for the main window's broadcasts, refreshes its
// clock and state every second and warns once when the link is lost.
#pragma once

#include "controls/FlexDialog.h"

class CStatusBarDlg : public CFlexDialog
{
public:
    CStatusBarDlg();
    ~CStatusBarDlg() override;
    BOOL Create(CWnd* parent);

    // The message line: kind 0 black, 1 red, 2 blue.
    void SetMessage(const char* text, int kind);
    void UpdateStateText();
    void UpdateFunds();
    // Sets a field's text; when its length changes the field takes the
    // text's width plus gap and the fields after it move.
    void SetFieldText(UINT id, const char* text, int gap);
    // The clock's text for a moment of the local clock.
    static CString FormatClock(time_t localNow);
    // Widens the clock to hold a whole time, taking the room from the
    // message line.
    void FitClock();
    // Places the message line between the funds and the clock (no width
    // when they leave it none), so that no two panes overlap.
    void FitMessageLine();

    LONG m_nPendingBits = 0;
    int m_nMessageKind = 0;
    LONG m_nLastConnState = 1;

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnOK() override {}
    void OnCancel() override {}
};
