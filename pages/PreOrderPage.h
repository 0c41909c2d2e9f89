// CPreOrderPage: the tab page 预埋单, the customer's pre-orders (orders kept
// on the server to be sent later) in a grid with check boxes, from which
// the ticked or the current ones are sent or voided, and a small form that
// saves a new one. Every request runs on the UI thread; the page is
// refreshed when it is shown and after its own actions only.
#pragma once

#include "controls/FlexComboBox.h"
#include "controls/FlexDialog.h"
#include "controls/FlexEdit.h"
#include "controls/GridCtrl.h"
#include "records/FixRecord.h"

class CPreOrderPage : public CFlexDialog
{
public:
    explicit CPreOrderPage(CWnd* parent = nullptr);
    ~CPreOrderPage() override;

    BOOL Create(CWnd* parent);
    BOOL DestroyWindow() override;

    void Save();
    void Reload();
    // Sends (TRUE) or voids the ticked pre-orders, else the current one.
    void SendOrVoid(BOOL send);

    CFixRecord& GetRecord() { return m_record; }
    CGridCtrl& GetGrid() { return m_grid; }
    int GetProductRow() const { return m_nProductRow; }
    const CString& GetAccount() const { return m_strAccount; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnOK() override;
    void OnCancel() override {}

private:
    void FillAccounts();
    void ChooseAccount();
    void SelectProductByCode(const char* code);
    void OnCodeLeft();
    void BuildCategoryList();
    void ApplyCategory();
    int GetSelectedCategory();
    // Fixes the price to the previous close (its edit disabled) for a
    // category or product status that fixes it, else enables it; TRUE when
    // fixed.
    BOOL FixPrice(int category);
    void ClearForm();
    int GetFocusedRecord();

    CGridCtrl m_grid;
    CFixRecord m_record;
    CComboBox m_comboAccount;
    CFlexComboBox m_comboCategory;
    CFlexEdit m_editCode, m_editPrice, m_editQuantity;
    int m_nProductRow = -1;
    CString m_strExchange, m_strCode;
    LONG m_nValidDays = 0;
    CString m_strAccount;
    CString m_strAllowed;
    int m_nCategory = 0;
    int m_nShowAll = 1;
};

extern const tagFIXHEADERINFO g_hdrPreOrders[];
