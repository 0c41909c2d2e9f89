// The progress of a print job: a modeless dialog with an animation, a
// progress bar, what is printed where, and Cancel, which asks the job to
// stop after the page in progress.
#pragma once

#include "platform/ui/Afx.h"
#include "platform/ui/AnimateCtrl.h"
#include "platform/ui/ProgressCtrl.h"

class CPrintingDlg : public CDialog
{
public:
    // Creates the dialog at once (modeless); abort is the job's flag, which
    // Cancel sets.
    CPrintingDlg(CWnd* parent, volatile BYTE* abort);
    BOOL IsCreated() const { return m_hWnd != nullptr; }

    CProgressCtrl m_progress;
    CAnimateCtrl m_animate;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;

private:
    volatile BYTE* m_pAbort;
};
