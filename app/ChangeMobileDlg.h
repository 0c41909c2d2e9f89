// Changes the customer's mobile number (202002): the number typed twice,
// digits only, 9 to 11 of them.
#pragma once

#include "controls/FlexEdit.h"
#include "platform/ui/Afx.h"

class CChangeMobileDlg : public CDialog
{
public:
    explicit CChangeMobileDlg(CWnd* parent = nullptr);

    CFlexEdit m_repeatEdit;
    CFlexEdit m_newEdit;
    CString m_strNew;
    CString m_strRepeat;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    void Clear(bool both);
};
