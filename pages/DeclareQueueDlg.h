// CDeclareQueueDlg: the dialog "申报队列查询" of one product: the open
// agreement declarations of both sides, buy ones in the left grid and sell
// ones in the right grid.
#pragma once

#include "controls/FlexDialog.h"
#include "controls/GridCtrl.h"
#include "records/FixRecord.h"

class CDeclareQueueDlg : public CFlexDialog
{
public:
    explicit CDeclareQueueDlg(CWnd* parent = nullptr);
    ~CDeclareQueueDlg() override;

    // Set by the opener.
    CString m_strExchange, m_strCode, m_strName;

    CFixRecord& GetBuys() { return m_recBuys; }
    CFixRecord& GetSells() { return m_recSells; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override {}
    void OnCancel() override;

private:
    CGridCtrl m_gridBuys, m_gridSells;
    CFixRecord m_recBuys, m_recSells;
};
