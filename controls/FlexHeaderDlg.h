// CFlexHeaderDlg: the column chooser of the record lists. Every field that a
// list may show is an item of a tree with a check image (shown or not); the
// items move up and down, and OK gives the order text of the shown fields'
// identities ("682,17"). Construct, set m_strOrder and m_strFieldList,
// DoModal, and read m_strOrder after IDOK.
#pragma once

#include "platform/ui/Afx.h"
#include "platform/ui/TreeCtrl.h"
#include "platform/ui/gdi/ImageList.h"

#define IDC_HEADER_TREE 1000
#define IDC_HEADER_UP 1001
#define IDC_HEADER_DOWN 1002
#define IDC_HEADER_DEFAULT 1003

class AFX_EXT_CLASS CFlexHeaderDlg : public CDialog
{
    DECLARE_DYNAMIC(CFlexHeaderDlg)
public:
    explicit CFlexHeaderDlg(CWnd* parent = nullptr);
    ~CFlexHeaderDlg() override;

    CTreeCtrl m_tree;
    // In: the current order; out (after OK): the chosen order. Field
    // identities (decimal) separated by ",".
    CString m_strOrder;
    // In: every field that may be shown, "identity:name" items separated by ",".
    CString m_strFieldList;
    CImageList m_images;

    // Fills the tree from an order text: the fields it names (in its order,
    // shown), then the others of the field list (hidden; all shown when the
    // order named none).
    void FillTree(const char* order);
    // The order of the shown items in tree order.
    CString GetShownOrder() const;

protected:
    BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void PostNcDestroy() override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    afx_msg void OnMoveUp();
    afx_msg void OnMoveDown();
    afx_msg void OnDefault();
    afx_msg void OnUpdateMoveUp(CCmdUI* ui);
    afx_msg void OnUpdateMoveDown(CCmdUI* ui);
    afx_msg void OnDestroy();

    void SwapWith(HTREEITEM other);
    void ToggleAtCursor();
    // Flips the item's image between hidden (0) and shown (1).
    void ToggleItem(HTREEITEM item);

    HINSTANCE m_hSavedResource;

    DECLARE_MESSAGE_MAP()
};
