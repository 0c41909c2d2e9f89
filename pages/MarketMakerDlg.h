// CMarketMakerDlg: the modal list of a product's market makers (106008),
// each row named with the product name the caller passes in.
#pragma once

#include "controls/FlexDialog.h"
#include "controls/GridCtrl.h"
#include "records/FixRecord.h"

extern const tagFIXHEADERINFO g_hdrMarketMakers[];

class CMarketMakerDlg : public CFlexDialog
{
public:
    explicit CMarketMakerDlg(CWnd* parent = nullptr);
    ~CMarketMakerDlg() override;

    CString m_strCode;
    CString m_strName;

    CFixRecord& GetRecord() { return m_record; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

private:
    void Query();

    CGridCtrl m_grid;
    CFixRecord m_record;
};
