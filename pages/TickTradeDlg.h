// CTickTradeDlg: the modal list of a product's trades of the day one by
// one (306201), oldest first.
#pragma once

#include "controls/FlexDialog.h"
#include "controls/GridCtrl.h"
#include "records/FixRecord.h"

extern const tagFIXHEADERINFO g_hdrTickTrades[];

class CTickTradeDlg : public CFlexDialog
{
public:
    explicit CTickTradeDlg(CWnd* parent = nullptr);
    ~CTickTradeDlg() override;

    CString m_strCode;

    CFixRecord& GetRecord() { return m_record; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

private:
    void Query();

    CGridCtrl m_grid;
    CFixRecord m_record;
};
