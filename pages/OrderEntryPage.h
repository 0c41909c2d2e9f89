// COrderEntryPage: the order panel at the right of the main window's work
// area. It takes one order for one product: an ordinary order (mode 1,
// function 206111) or, for a product the customer makes a market in, the
// two-sided quote (mode 2, function 206112). Other windows hand it a
// product, price and quantity with an order ticket (WM_COPYDATA).
#pragma once

#include <map>

#include "controls/FlexComboBox.h"
#include "controls/FlexDialog.h"
#include "controls/FlexEdit.h"
#include "controls/ImageButton.h"
#include "platform/ui/DateTimeCtrl.h"
#include "session/SidePanel.h"

struct tagORDERTICKETINFO;

class COrderEntryPage : public CFlexDialog, public CSidePanel
{
public:
    explicit COrderEntryPage(CWnd* parent = nullptr);
    ~COrderEntryPage() override;

    // The product mode the panel starts in (1 ordinary, 2 two-sided); only
    // before Create.
    void SetProductMode(int mode);
    // Creates the panel (hidden) from its template as a child of parent.
    BOOL Create(CWnd* parent);
    BOOL DestroyWindow() override;

    // Selects the category (the first item when absent) and applies it;
    // the category box is then enabled, and order tickets and typed codes
    // may change the category, only when enable is set.
    void SetCategory(int category, BOOL enable) override;
    // Whether the agreement-number row may be shown; lays the panel out
    // again when it changes.
    void ShowAgreementNumber(BOOL show) override;
    CWnd* GetWindow() override { return this; }
    using CWnd::GetWindow;
    void DeletePanel() override;
    // Puts the product of the row into the code field and selects it.
    void SelectProductRow(int row);

    // ---- state, for the main window and tests ----
    int GetMode() const { return m_nMode; }
    int GetProductRow() const { return m_nProductRow; }
    const CString& GetCode() const { return m_strCode; }
    int GetCurrentCategory() const { return m_nCategory; }
    const CString& GetAllowedCategories() const { return m_strAllowed; }
    const CString& GetAccount() const { return m_strAccount; }
    const CString& GetFundAccount() const { return m_strFundAccount; }
    const CString& GetPendingWarning() const { return m_strWarning; }
    DWORD GetPendingBits() const { return m_nPendingBits; }
    BOOL IsCategoryFree() const { return m_bCategoryFree; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnOK() override;
    void OnCancel() override;

private:
    // ---- the product ----
    void SelectProductByCode(const char* code);
    void BuildCategoryList(int row);
    // Selects the category, else the first item of its side, else the first.
    void SelectCategoryItem(int category);
    void FillCategoryBox(int row);
    void ApplyCategory();
    // Fixes the price to the previous close (and disables its edit) for a
    // category or product status that fixes it, else enables it; TRUE when
    // fixed.
    BOOL FixPrice(int category);
    int GetSelectedCategory();
    void SetProductLimits(int row);
    void QueryMaxQuantity(BOOL forced);
    void ClearPanel();
    // The holding check of a two-sided quote's ticket: the warning text, or
    // empty.
    CString CheckMakerHolding();

    // ---- accounts and funds ----
    void FillAccounts();
    void ChooseAccount();
    void ShowFunds();

    // ---- layout and settings ----
    void Relayout();
    void ReadSettings();
    void EnableByLinkState();
    void SetDetailQuoteBitmap();

    // ---- messages ----
    BOOL OnOrderTicket(const COPYDATASTRUCT* data);
    void HandleDataBits();
    void OnTradeCommand(WPARAM sub, LPARAM lp);
    void OnCodeLeft();
    void OnCodeTyped();
    void OnFocusHint(UINT id);
    void OnDetailQuoteToggle();
    HBRUSH OnCtlColorItem(HDC dc, HWND item, UINT type, HBRUSH brush);

    // ---- submit ----
    // Checks and sends the two-sided quote (after the common checks).
    void SubmitQuote();
    // The risk notice and the delivery address steps; FALSE stops.
    BOOL RunOrderDialogs(CString& address);
    static CString DeclarationWording(const CString& text);

    CFlexEdit& Edit(UINT id);
    BOOL IsEditEmpty(UINT id);

    // Controls.
    CComboBox m_comboAccount;
    CFlexComboBox m_comboCategory;
    CImageButton m_btnDetailQuote;
    CDateTimeCtrl m_datePicker;
    std::map<UINT, CFlexEdit*> m_edits;
    CFont m_fontTitle;
    // The template's rectangles of the rows that the layout moves.
    std::map<UINT, CRect> m_templateRects;

    int m_nMode = 1;
    // The product.
    int m_nProductRow = -1;
    CString m_strExchange, m_strCode, m_strProductCategory;
    LONG m_nProductFlags = 0;
    LONG m_nValidDays = 0;
    // The account.
    CString m_strAccount, m_strFundAccount, m_strCurrency;
    // Categories.
    int m_nCategory = 0;
    CString m_strAllowed;
    int m_nLastSelectCategory = -1;
    BOOL m_bForceSelect = FALSE;
    BOOL m_bCategoryFree = TRUE;
    BOOL m_bShowAgreement = TRUE;
    int m_nValidDateChecked = 0;
    // Settings.
    BOOL m_bShowDetailQuote = TRUE;
    BOOL m_bOrderConfirm = TRUE;
    BOOL m_bOrderPrompt = TRUE;
    BOOL m_bOrderPrint = TRUE;
    BOOL m_bNumericLeftAlign = FALSE;
    CString m_strWarning;
    DWORD m_nPendingBits = 0;
    // While the panel writes into the code field itself.
    BOOL m_bSettingCode = FALSE;
};
