// CAgreementOrderPage: the tab pages 协议买入委托 and 协议卖出委托, the open
// agreement declarations of other customers for the current product, from
// which the customer takes one into the order panel as a confirmed
// counter-order, or starts a negotiation with its owner in the messaging
// client. One object per side (mode 1 buy, 2 sell).
#pragma once

#include "pages/ListPage.h"

extern const tagFIXHEADERINFO g_hdrDeclarations[];

class CAgreementOrderPage : public CListPage
{
public:
    explicit CAgreementOrderPage(int mode);
    ~CAgreementOrderPage() override;

    int GetMode() const { return m_nMode; }
    const CString& GetCategoryFilter() const { return m_strFilter; }
    const CString& GetShownCode() const { return m_strCode; }
    // The page size the query sends: XYROWCOUNT, 5 when outside 1..200.
    static int GetBoardPageSize();
    // Takes the selected declaration into the order panel.
    void TakeDeclaration();
    void Negotiate();
    BOOL DestroyWindow() override;

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL PrepareRequest(CFixRequest* request, const CString& customer) override;
    BOOL AcceptRow(CFixRequest* request) override;
    void FillRow(CFixRequest* request, const CString& customer) override;
    void OnQueryThreadStart() override;
    const UINT* GetConnectionButtons() const override;
    void OnTradeCommand(WPARAM command, LPARAM value) override;
    void OnDataRefresh(WPARAM code, LPARAM) override;
    void OnDataBits(DWORD bits, LPARAM lParam) override;

private:
    void UpdateTakeButton();
    int GetSelectedRecord();

    int m_nMode;
    CString m_strFilter;
    CString m_strCustomer;
    CString m_strCode;
    // Fixed for one query: the name, the cut-off time, the session's bits.
    CString m_strName, m_strCutOff;
    LONG m_nSessionObjects = 0;
};
