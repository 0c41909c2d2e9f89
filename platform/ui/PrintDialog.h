// The framework's page-setup and print dialogs over PageSetupDlg and
// PrintDlg (platform/ui/Print.h). The print info of a view holds a print
// dialog (CPrintInfo::m_pPD) whose m_pd.hDC is the printer DC of the job.
#pragma once

#include "platform/ui/Dialog.h"
#include "platform/ui/Print.h"

class PLATFORM_API CPageSetupDialog : public CDialog
{
    DECLARE_DYNAMIC(CPageSetupDialog)
public:
    explicit CPageSetupDialog(DWORD flags = PSD_MARGINS | PSD_INWININIINTLMEASURE, CWnd* parent = nullptr);
    // Frees the DEVMODE and DEVNAMES blocks the dialog holds.
    ~CPageSetupDialog() override;
    INT_PTR DoModal() override;
    // The printer's settings (the dialog's block, locked; null without one).
    LPDEVMODE GetDevMode() const;
    CString GetDeviceName() const;
    CString GetDriverName() const;
    CString GetPortName() const;
    // A DC for the chosen printer with the dialog's DEVMODE as it is now.
    HDC CreatePrinterDC();
    CSize GetPaperSize() const { return CSize(m_psd.ptPaperSize.x, m_psd.ptPaperSize.y); }
    PAGESETUPDLG m_psd;
};

class PLATFORM_API CPrintDialog : public CDialog
{
    DECLARE_DYNAMIC(CPrintDialog)
public:
    explicit CPrintDialog(BOOL printSetupOnly,
                          DWORD flags = PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE |
                                        PD_NOSELECTION,
                          CWnd* parent = nullptr);
    // The DEVMODE and DEVNAMES blocks stay with their owner (m_pd keeps
    // them); the DC is the print info's to delete.
    ~CPrintDialog() override = default;
    INT_PTR DoModal() override;
    // The default printer's settings and a DC for it, without showing
    // anything.
    BOOL GetDefaults();
    LPDEVMODE GetDevMode() const;
    CString GetDeviceName() const;
    CString GetDriverName() const;
    CString GetPortName() const;
    HDC GetPrinterDC() const { return m_pd.hDC; }
    HDC CreatePrinterDC();
    int GetCopies() const { return m_pd.nCopies; }
    int GetFromPage() const { return m_pd.nFromPage; }
    int GetToPage() const { return m_pd.nToPage; }
    BOOL PrintAll() const { return !PrintRange() && !PrintSelection(); }
    BOOL PrintRange() const { return (m_pd.Flags & PD_PAGENUMS) != 0; }
    BOOL PrintSelection() const { return (m_pd.Flags & PD_SELECTION) != 0; }
    PRINTDLG m_pd;
};
