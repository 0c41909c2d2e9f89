// CQuoteSidePanel: the panel at the right edge of the quote table that
// shows the quote board of one product. It copies the product's row of
// g_recProducts into the board's 352-byte record whenever that product's
// quote changed, while it is visible or when it is next shown.
#pragma once

#include "controls/FlexDialog.h"
#include "pages/QuoteBoard.h"

class CQuoteSidePanel : public CFlexDialog
{
public:
    enum : DWORD
    {
        SIDEPANEL_REFILL = 0x20,
    };

    CQuoteSidePanel();
    ~CQuoteSidePanel() override;

    BOOL Create(CWnd* parent);
    BOOL DestroyWindow() override;
    // Shows this product-table row: marks the record for refilling (by a
    // WM_DATA_CHANGED 32 posted to itself) and sets the board's mode, 2 for
    // a product the customer makes a market in.
    void SetProduct(int productRow);
    int GetProduct() const { return m_nProduct; }
    DWORD GetFlags() const { return m_nFlags; }
    CQuoteBoard& GetBoard() { return m_board; }

    // The board record of a product row (levels swapped as the trading
    // session asks).
    static void FillRecord(int productRow, tagQUOTEBOARDINFO& info);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;

private:
    void Refill();
    static int BoardModeOf(int productRow);

    CQuoteBoard m_board;
    int m_nProduct = -1;
    DWORD m_nFlags = 0;
};
