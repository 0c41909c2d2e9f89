// CRowSpaceDlg: asks for a list's row spacing and whether it becomes the
// default. Set m_nRowSpace, DoModal, read m_nRowSpace and m_bAsDefault after
// IDOK.
#pragma once

#include "controls/FlexEdit.h"
#include "platform/ui/Afx.h"

#define IDC_ROWSPACE_EDIT 1004
#define IDC_ROWSPACE_DEFAULT 1005

class AFX_EXT_CLASS CRowSpaceDlg : public CDialog
{
    DECLARE_DYNAMIC(CRowSpaceDlg)
public:
    explicit CRowSpaceDlg(CWnd* parent = nullptr);
    ~CRowSpaceDlg() override;

    CFlexEdit m_edit;
    // Out: non-zero when "设置为默认值" was checked.
    int m_bAsDefault = 0;
    // In: the current spacing; out: the chosen one.
    int m_nRowSpace = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnDestroy();

    HINSTANCE m_hSavedResource;

    DECLARE_MESSAGE_MAP()
};
